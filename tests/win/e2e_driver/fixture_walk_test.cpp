// The fixture walked from its first page to its end the ways a person can:
// by clicks, by the keyboard alone, and by cancelling on each page.
#include <gtest/gtest.h>

#include "tests/win/e2e_driver/fixture_run.h"

namespace pellmark::e2e {
namespace {

namespace fx = fixture;

TEST(FixtureByClicks, WalksThePagesAndReportsWhatWasSet) {
    FixtureRun run;
    HWND page1 = WaitForPage(run.Target(), run.Form(), fx::kFirstPage);
    PressButton(run.Target(), page1, fx::kCheckBox);
    HWND checkBox = WaitForControl(run.Target(), page1, "Button", fx::kCheckBox);
    // The state is polled, so the test does not depend on the click having been handled by the
    // time PressButton returns.
    WaitUntil("the check box to be checked", kDefaultTimeout, [&] { return IsChecked(checkBox); });
    HWND edit = WaitForControlOfClass(run.Target(), page1, "Edit");
    EXPECT_EQ(TextOf(edit), fx::kInitialFolder);
    SetText(edit, "D:\\Games\\Pellmark");
    PressButton(run.Target(), run.Form(), fx::kNext);

    HWND page2 = WaitForPage(run.Target(), run.Form(), fx::kSecondPage);
    EXPECT_EQ(VisiblePage(run.Form()), fx::kSecondPage);
    HWND list = WaitForControlOfClass(run.Target(), page2, "SysListView32");
    ASSERT_EQ(ListRowCount(list), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ListRowText(list, row), fx::kRows[row]);
        // Bit n of the mask stands for row n. Rows 0 and 2 start checked, as in 0b101: row 1 gives
        // (0b101 >> 1) & 1 = 0 and row 2 gives 1.
        EXPECT_EQ(IsListRowChecked(list, row), ((fx::kInitiallyCheckedRows >> row) & 1) != 0) << row;
    }
    ToggleListRow(list, 1);
    ToggleListRow(list, 2);
    EXPECT_TRUE(IsListRowChecked(list, 1));
    EXPECT_FALSE(IsListRowChecked(list, 2));
    PressButton(run.Target(), run.Form(), fx::kNext);

    // The exit code combines the outcome, the checked rows and the check box. From 0b101, checking
    // row 1 and clearing row 2 leaves 0b011. Waiting for the exit also has to come before reading
    // the report, which is written when the fixture finishes.
    EXPECT_EQ(run.Target().WaitForExit(), fx::kFinished | 0b011 | fx::kCheckBoxChecked);
    EXPECT_EQ(run.Report(), "D:\\Games\\Pellmark");
}

// Tab and Shift+Tab between the controls, Space on the focused check box,
// Tab into the Edit (which selects its text), typing, Enter for the default
// button, Down and Space on a list row, and Alt+N for "&Next >>".
TEST(FixtureByKeys, WalksToTheEndWithoutAClick) {
    FixtureRun run;
    HWND form = run.Form();
    PressKey(form, VK_TAB);
    // Going forward and back again returns the focus to the check box, where the next Space has to
    // land.
    PressKey(form, VK_TAB, true);
    PressKey(form, VK_SPACE);
    PressKey(form, VK_TAB);
    TypeText(form, "E:\\Keys");
    PressKey(form, VK_RETURN);
    HWND page2 = WaitForPage(run.Target(), form, fx::kSecondPage);
    HWND list = WaitForControlOfClass(run.Target(), page2, "SysListView32");
    PressKey(form, VK_DOWN);
    PressKey(form, VK_SPACE);
    // Down moved from row 0 to row 1. The check is awaited before Alt+N because the rows' state
    // goes into the exit code.
    WaitUntil("row 1 to be checked by Space", kDefaultTimeout, [&] { return IsListRowChecked(list, 1); });
    PressAltKey(form, 'n');
    // Row 1 was added to the initially checked rows 0 and 2, hence 0b111.
    EXPECT_EQ(run.Target().WaitForExit(), fx::kFinished | 0b111 | fx::kCheckBoxChecked);
    EXPECT_EQ(run.Report(), "E:\\Keys");
}

TEST(FixtureByKeys, EscapeAsksAndTheKeyboardAnswers) {
    FixtureRun run;
    PressKey(run.Form(), VK_ESCAPE);
    MessageBoxInfo box = WaitForMessageBox(run.Target());
    EXPECT_EQ(box.caption, fx::kTitle);
    EXPECT_EQ(box.text, fx::kCancelQuestion);
    PressKey(box.window, 'N');
    // The box must be gone before the form is looked at again and the next question is raised, or
    // the second wait could find the old box.
    WaitUntil("the cancel question to close", kDefaultTimeout, [&] { return !IsWindow(box.window); });
    EXPECT_TRUE(run.Target().Running());
    EXPECT_EQ(VisiblePage(run.Form()), fx::kFirstPage);

    PressAltKey(run.Form(), 'c');
    box = WaitForMessageBox(run.Target());
    PressKey(box.window, VK_RETURN);  // Yes is the default button
    EXPECT_EQ(run.Target().WaitForExit(), fx::kCancelled);
}

TEST(FixtureByClicks, CancelOnEveryPageAsksFirst) {
    for (const char* page : {fx::kFirstPage, fx::kSecondPage}) {
        SCOPED_TRACE(page);
        // Each page needs a run of its own, because answering Yes at the end of the loop body ends
        // the fixture.
        FixtureRun run;
        // Building a std::string makes this a comparison of the text, not of two pointers.
        if (std::string(page) == fx::kSecondPage) {
            PressButton(run.Target(), run.Form(), fx::kNext);
            WaitForPage(run.Target(), run.Form(), page);
        }
        PressButton(run.Target(), run.Form(), fx::kCancel);
        AnswerMessageBox(WaitForMessageBox(run.Target()), IDNO);
        EXPECT_EQ(VisiblePage(run.Form()), page);
        EXPECT_TRUE(run.Target().Running());

        PressButton(run.Target(), run.Form(), fx::kCancel);
        AnswerMessageBox(WaitForMessageBox(run.Target()), IDYES);
        EXPECT_EQ(run.Target().WaitForExit(), fx::kCancelled);
    }
}

}  // namespace
}  // namespace pellmark::e2e
