// setup.exe driven from outside on a medium each test builds: the walk to
// the summary, leaving by Cancel and Decline, floppy prompts, a broken medium
// and the destination check.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "engine/segment/seg_questions.h"
#include "engine/setup/destination_check.h"
#include "tests/win/e2e_setup/setup_medium.h"
#include "tests/win/support/ended_runs.h"

namespace pellmark::e2e {
namespace {

// Splits text at each CRLF and returns at least one element. A text that ends in CRLF yields an
// empty last line: "a\r\nb\r\n" gives "a", "b" and "". A lone "\n" is no separator and stays
// inside its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The fixture takes a baseline of the work folders before each test and compares it with the
// folders found later. The comparison belongs after WaitForExit, since a setup that still runs may
// still be using its folder.
class SetupWizard : public testing::Test {
protected:
    void SetUp() override {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        // The baseline is what WithoutEndedRuns makes of the list, while the later check reads
        // WorkFolders() as it is.
        before_ = test::WithoutEndedRuns(std::string(windows) + "\\Temp", WorkFolders());
    }
    // Whatever the run did, it leaves no work folder of its own behind.
    void ExpectNoWorkFolderLeft() { EXPECT_EQ(WorkFolders(), before_); }

private:
    // Compared as a whole list, so a folder that vanishes during the test fails the check just as
    // an added one does.
    std::vector<std::string> before_;
};

// No button is clicked here: Return stands for Next, Alt+A for Accept and Escape for Cancel. Keys
// go to the form without naming a control, so each page has to be up before the next key, or the
// key would act on the page before.
TEST_F(SetupWizard, KeyboardAloneReachesTheSummary) {
    SetupMedium medium;
    SetupRun run(medium);
    HWND form = run.Form();
    EXPECT_EQ(TextOf(form), "Pellmark 2000");
    run.WaitForPage("page1");
    Screenshot::OfSettledScreen().SaveArtefact("setup-keyboard-1-welcome");
    PressKey(form, VK_RETURN);
    HWND licence = run.WaitForPage("Page2");
    EXPECT_NE(TextOf(WaitForControlOfClass(run.Target(), licence, "Edit")).find("DEMO LICENCE"), std::string::npos);
    Screenshot::OfSettledScreen().SaveArtefact("setup-keyboard-2-licence");
    // Alt+A is the mnemonic marked by the ampersand in "&Accept".
    PressAltKey(form, 'A');
    HWND destination = run.WaitForPage("Page3");
    EXPECT_EQ(TextOf(WaitForControlOfClass(run.Target(), destination, "Edit")), "C:\\Program Files\\Demo\\");
    Screenshot::OfSettledScreen().SaveArtefact("setup-keyboard-3-destination");
    PressKey(form, VK_RETURN);
    HWND shortcuts = run.WaitForPage("Page4");
    HWND list = WaitForControlOfClass(run.Target(), shortcuts, "SysListView32");
    // Has to hold before going on, as the loop and the text check below read rows 0 to 5.
    ASSERT_EQ(ListRowCount(list), 6);
    const bool expected[6] = {true, false, true, false, true, false};
    for (int row = 0; row < 6; ++row) EXPECT_EQ(IsListRowChecked(list, row), expected[row]) << row;
    EXPECT_EQ(ListRowText(list, 4, 1), "Desktop");
    // Tab to the folder check boxes and tick "Add Folder to Desktop" with Space.
    HWND onDesktop = WaitForControl(run.Target(), shortcuts, "Button", "Add Folder to Desktop");
    // The focus belongs to another process's thread, which GetFocus would not report, so the
    // thread's GUI state is queried instead. cbSize must be set first or the call fails; the
    // zeroed struct then gives a null window.
    const auto focused = [form] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info);
        return info.hwndFocus;
    };
    // Tabs at most 12 times. Each Tab waits until the focus has moved, otherwise the next look
    // could still see the old control and one Tab too many would carry the focus past the check
    // box.
    for (int i = 0; i < 12 && focused() != onDesktop; ++i) {
        HWND was = focused();
        PressKey(form, VK_TAB);
        WaitUntil("the focus to move on", kDefaultTimeout, [&] { return focused() != was; });
    }
    // Also catches the loop running out of Tabs, before Space is pressed on some other control.
    ASSERT_EQ(focused(), onDesktop);
    PressKey(form, VK_SPACE);
    // Return must not follow before the tick is in, as the summary checked below lists the Desktop
    // folder entries.
    WaitUntil("Add Folder to Desktop ticked", kDefaultTimeout, [&] { return IsChecked(onDesktop); });
    Screenshot::OfSettledScreen().SaveArtefact("setup-keyboard-4-shortcuts");
    PressKey(form, VK_RETURN);
    HWND ready = run.WaitForPage("ReadyToInstall");
    WaitForControl(run.Target(), form, "Button", "&Install");
    const std::vector<std::string> summary = {
        "Install To: C:\\Program Files\\Demo\\", "", "Folders:",
        "Demo Group: Demo App", "Demo Group Desktop : Demo App",
        "Demo Group\\Help: Demo Help", "Demo Group\\Help Desktop : Demo Help"};
    // A text ending in line breaks gives empty elements at the end of Lines; they are dropped
    // below, while the blank second line of the summary stays part of the comparison.
    std::vector<std::string> shown = Lines(TextOf(WaitForControlOfClass(run.Target(), ready, "Edit")));
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    EXPECT_EQ(shown, summary);
    Screenshot::OfSettledScreen().SaveArtefact("setup-keyboard-5-summary");
    PressKey(form, VK_ESCAPE);
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    ExpectNoWorkFolderLeft();
}

