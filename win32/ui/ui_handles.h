// Owners of GDI objects, device contexts and loaded modules: each releases
// its handle exactly once, the way its kind must be released. Those closed
// by one call are ScopedHandles; a window's DC, a paint, a selection and a
// saved DC state need a second value to be undone and have their own class.
#pragma once

#include <windows.h>


#include "win32/os/scoped_handle.h"

namespace pellmark::ui {

// A font, brush, pen, bitmap or region; DeleteObject at the end.
using FontHandle = win32::GdiObject<HFONT>;
using BrushHandle = win32::GdiObject<HBRUSH>;
using PenHandle = win32::GdiObject<HPEN>;
using BitmapHandle = win32::GdiObject<HBITMAP>;

// GetDC / ReleaseDC of a window (nullptr: the screen).
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint / EndPaint inside WM_PAINT.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintDc() { EndPaint(window_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const { return dc_; }
    const RECT& Dirty() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle dc) { return DeleteDC(dc) != FALSE; }
};

// CreateCompatibleDC / DeleteDC.
class MemoryDc : public win32::ScopedHandle<MemoryDcTraits> {
public:
    explicit MemoryDc(HDC compatibleWith) : ScopedHandle(CreateCompatibleDC(compatibleWith)) {}
};

// Selects an object into a DC and puts the previous one back at the end, so
// the object can be deleted afterwards.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (previous_) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// SaveDC / RestoreDC: a DC's whole state (selections, colours, modes) comes
// back at the end, also when painting leaves early.
class SavedDcState {
public:
    explicit SavedDcState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDcState() {
        if (saved_) RestoreDC(dc_, saved_);
    }
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;

private:
    HDC dc_;
    int saved_;
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle module) { return FreeLibrary(module) != FALSE; }
};

// A DLL loaded at run time; FreeLibrary at the end.
class LoadedModule : public win32::ScopedHandle<ModuleTraits> {
public:
    using ScopedHandle::ScopedHandle;

    // The exported function as the given pointer type, or nullptr.
    template <typename Function>
    Function Find(const char* name) const {
        return Valid() ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(Get(), name))) : nullptr;
    }
};

}  // namespace pellmark::ui
