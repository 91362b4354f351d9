// setup.exe at 144 DPI (nothing cut off), and leaving by Cancel or Decline
// with the registry and the Temp folder as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>
#include <optional>

#include "tests/win/e2e_setup/setup_medium.h"

namespace pellmark::e2e {
namespace {

// Wine's system DPI for programs started while it lives: the user's
// LogPixels value, put back as it was afterwards.
class SystemDpiSetting {
public:
    explicit SystemDpiSetting(DWORD dpi) {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            throw DriverError("cannot open HKCU\\Control Panel\\Desktop");
        DWORD old = 0, size = sizeof old, type = 0;
        if (RegQueryValueExA(key_, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            old_ = old;
        RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~SystemDpiSetting() {
        if (old_) {
            RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*old_), sizeof *old_);
        } else {
            RegDeleteValueA(key_, "LogPixels");
        }
        RegCloseKey(key_);
    }
    SystemDpiSetting(const SystemDpiSetting&) = delete;
    SystemDpiSetting& operator=(const SystemDpiSetting&) = delete;

private:
    HKEY key_ = nullptr;
    std::optional<DWORD> old_;
};

RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT ClientScreenRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::string Describe(HWND window) { return ClassNameOf(window) + " \"" + TextOf(window) + "\""; }

// The caption's size in the controls' font (8 pt "MS Shell Dlg" scaled to
// dpi: another process's font handle cannot be read from here); "&" marks a
// mnemonic and takes no room. With wrapWidth, the caption is broken into
// lines of at most that width, as a wrapping label does.
SIZE CaptionExtent(HWND control, int dpi, int wrapWidth = 0) {
    LOGFONTA font{};
    font.lfHeight = -MulDiv(11, dpi, 96);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, "MS Shell Dlg", LF_FACESIZE);
    HFONT mine = CreateFontIndirectA(&font);
    HDC dc = GetDC(nullptr);
    HGDIOBJ was = SelectObject(dc, mine);
    std::string caption = TextOf(control);
    std::string shown;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    RECT box{0, 0, wrapWidth, 0};
    DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &box,
              DT_CALCRECT | DT_NOPREFIX | (wrapWidth ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, was);
    ReleaseDC(nullptr, dc);
    DeleteObject(mine);
    return {box.right - box.left, box.bottom - box.top};
}

// Every visible control of form lies inside its parent's client area, and
// the caption of every button and label fits its control (a wrapping label's
// lines fit its height).
void ExpectNothingCutOff(HWND form, int dpi) {
    for (HWND w : Descendants(form)) {
        if (!IsWindowVisible(w)) continue;
        const RECT parent = ClientScreenRect(GetParent(w));
        EXPECT_TRUE(Inside(ScreenRect(w), parent)) << Describe(w) << " sticks out of its parent";
        const std::string cls = ClassNameOf(w);
        const LONG style = GetWindowLongA(w, GWL_STYLE);
        const LONG staticType = style & SS_TYPEMASK;
        const bool label = cls == "Static" && (staticType == SS_LEFT || staticType == SS_CENTER || staticType == SS_RIGHT ||
                                               staticType == SS_LEFTNOWORDWRAP);
        if (TextOf(w).empty() || (cls != "Button" && !label)) continue;
        const bool wraps = label && staticType != SS_LEFTNOWORDWRAP;
        const LONG kind = style & BS_TYPEMASK;
        const bool boxed = cls == "Button" && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON && kind != BS_GROUPBOX;
        RECT client{};
        GetClientRect(w, &client);
        const int room = client.right - (boxed ? GetSystemMetrics(SM_CXMENUCHECK) * dpi / 96 + 4 : 0);
        const SIZE text = CaptionExtent(w, dpi, wraps ? room : 0);
        EXPECT_LE(text.cx, room) << Describe(w) << " is cut off";
        EXPECT_LE(text.cy, client.bottom) << Describe(w) << " is cut off";
    }
}

TEST(SetupWizardAt144Dpi, EveryPageShowsEverythingWhole) {
    constexpr int kDpi = 144;
    SystemDpiSetting dpi(kDpi);
    SetupMedium medium;
    SetupRun run(medium);
    for (const char* page : {"page1", "Page2", "Page3", "Page4", "ReadyToInstall"}) {
        SCOPED_TRACE(page);
        run.WaitForPage(page);
        // The DPI took hold: a push button is half as tall again as at 96 DPI.
        HWND cancel = WaitForControl(run.Target(), run.Form(), "Button", "&Cancel");
        EXPECT_GE(ScreenRect(cancel).bottom - ScreenRect(cancel).top, 32);
        ExpectNothingCutOff(run.Form(), kDpi);
        Screenshot::OfSettledScreen().SaveArtefact(std::string("setup-144dpi-") + page);
        if (std::string(page) != "ReadyToInstall")
            PressButton(run.Target(), run.Form(), page == std::string("Page2") ? "&Accept" : "&Next >>");
    }
    PressButton(run.Target(), run.Form(), "&Cancel");
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
}

// ---- Leaving changes nothing ----------------------------------------------------------------

// Every key and value below root\path, as "key\name=type:data" lines.
using RegistryImage = std::map<std::string, std::string>;

void ReadKey(HKEY parent, const std::string& path, const std::string& shownAs, RegistryImage& image) {
    HKEY key;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    image[shownAs] = "(key)";
    char name[16384];
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name, type = 0, dataSize = static_cast<DWORD>(data.size());
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
        image[shownAs + "\\" + name] = std::to_string(type) + ":" + std::string(data.begin(), data.begin() + dataSize);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name, nameSize);
    }
    RegCloseKey(key);
    for (const auto& sub : subkeys) ReadKey(parent, path.empty() ? sub : path + "\\" + sub, shownAs + "\\" + sub, image);
}

