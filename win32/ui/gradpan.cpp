#include "win32/ui/gradpan.h"

#include <windowsx.h>

#include <variant>

#include "win32/ui/wide_text.h"

namespace pellmark::win32 {

namespace {

RECT ToRect(const layout::Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

UINT TextAlignFor(layout::TextAnchor anchor) {
    switch (anchor) {
    case layout::TextAnchor::Right: return TA_RIGHT | TA_TOP;
    case layout::TextAnchor::Centre: return TA_CENTER | TA_TOP;
    default: return TA_LEFT | TA_TOP;
    }
}

// Carries out one paint list; keeps what several ops share (the picture's
// memory DC, the turned font) for the length of the list.
class OpRunner {
public:
    // A null font is replaced by the one selected in dc at this moment, so FontFor has a real font
    // to return or to derive a turned copy from. The caption is held by reference and must outlive
    // the runner.
    OpRunner(HDC dc, const std::string& caption, HFONT font, HBITMAP picture)
        : dc_(dc), caption_(caption), font_(font ? font : static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT))),
          picture_(picture), pictureSize_(PictureSize(picture)),
          pattern_(picture ? CreatePatternBrush(picture) : nullptr), pictureDC_(dc),
          pictureSelection_(pictureDC_.Get(), picture) {}

    void operator()(const layout::FillOp& op) {
        const RECT r = ToRect(op.rect);
        SetDCBrushColor(dc_, op.colour);
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }

    // LineTo leaves out the end point: a line from (0, 0) to (10, 0) colours x = 0 to 9.
    void operator()(const layout::LineOp& op) {
        SetDCPenColor(dc_, op.colour);
        SelectObject(dc_, GetStockObject(DC_PEN));
        MoveToEx(dc_, op.from.x, op.from.y, nullptr);
        LineTo(dc_, op.to.x, op.to.y);
    }

    void operator()(const layout::FrameOp& op) {
        const RECT r = ToRect(op.rect);
        SetDCBrushColor(dc_, op.colour);
        FrameRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }

    void operator()(const layout::TextOp& op) {
        SetTextColor(dc_, op.colour);
        SetTextAlign(dc_, TextAlignFor(op.anchor));
        const ui::SelectedObject selected(dc_, FontFor(op.escapement));
        ui::TextOutProcessText(dc_, op.origin.x, op.origin.y, caption_);
    }

    void operator()(const layout::StretchedPictureOp& op) {
        if (!HasPicture()) return;
        const layout::Rect& d = op.dest;
        // COLORONCOLOR drops surplus rows and columns when shrinking; a DC's default mode would
        // combine them with AND and darken the picture.
        SetStretchBltMode(dc_, COLORONCOLOR);
        StretchBlt(dc_, d.left, d.top, d.Width(), d.Height(), pictureDC_.Get(), 0, 0, pictureSize_.width,
                   pictureSize_.height, SRCCOPY);
    }

    // A pattern brush of the picture, aligned to the first copy, fills the
    // whole grid of copies in one call.
    void operator()(const layout::TiledPictureOp& op) {
        if (!HasPicture() || !pattern_) return;
        POINT previous{};
        // Brushes are aligned to the DC's brush origin, not to the filled rectangle. With
        // op.origin.x = 10 and a picture 50 wide, copies begin at x = 10, 60 and 110; the former
        // origin is put back afterwards.
        SetBrushOrgEx(dc_, op.origin.x, op.origin.y, &previous);
        const RECT r = ToRect(op.area);
        FillRect(dc_, &r, pattern_.Get());
        SetBrushOrgEx(dc_, previous.x, previous.y, nullptr);
    }

private:
    // The panel's font turned by escapement tenths of a degree, otherwise
    // unchanged.
    HFONT FontFor(int escapement) {
        if (escapement == 0) return font_;
        // The last turned font is kept, so consecutive text ops at one angle, such as a shadow and
        // its text, share it. Ops at 900, 900 and 0 create one font: the second reuses it and the
        // third takes the plain font.
        if (!turnedFont_ || turnedEscapement_ != escapement) {
            LOGFONTA lf{};
            GetObjectA(font_, sizeof lf, &lf);
            lf.lfEscapement = escapement;
            turnedFont_.Reset(CreateFontIndirectA(&lf));
            turnedEscapement_ = escapement;
        }
        // If the turned font cannot be created, the caption is still drawn, but unturned.
        return turnedFont_ ? turnedFont_.Get() : font_;
    }

    bool HasPicture() const {
        return picture_ && pictureDC_ && pictureSize_.width > 0 && pictureSize_.height > 0;
    }

