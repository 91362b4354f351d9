// The base of every window of the UI layer: a thin object over a real window
// whose pointer is kept in the window's GWLP_USERDATA. Positions are given in
// design pixels (96 DPI) and scaled to the system DPI here.
//
// Windows of classes we register (forms, panels, pages, pictures) get their
// messages through HandleMessage. System controls (buttons, edits, lists)
// keep their own window procedure; their parent hands WM_COMMAND, WM_NOTIFY
// and WM_CTLCOLOR* back to the control's object (reflection), so a control's
// behaviour lives in its own class. Every child of our containers must be
// created through this layer, since reflection trusts its user data.
#pragma once

#include <windows.h>

#include <string>

#include "win32/ui/ui_handles.h"

namespace pellmark::ui {

// The system DPI (LOGPIXELSY of the screen), read once per process.
int SystemDpi();
// Design pixels at 96 DPI to device pixels at the system DPI.
int Scale(int designPixels);

// A font by face, character height in design pixels and style.
struct FontSpec {
    std::string face = "MS Shell Dlg";
    int height = 11;  // character height in design pixels (8 pt at 96 DPI)
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
FontHandle CreateScaledFont(const FontSpec& spec);
// The shared font of controls that set none (8 pt "MS Shell Dlg").
HFONT DefaultFont();

class Window {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return hwnd_; }
    // The object of a window created by this layer, or nullptr.
    static Window* FromHandle(HWND window);

    std::string Text() const;
    void SetText(const std::string& text);

    // Position relative to the parent's client area, in design pixels.
    void SetBounds(int left, int top, int width, int height);
    // The same in device pixels (for layouts computed at run time).
    void SetBoundsPixels(int left, int top, int width, int height);
    RECT BoundsPixels() const;  // relative to the parent's client area
    int WidthPixels() const;
    int HeightPixels() const;

    // Hiding the window that has the keyboard focus hands the focus on
    // within the form, so keys never go to a hidden control.
    void SetVisible(bool visible);
    bool Visible() const;  // this window's own flag
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void Focus();
    bool ContainsFocus() const;

    // Paints what is waiting to be painted in the window and in every window
    // inside it now, not when the message loop comes to it, and hands the
    // result to the screen. For a window changed just before long work runs
    // or before the loop answers anyone looking at it: a frame seen from here
    // on shows it whole.
    void PaintNow();

    // A tip shown while the mouse rests on the window ("" removes it).
    void SetHint(const std::string& text);
    std::string Hint() const;

    // A font of its own for this window (and the default font otherwise).
    void SetFont(const FontSpec& spec);
    HFONT Font() const;

    // Messages the parent hands back to the control that raised them.
    virtual bool OnCommand(WORD notification) { return false; }
    virtual bool OnNotify(NMHDR& header, LRESULT& result) { return false; }
    // Colours of a static or edit control: a brush, or nullptr for the parent's.
    virtual HBRUSH OnControlColor(HDC dc) { return nullptr; }

protected:
    Window() = default;
    // Takes a created system control: stores the object pointer in its user
    // data and gives it the default font.
    void AttachControl(HWND window);
    // Creates a system control as a child of parent at design pixels.
    HWND CreateControl(const char* className, const std::string& text, DWORD style, DWORD exStyle,
                       const Window& parent, int left, int top, int width, int height);
    void ApplyDefaultFont();
    // A fresh child id, so that GetDlgCtrlID tells controls apart.
    static int NextControlId();

    HWND hwnd_ = nullptr;

private:
    FontHandle font_;
    HWND hint_ = nullptr;  // the tooltip window of SetHint, destroyed with the object
};

// A window of a class this layer registers. Its window procedure finds the
// object in the user data (set in WM_NCCREATE) and calls HandleMessage.
class CustomWindow : public Window {
protected:
    CustomWindow() = default;
    // Registers the class once per process (by name).
    static void EnsureClass(const char* className, UINT classStyle = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    // Creates the window; parent nullptr for a top-level window. Position in device pixels.
    void Create(const char* className, const std::string& text, DWORD style, DWORD exStyle, HWND parent,
                const RECT& pixels);

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The reflection of child notifications and colours; true when handled.
    bool ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Whether a top-level window is one of our forms' (by window procedure).
    static bool IsOurWindow(HWND window);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Paints the parent's client area into dc as the background of `child`, for
// controls drawn transparently (the parent answers WM_PRINTCLIENT).
void PaintParentBackground(HWND child, HDC dc);

}  // namespace pellmark::ui