// Each case walks from the first page to its own page and leaves there by its own button. Decline
// and Cancel must give the same exit code. One medium serves all the runs, so no run may change it
// in a way the next would notice.
TEST_F(SetupWizard, CancelOnEveryPageAndDeclineLeaveNoWorkFolder) {
    const struct {
        const char* page;
        const char* button;
    } cases[] = {
        {"page1", "&Cancel"}, {"Page2", "&Decline"}, {"Page2", "&Cancel"}, {"Page3", "&Cancel"},
        {"Page4", "&Cancel"}, {"ReadyToInstall", "&Cancel"},
    };
    SetupMedium medium;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.button);
        SetupRun run(medium);
        // Stops on the wanted page before pressing anything. For "Page3" it presses Next on page1
        // and Accept on Page2, then breaks on Page3, where the case's button is pressed.
        for (const char* page : {"page1", "Page2", "Page3", "Page4", "ReadyToInstall"}) {
            run.WaitForPage(page);
            // One side becomes a std::string so that the text is compared; two char pointers would
            // compare addresses.
            if (std::string(page) == c.page) break;
            PressButton(run.Target(), run.Form(), page == std::string("Page2") ? "&Accept" : "&Next >>");
        }
        PressButton(run.Target(), run.Form(), c.button);
        EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
        ExpectNoWorkFolderLeft();
    }
}

TEST_F(SetupWizard, PageFlowWithoutWelcomeLicenceAndShortcutPage) {
    MediumOptions options;
    options.welcome = false;
    options.licence = false;
    options.shortcutPage = false;
    SetupMedium medium(options);
    SetupRun run(medium);
    run.WaitForPage("Page3");
    // The destination page comes first: no Back leads out of it.
    EXPECT_EQ(FindVisibleChild(run.Form(), "Button", "<< &Back"), nullptr);
    PressButton(run.Target(), run.Form(), "&Next >>");
    run.WaitForPage("ReadyToInstall");
    PressButton(run.Target(), run.Form(), "<< &Back");
    run.WaitForPage("Page3");
    // The summary has "&Install" in place of Next, so this wait shows that Back has also brought
    // the navigation bar back.
    WaitForControl(run.Target(), run.Form(), "Button", "&Next >>");
    PressButton(run.Target(), run.Form(), "&Cancel");
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    ExpectNoWorkFolderLeft();
}