    HDC dc_;
    const std::string& caption_;
    HFONT font_;
    HBITMAP picture_;
    layout::Size pictureSize_;
    ui::FontHandle turnedFont_;  // selected only around each text output
    int turnedEscapement_ = 0;
    // Made before the picture is selected anywhere.
    ui::BrushHandle pattern_;
    // The picture's source DC; the selection is undone before the DC is
    // deleted (members go in reverse order).
    ui::MemoryDc pictureDC_;
    ui::SelectedObject pictureSelection_;
};

}  // namespace

void ExecutePaintOps(HDC dc, const layout::PaintOps& ops, const std::string& caption, HFONT font, HBITMAP picture) {
    // Covers everything the ops leave changed in the DC, such as the pen, text colour, alignment
    // and stretch mode.
    const ui::SavedDcState saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    {
        // The runner is visited as an lvalue, so its cached font and picture DC last from op to
        // op. The inner block destroys it before saved restores the DC.
        OpRunner runner(dc, caption, font, picture);
        for (const layout::PaintOp& op : ops) std::visit(runner, op);
    }
}

int CaptionHeight(HDC dc, HFONT font) {
    const ui::SavedDcState saved(dc);
    if (font) SelectObject(dc, font);
    return ui::ProcessTextExtent(dc, "^_").cy;
}

layout::Size PictureSize(HBITMAP picture) {
    BITMAP info{};
    if (!picture || GetObjectA(picture, sizeof info, &info) == 0) return {};
    return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

ui::BitmapHandle CopyPicture(HBITMAP source) {
    if (!source) return {};
    // Zero sizes keep the source's dimensions, and without LR_COPYDELETEORG the source stays
    // intact and still belongs to the caller.
    return ui::BitmapHandle(static_cast<HBITMAP>(CopyImage(source, IMAGE_BITMAP, 0, 0, 0)));
}

ui::BitmapHandle LoadPictureFile(const std::string& path) {
    // LR_CREATEDIBSECTION keeps the file's own colour format instead of converting it to the
    // display's.
    return ui::BitmapHandle(static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
}

ui::BitmapHandle CreatePlaceholderPicture() {
    const layout::Size size = layout::kPlaceholderPictureSize;
    const ui::WindowDc screen(nullptr);
    // Made to match the screen's DC, because a fresh memory DC holds a 1 × 1 monochrome bitmap and
    // a bitmap compatible with that would have no colours.
    ui::BitmapHandle picture(CreateCompatibleBitmap(screen.Get(), size.width, size.height));
    const ui::MemoryDc dc(screen.Get());
    if (!picture || !dc) return {};
    const ui::SelectedObject selected(dc.Get(), picture.Get());
    ExecutePaintOps(dc.Get(), layout::PlaceholderPictureOps(), {}, nullptr, nullptr);
    return picture;
}

GradPanPainter::GradPanPainter() : picture_(CreatePlaceholderPicture()) {}

void GradPanPainter::SetPicture(HBITMAP source) {
    // The copy is made before the old picture is replaced, so passing the painter's own Picture()
    // works.
    picture_ = CopyPicture(source);
}

void GradPanPainter::PaintDirect(HDC dc, layout::Size client, HFONT font) const {
    // Works on a copy because BitmapSize is overwritten with the size of the picture actually
    // held; a value set in Props has no effect on painting.
    layout::GradPanProps props = Props;
    props.BitmapSize = PictureSize(picture_.Get());
    const int captionHeight = props.Caption.empty() ? 0 : CaptionHeight(dc, font);
    ExecutePaintOps(dc, layout::PaintGradPan(props, client, captionHeight), props.Caption, font, picture_.Get());
}

void GradPanPainter::Paint(HDC dc, layout::Size client, HFONT font) const {
    // An empty client area has nothing to show, and a bitmap of zero width or height would come
    // back as 1 × 1 monochrome.
    if (client.width <= 0 || client.height <= 0) return;
    const ui::MemoryDc buffer(dc);
    ui::BitmapHandle bitmap(CreateCompatibleBitmap(dc, client.width, client.height));
    if (!buffer || !bitmap) {
        PaintDirect(dc, client, font);  // out of GDI memory: paint without the buffer
        return;
    }
    {
        const ui::SelectedObject selected(buffer.Get(), bitmap.Get());
        // The buffer starts with the stock font; the caption uses the DC's own.
        const HFONT textFont = font ? font : static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        PaintDirect(buffer.Get(), client, textFont);
        BitBlt(dc, 0, 0, client.width, client.height, buffer.Get(), 0, 0, SRCCOPY);
    }
}

LRESULT GradPanPainter::HitTest(HWND window, LPARAM lParam) const {
    // These macros keep the sign. On a monitor left of the primary one x can be -10, which LOWORD
    // would read as 65526.
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &at);
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    return layout::GradPanHitTest(Props, {client.right, client.bottom}, {at.x, at.y});
}

}  // namespace pellmark::win32
