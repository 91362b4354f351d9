// What a scenario sees when the target does not do what it expects: every
// wait ends with a message naming what was awaited, nothing hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/win/e2e_driver/fixture_run.h"

namespace pellmark::e2e {
namespace {

namespace fx = fixture;
using ::testing::HasSubstr;

// Turns the expected failure into text that a matcher can search. When nothing is thrown the
// fallback text matches none of the expected messages, so the test fails; exceptions of other
// types pass through.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DriverError& e) {
        return e.what();
    }
    return "no DriverError";
}

TEST(DriverErrors, NameWhatWasAwaited) {
    FixtureRun run;
    const Milliseconds brief{300};
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    };
    // The cases share one running fixture that stays on its first page, so none of them may change
    // its state. The list view belongs to the second page, which is why waiting for a visible one
    // has to time out.
    const Case cases[] = {
        {"missing page", [&] { WaitForPage(run.Target(), run.Form(), "Page9", brief); },
         "timed out after 300 ms waiting for page \"Page9\" (visible page: \"page1\")"},
        {"missing button", [&] { PressButton(run.Target(), run.Form(), "&Finish", brief); },
         "waiting for an enabled button \"&Finish\""},
        {"hidden page's control", [&] { WaitForControlOfClass(run.Target(), run.Form(), "SysListView32", brief); },
         "waiting for a visible \"SysListView32\""},
        {"no message box", [&] { WaitForMessageBox(run.Target(), brief); }, "waiting for a message box"},
        {"no exit", [&] { run.Target().WaitForExit(brief); }, "waiting for the exit of \""},
    };
    for (const Case& c : cases) EXPECT_THAT(ErrorOf(c.action), HasSubstr(c.message)) << c.name;
    EXPECT_TRUE(run.Target().Running());
}

TEST(DriverErrors, ATargetThatEndsFailsTheWaitAtOnce) {
    FixtureRun run;
    PressButton(run.Target(), run.Form(), fx::kCancel);
    AnswerMessageBox(WaitForMessageBox(run.Target()), IDYES);
    // The clock starts once the box is answered. The wait below uses the default timeout, so
    // finishing sooner shows that the exit was noticed and the time was not simply used up.
    const ULONGLONG start = GetTickCount64();
    EXPECT_THAT(ErrorOf([&] { WaitForPage(run.Target(), run.Form(), fx::kSecondPage); }),
                HasSubstr("the target exited with code 2 while waiting for page \"Page2\""));
    EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(kDefaultTimeout.count()));
}

TEST(DriverErrors, AProgramThatCannotStartSaysWhy) {
    test::ScratchDir dir;
    // Error 2 is the Windows code for a file that was not found.
    EXPECT_THAT(ErrorOf([&] { TargetProcess missing("\"" + (dir / "missing.exe") + "\""); }),
                HasSubstr("cannot start \"" + (dir / "missing.exe") + "\": error 2"));
}

TEST(DriverErrors, AMissingBoxButtonOrListRowIsNamed) {
    FixtureRun run;
    PressButton(run.Target(), run.Form(), fx::kCancel);
    MessageBoxInfo box = WaitForMessageBox(run.Target());
    // IDOK is 1, and this box offers Yes and No. The failed answer must leave the box open,
    // because the same box is answered with IDNO next.
    EXPECT_THAT(ErrorOf([&] { AnswerMessageBox(box, IDOK); }),
                HasSubstr("message box \"Do you really want to cancel?\" has no button with id 1"));
    AnswerMessageBox(box, IDNO);
    PressButton(run.Target(), run.Form(), fx::kNext);
    HWND page2List = WaitForControlOfClass(run.Target(), WaitForPage(run.Target(), run.Form(), fx::kSecondPage),
                                      "SysListView32");
    // Rows count from 0, so with 3 rows the last is 2 and row 3 is the first that does not exist.
    EXPECT_THAT(ErrorOf([&] { ToggleListRow(page2List, 3); }),
                HasSubstr("list row 3 does not exist (the list has 3 rows)"));
}

}  // namespace
}  // namespace pellmark::e2e