TEST_F(SetupWizard, MissingSecondDiskSuppliedAfterTheFirstPrompt) {
    SetupMedium medium;
    // With a single segment no second disk would ever be asked for, and the prompt below would not
    // come.
    ASSERT_GE(medium.Segments(), 2);
    const std::string disk2 = medium.Path("disk.002"), away = medium.Path("disk.002.away");
    // Renamed, not deleted, so that the same file can be put back while the prompt is open.
    ASSERT_TRUE(MoveFileA(disk2.c_str(), away.c_str()));
    SetupRun run(medium);
    MessageBoxInfo prompt = WaitForMessageBox(run.Target(), SetupRun::kPageTimeout);
    EXPECT_EQ(prompt.text, "Please Insert Disk #2 into Floppy Drive.");
    // The disk has to be back before OK is answered, because OK lets setup look for it again.
    ASSERT_TRUE(MoveFileA(away.c_str(), disk2.c_str()));
    AnswerMessageBox(prompt, IDOK);
    run.WaitForPage("page1");
    PressButton(run.Target(), run.Form(), "&Cancel");
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    ExpectNoWorkFolderLeft();
}

// Here the disk never comes back, so answering OK only leads to the next question. The run ends
// with the expansion error box, yet its exit code is that of a cancelled setup, because Cancel was
// what ended it.
TEST_F(SetupWizard, MissingSecondDiskCancelledEndsWithTheExpansionError) {
    SetupMedium medium;
    ASSERT_GE(medium.Segments(), 2);
    ASSERT_TRUE(DeleteFileA(medium.Path("disk.002").c_str()));
    SetupRun run(medium);
    // Two floppy prompts, then the reader's own box, whose Cancel ends the expansion.
    for (int prompt = 0; prompt < 2; ++prompt) {
        MessageBoxInfo box = WaitForMessageBox(run.Target(), SetupRun::kPageTimeout);
        EXPECT_EQ(box.text, "Please Insert Disk #2 into Floppy Drive.");
        AnswerMessageBox(box, IDOK);
    }
    MessageBoxInfo mount = WaitForMessageBox(run.Target());
    // Only the file name is checked, not the full wording of this box.
    EXPECT_NE(mount.text.find("disk.002"), std::string::npos) << mount.text;
    AnswerMessageBox(mount, IDCANCEL);
    MessageBoxInfo failed = WaitForMessageBox(run.Target());
    EXPECT_EQ(failed.text, "Error Expanding Files!!");
    AnswerMessageBox(failed, IDOK);
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit) << "Cancel at the prompt";
    ExpectNoWorkFolderLeft();
}

