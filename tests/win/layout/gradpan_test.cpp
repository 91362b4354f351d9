/*
 * Paints gradient panels into memory and compares single pixels with worked-out colours. The
 * painting tests make a DibCanvas, check Ok, set up a GradPanPainter through PlainPainter, paint
 * into the canvas's DC and read the result with At or BoundsOf. The canvas starts out in
 * kBackdrop, which is also the panel's own colour, so that value marks what neither gradient nor
 * picture has covered. The last test needs no canvas: it makes a real window and asks for a
 * hit-test code.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/layout/gradient.h"
#include "win32/ui/gradpan.h"
#include "win32/ui/ui_handles.h"

namespace pellmark::win32 {
namespace {

using layout::Colour;
using layout::Point;
using layout::Size;

constexpr Colour kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x00FF00;
constexpr Colour kBackdrop = 0x123456;

// A 32-bit top-down DIB section selected into a memory DC: painting on it
// gives exact pixels, which the test reads back as 0x00BBGGRR colours.
class DibCanvas {
public:
    explicit DibCanvas(Size size)
        : size_(size), bitmap_(CreateDib(size, &bits_)), dc_(nullptr), selection_(dc_.Get(), bitmap_.Get()) {
        Fill(kBackdrop);
    }

    HDC Dc() const { return dc_.Get(); }
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    bool Ok() const { return bits_ && dc_; }

    void Fill(Colour colour) {
        layout::PaintOps ops{layout::FillOp{{0, 0, size_.width, size_.height}, colour}};
        ExecutePaintOps(Dc(), ops, {}, nullptr, nullptr);
    }

    Colour At(int x, int y) const {
        // GDI may still hold batched drawing calls; without the flush the read could see old
        // pixels.
        GdiFlush();
        const std::uint32_t v = bits_[y * size_.width + x];  // 0x00RRGGBB
        // Swaps red and blue: a red pixel, 0xFF0000 in the DIB, comes back as 0x0000FF, which is
        // kRed. x and y are not checked against the size.
        return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }

    // The smallest rectangle holding every pixel of the colour (empty if none).
    layout::Rect BoundsOf(Colour colour) const {
        // Starts inside out, so the first hit sets all four sides and no hit leaves it empty.
        // Right and bottom lie one past the last pixel: a single pixel at 3,4 gives 3,4,4,5.
        layout::Rect r{size_.width, size_.height, 0, 0};
        for (int y = 0; y < size_.height; ++y)
            for (int x = 0; x < size_.width; ++x)
                if (At(x, y) == colour) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }

private:
    static HBITMAP CreateDib(Size size, const std::uint32_t** bits) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.width;
        // A negative height puts the top row first in memory, which At relies on for y * width +
        // x. With 32 bits a pixel the rows need no padding.
        info.bmiHeader.biHeight = -size.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        *bits = static_cast<const std::uint32_t*>(pixels);
        return dib;
    }

    // The order matters: bits_ gets its null before CreateDib, run for bitmap_, writes the pixel
    // pointer into it; declared after bitmap_ it would be reset to null. On destruction selection_
    // goes first, then the DC, then the bitmap, as GDI will not delete a bitmap that is still
    // selected.
    Size size_;
    const std::uint32_t* bits_ = nullptr;
    ui::BitmapHandle bitmap_;
    ui::MemoryDc dc_;
    ui::SelectedObject selection_;
};

GradPanPainter PlainPainter(layout::TDirection effect, Colour start, Colour end) {
    GradPanPainter painter;
    painter.Props.BackGroundEffect = effect;
    painter.Props.BevelOuter = layout::bvNone;
    painter.Props.ColorStart = start;
    painter.Props.ColorEnd = end;
    painter.Props.Color = kBackdrop;
    return painter;
}

TEST(GradPanPainter, StraightGradientEndsAndMiddleBand) {
    const Size size{64, 300};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    const GradPanPainter painter = PlainPainter(layout::bdUp, kRed, kBlue);
    painter.Paint(canvas.Dc(), size, nullptr);
    const layout::ColourTable table = layout::BuildColourTable(kRed, kBlue);
    // 300 rows over 100 table entries make bands of 3 rows: row 2 is still entry 0, 150 / 3 gives
    // entry 50, and 297 to 299 are entry 99.
    EXPECT_EQ(canvas.At(0, 0), table[0]);
    EXPECT_EQ(canvas.At(63, 2), table[0]);
    EXPECT_EQ(canvas.At(30, 150), table[50]);  // rows 150 to 152
    EXPECT_EQ(canvas.At(30, 152), table[50]);
    EXPECT_EQ(canvas.At(0, 299), table[99]);
    EXPECT_EQ(canvas.At(63, 297), table[99]);
}

TEST(GradPanPainter, MirroredGradientBlueToBlackOn435Rows) {
    const Size size{20, 435};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    const GradPanPainter painter = PlainPainter(layout::bdHorzIn, kBlue, 0x000000);
    painter.PaintDirect(canvas.Dc(), size, nullptr);
    const layout::ColourTable table = layout::BuildColourTable(kBlue, 0x000000);
    // The 100 bands are 4.35 rows high with rounded edges: band 1 starts at row 4, band 50 at 218
    // (217.5) and band 99 at 431 (430.65). Band n takes entry 2n + 1 in the first half, so 1, 3 up
    // to 99, and 198 - 2n in the second, so 98 down to 0. The two ends therefore differ: the top
    // shows entry 1, the bottom the start colour itself.
    for (int y : {0, 3}) EXPECT_EQ(canvas.At(10, y), table[1]) << y;
    EXPECT_EQ(canvas.At(10, 4), table[3]);
    EXPECT_EQ(canvas.At(10, 216), table[99]);  // band 49: rows 213 to 217
    EXPECT_EQ(canvas.At(10, 218), table[98]);  // band 50: rows 218 to 221
    for (int y : {431, 434}) EXPECT_EQ(canvas.At(10, y), kBlue) << y;
}

TEST(GradPanPainter, RaisedBevelEdges) {
    const Size size{40, 30};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    GradPanPainter painter = PlainPainter(layout::bdFlat, kGreen, kGreen);
    painter.Props.BevelOuter = layout::bvRaised;
    painter.Props.BevelWidth = 2;
    painter.Paint(canvas.Dc(), size, nullptr);
    for (int x : {0, 1}) EXPECT_EQ(canvas.At(x, 15), layout::kWhite) << x;
    for (int y : {0, 1}) EXPECT_EQ(canvas.At(20, y), layout::kWhite) << y;
    for (int x : {38, 39}) EXPECT_EQ(canvas.At(x, 15), layout::kGrey) << x;
    for (int y : {28, 29}) EXPECT_EQ(canvas.At(20, y), layout::kGrey) << y;
    EXPECT_EQ(canvas.At(39, 0), layout::kWhite);  // the top line runs into the corner
    EXPECT_EQ(canvas.At(0, 29), layout::kGrey);   // so does the bottom line
    // The first column and the last pixel inside the 2-pixel bevel: 40 - 2 - 1 = 37 and 30 - 2 - 1
    // = 27.
    EXPECT_EQ(canvas.At(2, 15), kGreen);
    EXPECT_EQ(canvas.At(37, 27), kGreen);
}

// A 10 × 10 picture, written pixel by pixel: left half red, right half
// blue, a green dot at 0,0.
ui::BitmapHandle MarkedPicture() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = -10;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ui::BitmapHandle picture(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!picture) return picture;
    auto* pixels = static_cast<std::uint32_t*>(bits);  // 0x00RRGGBB
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) pixels[y * 10 + x] = x < 5 ? 0xFF0000 : 0x0000FF;
    pixels[0] = 0x00FF00;
    return picture;
}

TEST(GradPanPainter, TiledPictureRepeatsFromTheTopLeft) {
    const Size size{35, 25};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    GradPanPainter painter = PlainPainter(layout::bdTileImage, kBackdrop, kBackdrop);
    const ui::BitmapHandle picture = MarkedPicture();
    ASSERT_TRUE(picture);
    painter.SetPicture(picture.Get());
    EXPECT_EQ(PictureSize(painter.Picture()), (Size{10, 10}));
    painter.Paint(canvas.Dc(), size, nullptr);
    for (int x : {0, 10, 20, 30})
        for (int y : {0, 10, 20}) EXPECT_EQ(canvas.At(x, y), kGreen) << x << "," << y;
    EXPECT_EQ(canvas.At(3, 3), kRed);
    EXPECT_EQ(canvas.At(7, 3), kBlue);
    EXPECT_EQ(canvas.At(17, 13), kBlue);
    EXPECT_EQ(canvas.At(34, 24), kRed);  // the last tile, cut by the edge

    // Inset by 2 × bevel + border when Ctl3D is on: the grid starts at 3,3,
    // with (35 - 6) / 10 + 1 = 3 columns and (25 - 6) / 10 + 1 = 2 rows, so
    // the panel's colour shows beyond them.
    painter.Props.Ctl3D = true;
    painter.Props.BevelWidth = 1;
    painter.Props.BorderWidth = 1;
    painter.Paint(canvas.Dc(), size, nullptr);
    for (int x : {3, 13, 23})
        for (int y : {3, 13}) EXPECT_EQ(canvas.At(x, y), kGreen) << x << "," << y;
    // After the first Paint all four points were red, so the second one must paint the panel's
    // colour over the old tiles. 33 is 3 + 3 × 10 and 23 is 3 + 2 × 10, just past the grid.
    for (Point p : {Point{2, 2}, Point{33, 3}, Point{3, 23}, Point{34, 24}})
        EXPECT_EQ(canvas.At(p.x, p.y), kBackdrop) << p.x << "," << p.y;
    EXPECT_EQ(canvas.At(4, 4), kRed);
    EXPECT_EQ(canvas.At(9, 4), kBlue);
}

TEST(GradPanPainter, StretchedPictureLeavesTheLastRowAndColumn) {
    const Size size{100, 60};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    GradPanPainter painter = PlainPainter(layout::bdStretchImage, kBackdrop, kBackdrop);
    const ui::BitmapHandle picture = MarkedPicture();
    painter.SetPicture(picture.Get());
    painter.Paint(canvas.Dc(), size, nullptr);
    // The picture is stretched to 99 × 59, so its red half ends near x = 49 and 98,58 is the last
    // pixel it covers.
    EXPECT_EQ(canvas.At(0, 0), kGreen);      // the dot, grown to about 10 × 6
    EXPECT_EQ(canvas.At(8, 4), kGreen);
    EXPECT_EQ(canvas.At(30, 30), kRed);
    EXPECT_EQ(canvas.At(70, 30), kBlue);
    EXPECT_EQ(canvas.At(98, 58), kBlue);
    EXPECT_EQ(canvas.At(99, 30), kBackdrop);  // the panel's own colour
    EXPECT_EQ(canvas.At(50, 59), kBackdrop);

    // No picture: the start colour.
    painter.SetPicture(nullptr);
    painter.Props.ColorStart = kGreen;
    painter.Paint(canvas.Dc(), size, nullptr);
    EXPECT_EQ(canvas.At(50, 30), kGreen);
    EXPECT_EQ(canvas.At(99, 59), kGreen);
}

// SetPicture is not called here, so the painter shows what it starts with: a black line round a
// white area.
TEST(GradPanPainter, NewPanelShowsTheFramedPlaceholder) {
    const Size size{50, 50};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    GradPanPainter painter = PlainPainter(layout::bdTileImage, kBackdrop, kBackdrop);
    painter.Paint(canvas.Dc(), size, nullptr);
    EXPECT_EQ(canvas.At(0, 0), layout::kBlack);
    EXPECT_EQ(canvas.At(49, 25), layout::kBlack);
    EXPECT_EQ(canvas.At(25, 25), layout::kWhite);
}

ui::FontHandle SharpFont(int height) {
    // Text pixels must have exactly the font colour, because BoundsOf compares for equality;
    // smoothed edges would be blends and fall outside the box. A TrueType face is needed for the
    // turned caption, as GDI cannot rotate raster fonts.
    return ui::FontHandle(CreateFontA(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_ONLY_PRECIS,
                                  CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial"));
}

TEST(GradPanPainter, ShadowIsTheCaptionOnePixelDownRight) {
    const Size size{200, 60};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    const ui::FontHandle font = SharpFont(30);
    GradPanPainter painter = PlainPainter(layout::bdFlat, 0x000000, 0x000000);
    painter.Props.Caption = "HIH";
    painter.Props.TextEffect = layout::teShadow;
    painter.Props.ColorShadow = kGreen;
    painter.Props.FontColor = kRed;
    painter.Paint(canvas.Dc(), size, font.Get());
    const layout::Rect text = canvas.BoundsOf(kRed), shadow = canvas.BoundsOf(kGreen);
    ASSERT_FALSE(text.IsEmpty());
    ASSERT_FALSE(shadow.IsEmpty());
    // Right and bottom are compared because the text, drawn over the shadow, does not reach there.
    EXPECT_EQ(shadow.right, text.right + 1);
    EXPECT_EQ(shadow.bottom, text.bottom + 1);
    // Centred: the text's middle within a pixel or two of the panel's.
    EXPECT_NEAR((text.left + text.right) / 2, 100, 3);
}

TEST(GradPanPainter, TurnedCaptionRunsUpTheSide) {
    const Size size{80, 300};
    DibCanvas canvas(size);
    ASSERT_TRUE(canvas.Ok());
    const ui::FontHandle font = SharpFont(24);
    GradPanPainter painter = PlainPainter(layout::bdFlat, 0x000000, 0x000000);
    painter.Props.Caption = "Setup Program";
    painter.Props.TextEffect = layout::tenone;
    painter.Props.TextRotation = layout::TrUp;
    painter.Props.FontColor = kGreen;
    painter.Paint(canvas.Dc(), size, font.Get());
    const layout::Rect text = canvas.BoundsOf(kGreen);
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_GT(text.Height(), 3 * text.Width());
}

TEST(GradPanPainter, HitTestAnswersForItsWindow) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    GradPanPainter painter;
    // Client coordinates. The popup has no border, so its client area starts at 100,100 and the
    // point becomes 297,103 on the screen, packed as WM_NCHITTEST packs it.
    POINT corner{197, 3};  // 3 from the right edge and 3 from the top
    ClientToScreen(window, &corner);
    const LPARAM at = MAKELPARAM(corner.x, corner.y);
    // A painter is not moveable until told so, and then gives no resize code even at a corner.
    EXPECT_EQ(painter.HitTest(window, at), HTNOWHERE);
    painter.Props.Moveable = true;
    EXPECT_EQ(painter.HitTest(window, at), HTTOPRIGHT);
    DestroyWindow(window);
}

}  // namespace
}  // namespace pellmark::win32