// Keys Wine itself rewrites when a program starts: its own settings, the
// font table (redone after a DPI change) and the network cards it finds.
bool WinesOwn(const std::string& name) {
    for (const char* part : {"\\Software\\Wine", "\\CurrentVersion\\Fonts\\", "\\CurrentVersion\\NetworkCards"}) {
        if (name.find(part) != std::string::npos) return true;
    }
    return false;
}

// What setup could touch: the user's whole hive and HKLM\Software, less
// what Wine keeps up to date itself.
RegistryImage RegistryNow() {
    RegistryImage image;
    ReadKey(HKEY_CURRENT_USER, "", "HKCU", image);
    ReadKey(HKEY_LOCAL_MACHINE, "Software", "HKLM\\Software", image);
    std::erase_if(image, [](const auto& entry) { return WinesOwn(entry.first); });
    return image;
}

// The entries of the user's Temp folder and the Windows Temp folder.
std::vector<std::string> TempEntries() {
    char userTemp[MAX_PATH], windows[MAX_PATH];
    GetTempPathA(MAX_PATH, userTemp);
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::vector<std::string> found;
    for (const std::string& folder : {std::string(userTemp), std::string(windows) + "\\Temp\\"}) {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) continue;
        do found.push_back(folder + data.cFileName);
        while (FindNextFileA(search, &data));
        FindClose(search);
    }
    return found;
}

std::vector<std::string> Differences(const RegistryImage& before, const RegistryImage& after) {
    std::vector<std::string> changed;
    for (const auto& [name, value] : before) {
        const auto now = after.find(name);
        if (now == after.end()) changed.push_back("removed " + name);
        else if (now->second != value) changed.push_back("changed " + name);
    }
    for (const auto& [name, value] : after)
        if (!before.count(name)) changed.push_back("added " + name);
    return changed;
}

TEST(SetupLeaving, CancelAndDeclineLeaveRegistryAndTempAsTheyWere) {
    const struct {
        const char* page;
        const char* button;
    } cases[] = {
        {"page1", "&Cancel"}, {"Page2", "&Decline"}, {"Page3", "&Cancel"}, {"ReadyToInstall", "&Cancel"},
    };
    SetupMedium medium;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.button);
        const std::vector<std::string> tempBefore = TempEntries();
        const RegistryImage before = RegistryNow();
        {
            SetupRun run(medium);
            for (const char* page : {"page1", "Page2", "Page3", "Page4", "ReadyToInstall"}) {
                run.WaitForPage(page);
                if (std::string(page) == c.page) break;
                PressButton(run.Target(), run.Form(), page == std::string("Page2") ? "&Accept" : "&Next >>");
            }
            PressButton(run.Target(), run.Form(), c.button);
            EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
        }
        EXPECT_EQ(Differences(before, RegistryNow()), std::vector<std::string>{});
        EXPECT_EQ(TempEntries(), tempBefore);
    }
}

}  // namespace
}  // namespace pellmark::e2e