// Each kind of damage is done to the second segment before setup starts. All must end in the same
// error box, but the questions asked on the way may differ, so the test answers whatever comes and
// derives the expected exit code from its last answer.
TEST_F(SetupWizard, BrokenSegmentsEndWithTheExpansionError) {
    enum class Damage { WrongSegment, Corrupted, Truncated };
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {{"wrong segment", Damage::WrongSegment},
                 {"corrupted", Damage::Corrupted},
                 {"truncated", Damage::Truncated}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new medium for each case, since the damage is written into its files.
        SetupMedium medium;
        // The wrong segment case copies disk.003 over disk.002, so a third segment has to exist.
        ASSERT_GE(medium.Segments(), 3);
        const std::string disk2 = medium.Path("disk.002");
        std::string bytes = test::ReadFile(disk2);
        switch (c.damage) {
        case Damage::WrongSegment:
            // An intact segment in the wrong place: its content is sound, only its position in the
            // set is not.
            bytes = test::ReadFile(medium.Path("disk.003"));
            break;
        case Damage::Corrupted:
            // Inverts 64 bytes from the middle on and keeps the length. Inversion changes every
            // byte it touches, which a fixed fill value could not promise. The segment must be at
            // least 127 bytes long for the range to fit.
            for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
            break;
        case Damage::Truncated:
            bytes.resize(bytes.size() / 2);
            break;
        }
        test::WriteFile(disk2, bytes);
        SetupRun run(medium);
        // The reader may prompt for a disk (OK) or ask for the right one (OK,
        // Cancel) first; Cancel ends the expansion.
        MessageBoxInfo box = WaitForMessageBox(run.Target(), SetupRun::kPageTimeout);
        // Only this case fixes which box comes first; the other two leave it open.
        if (c.damage == Damage::WrongSegment) {
            EXPECT_EQ(box.text, WrongSegmentMessage());
        }
        // Tells how the last question was answered, not whether any was cancelled. It stays false
        // when the error box comes at once.
        bool cancelled = false;
        // Answers four boxes at most, so a reader that keeps asking fails the check below instead
        // of looping on.
        for (int asked = 0; box.text != "Error Expanding Files!!" && asked < 4; ++asked) {
            // A box that has a Cancel button is cancelled; one without it can only be acknowledged
            // with OK.
            cancelled = GetDlgItem(box.window, IDCANCEL) != nullptr;
            AnswerMessageBox(box, cancelled ? IDCANCEL : IDOK);
            box = WaitForMessageBox(run.Target());
        }
        EXPECT_EQ(box.text, "Error Expanding Files!!");
        AnswerMessageBox(box, IDOK);
        // A Cancel at the reader's question is the person's; else the set failed.
        EXPECT_EQ(run.Target().WaitForExit(), cancelled ? kCancelledExit : kFailedExit);
        ExpectNoWorkFolderLeft();
    }
}

// Nobody cancels here: the only box is the error itself, so the exit code must be that of a
// failure.
TEST_F(SetupWizard, MediumWithoutInstallCfgEndsWithTheExpansionError) {
    MediumOptions options;
    options.installCfg = false;
    SetupMedium medium(options);
    SetupRun run(medium);
    MessageBoxInfo box = WaitForMessageBox(run.Target(), SetupRun::kPageTimeout);
    EXPECT_EQ(box.text, "Error Expanding Files!!");
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(run.Target().WaitForExit(), kFailedExit);
    ExpectNoWorkFolderLeft();
}

TEST_F(SetupWizard, CloseDuringTheExpansionWaitsForItsEnd) {
    SetupMedium medium;
    SetupRun run(medium);
    // Waits for the expansion's own window, so that the two messages below arrive while it is at
    // work.
    HWND box = WaitForTopLevelWindow(run.Target(), "TUNZIP");
    EXPECT_EQ(TextOf(box), "PLM2000 - Setup");
    // The session may not end now, and a close request waits.
    EXPECT_EQ(SendToWindow(run.Form(), WM_QUERYENDSESSION, 0, 0), FALSE);
    // Posted, not sent, so the test goes on at once and the request lies with the form until setup
    // acts on it.
    PostMessageA(run.Form(), WM_CLOSE, 0, 0);
    // Takes the longer page timeout, because the expansion has to finish before the close takes
    // effect.
    EXPECT_EQ(run.Target().WaitForExit(SetupRun::kPageTimeout), kCancelledExit) << "closed before installing";
    ExpectNoWorkFolderLeft();
}

