// setup.exe on a medium whose install.cfg is written in UTF-8 (its set
// marked so) with a title, text lines, a proposed folder and shortcut names
// in several scripts: the pages show every one exactly as written, read
// back from outside through the "...W" calls. The screenshots kept in the
// artefacts folder (first frames and settled pages) are for looking at:
// glyphs, not boxes or "?".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/core/code_pages.h"
#include "tests/win/e2e_setup/setup_medium.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Ça Va Ünïcode Ωmega 1.0";
constexpr const char* kGreekLine = "Καλώς ήρθατε στην εγκατάσταση";
constexpr const char* kCyrillicLine = "Добро пожаловать в программу установки";
constexpr const char* kFolder = "C:\\Программы\\Ça Va\\";
constexpr const char* kDesktopFolder = "Łódź Программы";
constexpr const char* kProgram = "Программа Ça Va";
constexpr const char* kHelp = "Łódź Pomoc";
constexpr const char* kGroup = "Łódź Grupa";

std::string AnyLanguageInstallCfg() {
    return std::string("[Setup Screen]\r\n") +
           "Text Line 1=" + kTitle + "\r\n"
           "Text Line 2=" + kGreekLine + "\r\n"
           "Text Line 3=" + kCyrillicLine + "\r\n"
           "Main Directory=Программы\\Ça Va\r\n"
           "Under Program Files=0\r\n"
           "Display Style=Vertical In\r\n"
           "From Color=$00FF0000\r\n"
           "To Color=0\r\n"
           "ReStart Option=0\r\n"
           "Display Desktop Options=1\r\n"
           "Desktop Folder=" + kDesktopFolder + "\r\n"
           "[Desktop]\r\n" +
           kProgram + ",<InstallDir>\\app.exe,X,,X,C:\\app.exe," + kGroup + ",C:\\app.exe\r\n" +
           kHelp + ",<InstallDir>\\help.txt,,X,,C:\\help.txt," + kGroup + "\\Pomoc,\r\n";
}

// The texts of the visible windows of that class below parent, read as UTF-16.
std::vector<std::string> WideTextsOf(HWND parent, const std::string& className) {
    std::vector<std::string> texts;
    for (HWND child : Descendants(parent))
        if (IsWindowVisible(child) && ClassNameOf(child) == className) texts.push_back(TextOf(child));
    return texts;
}

// The page caught as it shows, kept with a settled shot of it.
PageSight CatchAndKeep(SetupRun& run, const std::string& leaving, const std::string& expected,
                       const std::string& artefact) {
    PageSight sight = CatchNextPage(run.Target(), run.Form(), leaving, SetupRun::kPageTimeout);
    EXPECT_EQ(sight.name, expected);
    sight.shot.SaveArtefact(artefact + "-first-frame");
    Screenshot::OfSettledScreen().SaveArtefact(artefact);
    return sight;
}

TEST(SetupAnyLanguage, PagesShowTitleLinesFolderAndShortcutsAsWritten) {
    MediumOptions options;
    options.welcome = false;
    options.licence = false;
    options.codePage = text::kUtf8CodePage;
    options.installCfgText = AnyLanguageInstallCfg();
    SetupMedium medium(options);
    SetupRun run(medium);

    // No welcome and no licence: the destination page comes first.
    const PageSight destination = CatchAndKeep(run, "", "Page3", "setup-any-language-1-destination");
    EXPECT_EQ(TextOf(WaitForControlOfClass(run.Target(), destination.page, "Edit")), kFolder);
    EXPECT_THAT(WideTextsOf(run.Form(), "TShadowLabel"), testing::IsSupersetOf({kTitle, kGreekLine, kCyrillicLine}));

    PressButton(run.Target(), run.Form(), "&Next >>");
    const PageSight shortcuts = CatchAndKeep(run, "Page3", "Page4", "setup-any-language-2-shortcuts");
    EXPECT_THAT(WideTextsOf(shortcuts.page, "TShadowLabel"), testing::Contains(kDesktopFolder));
    HWND list = WaitForControlOfClass(run.Target(), shortcuts.page, "SysListView32");
    ASSERT_EQ(ListRowCount(list), 6);
    const char* const names[6] = {kProgram, kProgram, kProgram, kHelp, kHelp, kHelp};
    const char* const places[3] = {"StartMenu", "Desktop", "Quick Launch"};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(ListRowText(list, row, 0), names[row]) << row;
        EXPECT_EQ(ListRowText(list, row, 1), places[row % 3]) << row;
    }

    PressButton(run.Target(), run.Form(), "&Next >>");
    const PageSight summary = CatchAndKeep(run, "Page4", "ReadyToInstall", "setup-any-language-3-summary");
    const std::string lines = TextOf(WaitForControlOfClass(run.Target(), summary.page, "Edit"));
    EXPECT_THAT(lines, testing::HasSubstr(std::string("Install To: ") + kFolder + "\r\n"));
    EXPECT_THAT(lines, testing::HasSubstr(std::string(kGroup) + ": " + kProgram + "\r\n"));
    EXPECT_THAT(lines, testing::HasSubstr(std::string(kGroup) + "\\Pomoc: " + kHelp));

    PressButton(run.Target(), run.Form(), "&Cancel");
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
}

}  // namespace
}  // namespace pellmark::e2e
