/*
 * Finds windows of a target process and exchanges text with them by enumerating handles and
 * sending messages that have a time limit. The Find functions take one look at the windows and
 * return null when nothing fits; the Wait functions hand such a look to WaitForTarget as its
 * probe, so null means look again. Text travels as UTF-16 and is compared as UTF-8. A window that
 * does not answer raises DriverError, which FindVisibleChild turns into null so that polling can
 * go on.
 */
#include "tests/win/driver/window_query.h"

#include <vector>

#include "tests/win/driver/system_error.h"

namespace pellmark::e2e {

namespace {

constexpr const char* kPageClass = "TPage";
// How long one look at a window's text may take while polling.
constexpr Milliseconds kProbeTimeout{1000};

std::string Describe(HWND window) {
    char handle[32];
    wsprintfA(handle, "%p", static_cast<void*>(window));
    return "window " + std::string(handle) + " (" + ClassNameOf(window) + ")";
}

// The LPARAM carries the address of the caller's vector. Returning TRUE keeps the enumeration
// going; FALSE would end it after the first window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Pads to four digits: WM_GETTEXT, 13, becomes "0x000D".
std::string Hex(UINT value) {
    char hex[16];
    wsprintfA(hex, "0x%04X", value);
    return hex;
}

}  // namespace

// A failed call returns length 0 and so gives an empty name instead of throwing, as for a window
// destroyed since it was enumerated.
std::string ClassNameOf(HWND window) {
    char name[256] = {};
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? length : 0);
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Milliseconds timeout) {
    DWORD_PTR result = 0;
    // The limit holds for one message, so TextOf, which sends two, can take twice its timeout.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_BLOCK,
                             static_cast<UINT>(timeout.count()), &result))
        throw DriverError(Describe(window) + " did not answer message " + Hex(message) + ": " + LastErrorText());
    return static_cast<LRESULT>(result);
}

std::string TextOf(HWND window, Milliseconds timeout) {
    // Asked in UTF-16 and given as UTF-8: the target's text may hold
    // characters the driver's own code page lacks.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, static_cast<UINT>(timeout.count()), &length))
        throw DriverError(Describe(window) + " did not answer message " + Hex(WM_GETTEXTLENGTH) + ": " +
                          LastErrorText());
    // One more than the length, because WM_GETTEXT counts the terminating null in the buffer size.
    std::vector<wchar_t> text(length + 1);
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_BLOCK,
                             static_cast<UINT>(timeout.count()), &got))
        throw DriverError(Describe(window) + " did not answer message " + Hex(WM_GETTEXT) + ": " + LastErrorText());
    // The text may change between the two messages, so the smaller count wins: length 5 and then
    // "OK" gives got 2 and two characters. A text that grew is cut to the first length.
    return Utf8Of(std::wstring(text.data(), got < length ? got : length));
}

void SetTextOf(HWND window, const std::string& text, Milliseconds timeout) {
    const std::wstring wide = WideOf(text);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_BLOCK,
                             static_cast<UINT>(timeout.count()), &result))
        throw DriverError(Describe(window) + " did not answer message " + Hex(WM_SETTEXT) + ": " + LastErrorText());
}

// The first call measures and the second fills: "é" is one UTF-16 unit but two bytes. If measuring
// fails, n is 0 and the result is empty.
std::string Utf8Of(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

HWND FindTopLevelWindow(DWORD processId, const std::string& className) {
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window) && ClassNameOf(window) == className) return window;
    }
    return nullptr;
}

// parent must not be null: EnumChildWindows would then list the top-level windows instead.
std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&children));
    return children;
}

// IsWindowVisible also looks at the ancestors, so a control on a hidden page is passed over even
// if its own visible style is set.
HWND FindVisibleChildOfClass(HWND parent, const std::string& className) {
    for (HWND child : Descendants(parent))
        if (IsWindowVisible(child) && ClassNameOf(child) == className) return child;
    return nullptr;
}

HWND FindVisibleChild(HWND parent, const std::string& className, const std::string& text) {
    try {
        // The text is compared last because it costs messages to the target; the cheaper checks
        // leave few windows to ask. One candidate that does not answer ends the whole look.
        for (HWND child : Descendants(parent))
            if (IsWindowVisible(child) && ClassNameOf(child) == className && TextOf(child, kProbeTimeout) == text)
                return child;
    } catch (const DriverError&) {
        // Still starting up or busy: not found yet, the caller's wait goes on.
    }
    return nullptr;
}

// An empty result can also mean a visible page whose text is empty.
std::string VisiblePage(HWND form) {
    HWND page = FindVisibleChildOfClass(form, kPageClass);
    return page ? TextOf(page) : std::string();
}

HWND WaitForTopLevelWindow(const TargetProcess& target, const std::string& className, Milliseconds timeout) {
    return WaitForTarget(target, "a visible top-level window of class " + Quoted(className), timeout,
                         [&] { return FindTopLevelWindow(target.Id(), className); });
}

HWND WaitForPage(const TargetProcess& target, HWND form, const std::string& pageName, Milliseconds timeout) {
    try {
        return WaitForTarget(target, "page " + Quoted(pageName), timeout,
                             [&] { return FindVisibleChild(form, kPageClass, pageName); });
    } catch (const DriverError& e) {
        std::string visible;
        // Asking for the visible page can itself throw. Caught here, that error does not replace
        // the one that ended the wait.
        try {
            visible = Quoted(VisiblePage(form));
        } catch (const DriverError&) {
            visible = "not answering";
        }
        throw DriverError(std::string(e.what()) + " (visible page: " + visible + ")");
    }
}

// The text must match exactly, case and ampersand included: a button captioned "&Start" is not
// found as "Start".
HWND WaitForControl(const TargetProcess& target, HWND parent, const std::string& className, const std::string& text,
                    Milliseconds timeout) {
    return WaitForTarget(target, "a visible " + Quoted(className) + " " + Quoted(text), timeout,
                         [&] { return FindVisibleChild(parent, className, text); });
}

HWND WaitForControlOfClass(const TargetProcess& target, HWND parent, const std::string& className,
                           Milliseconds timeout) {
    return WaitForTarget(target, "a visible " + Quoted(className), timeout,
                         [&] { return FindVisibleChildOfClass(parent, className); });
}

}  // namespace pellmark::e2e