TEST_F(SetupWizard, RefusedDestinationsKeepTheDestinationPage) {
    using R = setup::DestinationRefusal;
    // A folder below the Windows folder counts as the Windows folder too: C:\windows\SYSTEM32
    // expects that refusal. For Program Files the case names the root itself, and folders below it
    // are what setup proposes by default.
    const struct {
        const char* folder;
        R refusal;
    } cases[] = {
        {"Program Files\\Demo", R::NotAbsolute},
        {"C:\\", R::DriveRoot},
        {"C:\\windows\\SYSTEM32", R::WindowsFolder},
        {"C:\\Program Files", R::ProgramFilesRoot},
        {"C:\\Apps\\a=b", R::LogCharacter},
    };
    MediumOptions options;
    options.welcome = false;
    options.licence = false;
    SetupMedium medium(options);
    SetupRun run(medium);
    HWND page = run.WaitForPage("Page3");
    HWND mainDir = WaitForControlOfClass(run.Target(), page, "Edit");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Replaces the text of the case before. All cases share one run, which works because a
        // refusal keeps the page and its edit field.
        SetText(mainDir, c.folder);
        PressButton(run.Target(), run.Form(), "&Next >>");
        MessageBoxInfo box = WaitForMessageBox(run.Target());
        // The expected text comes from the engine's own function, so this checks which refusal was
        // chosen, not how it is worded.
        EXPECT_EQ(box.text, setup::DestinationRefusalMessage(c.refusal));
        if (c.refusal == R::WindowsFolder) Screenshot::OfSettledScreen().SaveArtefact("setup-refused-destination");
        AnswerMessageBox(box, IDOK);
        EXPECT_EQ(VisiblePage(run.Form()), "Page3");
    }
    // A valid folder after all the refusals shows that the page still lets the user go on.
    SetText(mainDir, "C:\\Apps\\Demo");
    PressButton(run.Target(), run.Form(), "&Next >>");
    run.WaitForPage("Page4");
    PressButton(run.Target(), run.Form(), "&Cancel");
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    ExpectNoWorkFolderLeft();
}

}  // namespace
}  // namespace pellmark::e2e

