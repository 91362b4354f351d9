#include "win32/ui/window.h"

#include <commctrl.h>

#include <set>
#include <vector>

#include "engine/layout/dpi.h"
#include "win32/ui/form.h"

namespace pellmark::ui {

int SystemDpi() {
    // Measured at the first call and kept for the life of the process; without a usable screen DC
    // the design DPI stands in, so that sizes stay unscaled.
    static const int dpi = [] {
        WindowDc screen(nullptr);
        const int value = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : layout::kDesignDpi;
        return value > 0 ? value : layout::kDesignDpi;
    }();
    return dpi;
}

int Scale(int designPixels) { return layout::ScaleForDpi(designPixels, SystemDpi()); }

FontHandle CreateScaledFont(const FontSpec& spec) {
    LOGFONTA font{};
    // A negative height asks for the height of the characters; a positive one would mean the cell,
    // with its internal leading.
    font.lfHeight = -Scale(spec.height);
    font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = spec.italic;
    font.lfUnderline = spec.underline;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // Cuts a long face name to LF_FACESIZE - 1 characters and always ends it with a null.
    lstrcpynA(font.lfFaceName, spec.face.c_str(), LF_FACESIZE);
    return FontHandle(CreateFontIndirectA(&font));
}

HFONT DefaultFont() {
    // One font shared by all windows without their own; the static owns it, so callers must not
    // delete it.
    static const FontHandle font = CreateScaledFont(FontSpec{});
    return font.Get();
}

Window::~Window() {
    if (hint_ && IsWindow(hint_)) DestroyWindow(hint_);
    // A parent destroyed first took this window with it; the handle may even
    // name another window by now, so only our own window is destroyed.
    if (!hwnd_ || !IsWindow(hwnd_) || FromHandle(hwnd_) != this) return;
    // The object goes first: messages sent while the window dies find no object.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
}

Window* Window::FromHandle(HWND window) {
    // The value is cast unchecked: a window passed here must hold either 0 or a Window pointer in
    // its user data.
    return window ? reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

std::string Window::Text() const {
    const int length = GetWindowTextLengthA(hwnd_);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(hwnd_, text.data(), length + 1);
    // The reported length may exceed the text actually copied, so the string shrinks to the real
    // count, which also drops the room for the null.
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

void Window::SetText(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }

void Window::SetBounds(int left, int top, int width, int height) {
    SetBoundsPixels(Scale(left), Scale(top), Scale(width), Scale(height));
}

void Window::SetBoundsPixels(int left, int top, int width, int height) {
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Window::BoundsPixels() const {
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    // A child's rectangle is turned into its parent's client coordinates, the ones SetBoundsPixels
    // takes; a top-level window stays in screen coordinates. The style test is needed because
    // GetParent also returns the owner of a popup.
    if (HWND parent = GetParent(hwnd_); parent && (GetWindowLongA(hwnd_, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int Window::WidthPixels() const {
    const RECT r = BoundsPixels();
    return r.right - r.left;
}

int Window::HeightPixels() const {
    const RECT r = BoundsPixels();
    return r.bottom - r.top;
}

namespace {

void MoveFocusAwayFrom(HWND leaving) {
    HWND root = GetAncestor(leaving, GA_ROOT);
    // When the leaving window is itself the root, there is nothing around it to take the focus.
    if (root && root != leaving) Form::EnsureFocusIn(root);
}

}  // namespace

void Window::SetVisible(bool visible) {
    // The focus is tested before hiding and moved after it, so that this window is already out of
    // sight when EnsureFocusIn runs. Otherwise the keyboard could stay with a hidden control.
    // SetEnabled keeps the same order.
    if (!visible && ContainsFocus()) {
        ShowWindow(hwnd_, SW_HIDE);
        MoveFocusAwayFrom(hwnd_);
        return;
    }
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

// Reads the window's own style bit, so a control on a hidden page still counts as visible;
// IsWindowVisible would take the parents into account.
bool Window::Visible() const { return (GetWindowLongA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Window::SetEnabled(bool enabled) {
    if (!enabled && ContainsFocus()) {
        EnableWindow(hwnd_, FALSE);
        MoveFocusAwayFrom(hwnd_);
        return;
    }
    EnableWindow(hwnd_, enabled);
}

bool Window::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

void Window::Focus() { SetFocus(hwnd_); }

bool Window::ContainsFocus() const {
    HWND focus = GetFocus();
    return focus && (focus == hwnd_ || IsChild(hwnd_, focus));
}

void Window::PaintNow() {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    // A window system may hold what was drawn until the thread next waits
    // for messages (Wine does, for a thread busy since it last did): a wait
    // that returns at once hands it on, and reads or answers no message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

void Window::SetHint(const std::string& text) {
    if (!hint_) {
        // The tooltip is made at the first hint and owned by the root window, which takes it along
        // when destroyed; hence the IsWindow test in the destructor.
        hint_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                                0, 0, GetAncestor(hwnd_, GA_ROOT), nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!hint_) return;
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        // The tool is the window itself, named by its handle in uId, and the tooltip subclasses it
        // to see the mouse without relayed messages.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
        tool.lpszText = const_cast<char*>("");
        SendMessageA(hint_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // The pair of hwnd and uId finds the tool again, so both must match the values it was added
    // with.
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tool.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(hint_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    // An empty hint switches the tooltip off but keeps it for later texts.
    SendMessageA(hint_, TTM_ACTIVATE, !text.empty(), 0);
}

std::string Window::Hint() const {
    if (!hint_) return "";
    char text[512] = "";
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tool.lpszText = text;
    SendMessageA(hint_, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return text;
}

void Window::SetFont(const FontSpec& spec) {
    // WM_SETFONT does not hand over ownership, so font_ must outlive its use by the window. As a
    // member it is released only after the destructor's body has destroyed the window.
    font_ = CreateScaledFont(spec);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

HFONT Window::Font() const { return font_ ? font_.Get() : DefaultFont(); }

void Window::AttachControl(HWND window) {
    hwnd_ = window;
    // Lets the parent's ReflectToChild find this object; whatever the control sent during its
    // creation came too early for that.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ApplyDefaultFont();
}

HWND Window::CreateControl(const char* className, const std::string& text, DWORD style, DWORD exStyle,
                           const Window& parent, int left, int top, int width, int height) {
    HWND window = CreateWindowExA(exStyle | WS_EX_NOPARENTNOTIFY, className, text.c_str(), style | WS_CHILD, Scale(left), Scale(top),
                                  Scale(width), Scale(height), parent.Handle(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                                  GetModuleHandleA(nullptr), nullptr);
    // On failure hwnd_ is left untouched and the caller gets nullptr.
    if (window) AttachControl(window);
    return window;
}

void Window::ApplyDefaultFont() { SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE); }

int Window::NextControlId() {
    static int next = 100;  // clear of IDOK, IDCANCEL and the other dialog ids
    return next++;
}

void CustomWindow::EnsureClass(const char* className, UINT classStyle) {
    static std::set<std::string> registered;
    // A class is registered once per name, so the style of the first successful call holds for all
    // later windows of that class.
    if (registered.count(className)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    wc.lpszClassName = className;
    // A class that already exists counts as success; after any other error the name is not
    // remembered and the next call tries again.
    if (RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) registered.insert(className);
}

void CustomWindow::Create(const char* className, const std::string& text, DWORD style, DWORD exStyle, HWND parent,
                          const RECT& pixels) {
    HMENU id = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())) : nullptr;
    if (style & WS_CHILD) exStyle |= WS_EX_NOPARENTNOTIFY;
    // The object travels as the creation parameter and WindowProc sets hwnd_ from it, so the
    // return value is not needed. Creation already sends messages such as WM_SIZE; when called
    // from a constructor, they reach only the overrides of the class being constructed, not those
    // of classes derived from it.
    CreateWindowExA(exStyle, className, text.c_str(), style, pixels.left, pixels.top, pixels.right - pixels.left,
                    pixels.bottom - pixels.top, parent, id, GetModuleHandleA(nullptr), this);
    if (hwnd_) ApplyDefaultFont();
}

bool CustomWindow::IsOurWindow(HWND window) {
    // Tells custom windows from standard controls, for which FromHandle can find an object too.
    return window && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == WindowProc;
}

LRESULT CALLBACK CustomWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<CustomWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->hwnd_ = window;
        // Stored as a Window pointer because FromHandle reads it as one; both kinds of window
        // share that convention.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<Window*>(self)));
    }
    auto* self = static_cast<CustomWindow*>(FromHandle(window));
    // Covers messages sent before WM_NCCREATE and those after the destructor has cleared the
    // pointer.
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    // The last message a window gets: object and handle are parted here, so the destructor later
    // finds nothing to destroy. HandleMessage does not see this message.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT CustomWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A false answer from the child, or no child object at all, leaves the message to the default
    // procedure.
    if (ReflectToChild(message, wParam, lParam, result)) return result;
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

bool CustomWindow::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        if (lParam == 0) return false;  // menus and accelerators
        if (Window* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            result = 0;
            // The child gets only the notification code; the control id in the low word is not
            // used, since the handle already names the sender.
            return child->OnCommand(HIWORD(wParam));
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (Window* child = FromHandle(header->hwndFrom)) return child->OnNotify(*header, result);
        return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (Window* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            // A null brush means the child has no wish of its own, and the default colours apply.
            if (HBRUSH brush = child->OnControlColor(reinterpret_cast<HDC>(wParam))) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

void PaintParentBackground(HWND child, HDC dc) {
    HWND parent = GetParent(child);
    if (!parent) return;
    POINT origin{0, 0};
    MapWindowPoints(child, parent, &origin, 1);
    POINT previous;
    // Shifts the origin so that the parent paints in its own coordinates: for a child at (10, 20),
    // the parent's point (10, 20) lands on the child's (0, 0). The old origin is put back
    // afterwards for the child's own painting.
    OffsetWindowOrgEx(dc, origin.x, origin.y, &previous);
    SendMessageA(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
}

}  // namespace pellmark::ui