namespace pellmark::e2e {
namespace {

// Beside its log setup.exe is the uninstaller: it hands the run to a copy of
// itself in the Temp folder (so its own file can go too) and ends at once;
// the copy shows the window.
struct UninstallerRun {
    // The path is quoted because it may contain spaces.
    explicit UninstallerRun(const SetupMedium& folder)
        : original("\"" + folder.Path("setup.exe") + "\"", folder.Folder()),
          copy(WaitForChildProcess(original)),
          form(WaitForTopLevelWindow(copy, "TDisplayScreen", SetupRun::kPageTimeout)) {}
    // Members are initialised in the order declared here, and each needs the one before: the copy
    // is found as a child of the original, the form as a window of the copy. Keep this order.
    TargetProcess original;
    TargetProcess copy;
    HWND form;
};

TEST_F(SetupWizard, BesideItsUninstallLogItIsTheUninstaller) {
    SetupMedium folder;
    // This file beside setup.exe is what turns the same medium's program into the uninstaller.
    test::WriteFile(folder.Path("uninstaller.cfg"), "[Name]\r\nTitle=Demo Product\r\n");
    UninstallerRun run(folder);
    EXPECT_EQ(run.original.WaitForExit(), 0u);
    EXPECT_EQ(TextOf(run.form), "PLM2000 - Uninstaller");
    WaitForPage(run.copy, run.form, "Uninstaller", SetupRun::kPageTimeout);
    WaitForControl(run.copy, run.form, "Button", "&Start");
    PressButton(run.copy, run.form, "&Cancel");
    // A cancelled uninstaller ends with 0, unlike a cancelled setup, which ends with
    // kCancelledExit.
    EXPECT_EQ(run.copy.WaitForExit(), 0u);
    // Cancel removes nothing; no work folder was made.
    EXPECT_TRUE(test::Exists(folder.Path("setup.exe")));
    EXPECT_TRUE(test::Exists(folder.Path("install.cfg")));
    EXPECT_TRUE(test::Exists(folder.Path("uninstaller.cfg")));
    ExpectNoWorkFolderLeft();
}

TEST_F(SetupWizard, UninstallerWithAnUnusableInstallCfgSaysSoAndEnds) {
    SetupMedium folder;
    test::WriteFile(folder.Path("uninstaller.cfg"), "[Name]\r\nTitle=Demo Product\r\n");
    // Overwrites the install.cfg the medium came with. The message box must quote the offending
    // entry, and the uninstall log must survive.
    test::WriteFile(folder.Path("install.cfg"), "[INI\\Registry]\r\nCount=99999999\r\n");
    UninstallerRun run(folder);
    MessageBoxInfo box = WaitForMessageBox(run.copy);
    EXPECT_NE(box.text.find("Count=99999999"), std::string::npos) << box.text;
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(run.copy.WaitForExit(), 0u);
    EXPECT_TRUE(test::Exists(folder.Path("uninstaller.cfg")));
}

// Gradient bands step through a 100-entry colour table: the outermost band
// is within a few levels of its end colour.
bool Near(Rgb a, Rgb b) {
    // Both differences are tested, so the order of the colours does not matter. The limit is
    // inclusive: 255 and 247 are close, 255 and 246 are not.
    const auto close = [](int x, int y) { return x - y <= 8 && y - x <= 8; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

TEST_F(SetupWizard, DisplayStylesPaintTheScreen) {
    // Only the style is set on the medium below, so these two must match the colours it writes to
    // its configuration.
    const Rgb from{0, 0, 255}, to{0, 0, 0};
    const struct {
        const char* style;
        Rgb left, centre;  // on the screen's middle row, at the left edge and the centre
    } cases[] = {
        {"Solid Color", from, from},
        {"Vertical In", from, to},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        MediumOptions options;
        options.displayStyle = c.style;
        SetupMedium medium(options);
        SetupRun run(medium);
        run.WaitForPage("page1");
        const Screenshot shot = Screenshot::OfSettledScreen();
        shot.SaveArtefact(std::string("setup-style-") + c.style);
        // For a screen of 800 by 600 the left sample is at column 0, row 300, and the centre one
        // at column 400, row 120.
        const int row = shot.Height() / 2;
        EXPECT_PRED2(Near, shot.Pixel(0, row), c.left);
        // The centre column is behind the wizard; sample just above it.
        EXPECT_PRED2(Near, shot.Pixel(shot.Width() / 2, shot.Height() / 5), c.centre);
        PressButton(run.Target(), run.Form(), "&Cancel");
        EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    }
}

}  // namespace
}  // namespace pellmark::e2e

namespace pellmark::e2e {
namespace {

TEST_F(SetupWizard, AnimatedLogoChangesInsideItsFrameOnly) {
    MediumOptions options;
    options.animatedLogo = true;
    SetupMedium medium(options);
    SetupRun run(medium);
    run.WaitForPage("page1");
    // Painted in full: two copies in a row alike, well within one 200 ms frame.
    const Screenshot first = Screenshot::OfSettledScreen();
    // "Upper Right": 5 pixels from the top and right edges, the frame 8
    // pixels larger than the picture (96 DPI under the test prefix).
    const int frame = kLogoSide + 8;
    // The right and bottom edges are exclusive, as in the inside test below. With a width of 800
    // and a picture side of 32, frame is 40, the rectangle runs from 755 to 795 across and 5 to 45
    // down, and the sampled centre is (775, 25).
    const RECT logo{first.Width() - 5 - frame, 5, first.Width() - 5, 5 + frame};
    const int x = (logo.left + logo.right) / 2, y = (logo.top + logo.bottom) / 2;
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    first.SaveArtefact("setup-logo-frame-1");
    // Which picture is showing depends on the moment of the copy, so either colour will do and the
    // next frame is recognised by differing from it.
    const Rgb shown = first.Pixel(x, y);
    EXPECT_TRUE(shown == red || shown == blue) << shown;
    std::optional<Screenshot> second;
    WaitUntil("the logo to show its next frame", kDefaultTimeout, [&] {
        // Keeps the very copy in which the change was seen; the comparison of the surroundings
        // below uses that one and not a later screen.
        second = Screenshot::OfScreen();
        return second->Pixel(x, y) != shown;
    });
    second->SaveArtefact("setup-logo-frame-2");
    EXPECT_TRUE(second->Pixel(x, y) == red || second->Pixel(x, y) == blue);
    // Counted, so that a larger change gives one failure with a number and not one for every
    // pixel.
    int changedOutside = 0;
    for (int row = 0; row < first.Height(); ++row)
        for (int column = 0; column < first.Width(); ++column) {
            const bool inside = column >= logo.left && column < logo.right && row >= logo.top && row < logo.bottom;
            if (!inside && first.Pixel(column, row) != second->Pixel(column, row)) ++changedOutside;
        }
    EXPECT_EQ(changedOutside, 0);
    PressButton(run.Target(), run.Form(), "&Cancel");
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    ExpectNoWorkFolderLeft();
}

}  // namespace
}  // namespace pellmark::e2e

namespace pellmark::e2e {
namespace {

// A key of the test's own below HKEY_LOCAL_MACHINE, removed again at the end.
class TestRegistryKey {
public:
    // Also goes into the medium's main directory setting, so the key written and the key setup
    // reads stay the same.
    static constexpr const char* kPath = "Software\\Pellmark E2E Setup";
    // If the key cannot be created, key_ stays null, which the test checks through Get().
    TestRegistryKey() { RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr); }
    ~TestRegistryKey() {
        // The handle is closed first. RegDeleteKeyA takes the key's values with it but refuses a
        // key that has subkeys, so tests should store only values here.
        RegCloseKey(key_);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPath);
    }
    // The object keeps ownership of the handle; callers must not close it.
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

TEST_F(SetupWizard, RegistryReferencedInstallFolder) {
    // Its raw bytes go into a string with an explicit length, since 7 is stored as 07 00 00 00 and
    // would otherwise end at the first zero byte.
    const DWORD number = 7;
    const struct {
        const char* name;
        DWORD type;  // 0: no value
        std::string data;
        const char* proposed;
    } cases[] = {
        {"a text value", REG_SZ, "D:\\Tools\\Demo", "D:\\Tools\\Demo\\"},
        {"a number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof number),
         "C:\\Program Files\\Fallback Demo\\"},
        {"no value", 0, "", "C:\\Program Files\\Fallback Demo\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the value of one case cannot reach the next and "no value"
        // finds an empty key. Declared before the run, it is removed only after the run is gone.
        TestRegistryKey key;
        ASSERT_NE(key.Get(), nullptr);
        if (c.type == REG_SZ) {
            // The size of a text value includes its terminating null, hence the extra byte.
            RegSetValueExA(key.Get(), "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.data.c_str()),
                           static_cast<DWORD>(c.data.size() + 1));
        } else if (c.type != 0) {
            RegSetValueExA(key.Get(), "Path", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                           static_cast<DWORD>(c.data.size()));
        }
        MediumOptions options;
        options.welcome = false;
        options.licence = false;
        // Four parts separated by commas: root key, subkey, value name and the folder name to fall
        // back on. The fallback is proposed below Program Files, both when the value is absent and
        // when it is not text.
        options.mainDirectory = std::string("HKEY_LOCAL_MACHINE,") + TestRegistryKey::kPath + ",Path,Fallback Demo";
        SetupMedium medium(options);
        SetupRun run(medium);
        HWND page = run.WaitForPage("Page3");
        EXPECT_EQ(TextOf(WaitForControlOfClass(run.Target(), page, "Edit")), c.proposed);
        PressButton(run.Target(), run.Form(), "&Cancel");
        EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    }
}

}  // namespace
}  // namespace pellmark::e2e
