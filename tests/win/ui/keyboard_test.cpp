// The form's keyboard, driven with real input. Under Wine on Xvfb, SendInput
// works once the form is the foreground window: the keys reach the focused
// control through the server's input queue, key states (Shift, Alt) included,
// and TranslateMessage makes WM_SYSCHAR of Alt+letter as on Windows. A posted
// WM_KEYDOWN (Tab, Enter, Esc, Space) or WM_SYSCHAR (Alt+letter) to the
// focused window works too, from another process as well, but leaves
// GetKeyState untouched, so Shift+Tab needs SendInput.
#include <gtest/gtest.h>

#include <vector>

#include "tests/win/ui/sample_form.h"

#include <commctrl.h>

namespace pellmark::test {
namespace {

void SendKeys(std::initializer_list<WORD> held, WORD key) {
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD vk : held) add(vk, false);
    add(key, false);
    add(key, true);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) add(*it, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

class FormKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        sample.form.Show();
        ASSERT_TRUE(PumpUntil(app, [this] { return GetForegroundWindow() == sample.form.Handle(); }))
            << "the form never became the foreground window";
    }
    // Presses a key and waits until the focus or a counter shows its effect.
    bool Press(WORD key, std::initializer_list<WORD> held, const std::function<bool()>& effect) {
        SendKeys(held, key);
        return PumpUntil(app, effect);
    }

    ui::Application app;
    SampleForm sample;
};

TEST_F(FormKeyboard, FocusStartsOnTheDefaultButton) { EXPECT_EQ(GetFocus(), sample.next.Handle()); }

TEST_F(FormKeyboard, TabWalksTheControlsOfTheShownPageAndTheBarInOrder) {
    sample.memo.Focus();
    const std::vector<HWND> order = {sample.check.Handle(),  sample.radioA.Handle(), sample.radioB.Handle(),
                                     sample.folder.Handle(), sample.folder.BrowseButton().Handle(),
                                     sample.cancel.Handle(), sample.back.Handle(),   sample.next.Handle(),
                                     sample.memo.Handle()};
    for (HWND expected : order)
        ASSERT_TRUE(Press(VK_TAB, {}, [&] { return GetFocus() == expected; }))
            << "Tab did not reach " << ClassOf(expected) << " (focus on " << ClassOf(GetFocus()) << ")";
    ASSERT_TRUE(Press(VK_TAB, {VK_SHIFT}, [&] { return GetFocus() == sample.next.Handle(); })) << "Shift+Tab";
    ASSERT_TRUE(Press(VK_TAB, {VK_SHIFT}, [&] { return GetFocus() == sample.back.Handle(); })) << "Shift+Tab";
}

TEST_F(FormKeyboard, EnterPressesTheDefaultButtonOrTheFocusedOne) {
    sample.memo.Focus();
    ASSERT_TRUE(Press(VK_RETURN, {}, [&] { return sample.nextClicks == 1; }));
    sample.back.Focus();
    ASSERT_TRUE(Press(VK_RETURN, {}, [&] { return sample.backClicks == 1; }));
    EXPECT_EQ(sample.nextClicks, 1);
    // A hidden default button is not pressed.
    sample.next.SetVisible(false);
    sample.memo.Focus();
    SendKeys({}, VK_RETURN);
    PumpUntil(app, [] { return false; }, 100);
    EXPECT_EQ(sample.nextClicks, 1);
}

TEST_F(FormKeyboard, AltLetterPressesTheMnemonicsButton) {
    sample.memo.Focus();
    ASSERT_TRUE(Press('B', {VK_MENU}, [&] { return sample.backClicks == 1; }));
    ASSERT_TRUE(Press('N', {VK_MENU}, [&] { return sample.nextClicks == 1; }));
    // A check box's mnemonic toggles it.
    ASSERT_TRUE(Press('D', {VK_MENU}, [&] { return sample.check.Checked(); }));
    EXPECT_EQ(GetFocus(), sample.check.Handle());
}

TEST_F(FormKeyboard, EscPressesCancelOnlyWhileItIsShown) {
    sample.memo.Focus();
    ASSERT_TRUE(Press(VK_ESCAPE, {}, [&] { return sample.cancelClicks == 1; }));
    sample.cancel.SetVisible(false);
    SendKeys({}, VK_ESCAPE);
    PumpUntil(app, [] { return false; }, 100);
    EXPECT_EQ(sample.cancelClicks, 1);
}

TEST_F(FormKeyboard, SpaceTogglesTheFocusedListRowAndCheckBox) {
    sample.notebook.SetPageIndex(1);
    sample.list.Focus();
    ASSERT_TRUE(sample.list.RowChecked(0));
    ASSERT_TRUE(Press(VK_SPACE, {}, [&] { return !sample.list.RowChecked(0); })) << "Space on row 0";
    ASSERT_TRUE(Press(VK_DOWN, {}, [&] {
        return SendMessageA(sample.list.Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) == 1;
    }));
    ASSERT_TRUE(Press(VK_SPACE, {}, [&] { return sample.list.RowChecked(1); })) << "Space on row 1";
    EXPECT_FALSE(sample.list.RowChecked(0));
    EXPECT_TRUE(sample.list.RowChecked(2));

    sample.notebook.SetPageIndex(0);
    sample.check.Focus();
    ASSERT_TRUE(Press(VK_SPACE, {}, [&] { return sample.check.Checked(); })) << "Space on the check box";
}

TEST_F(FormKeyboard, PostedKeyMessagesWorkAsADriverSendsThem) {
    sample.memo.Focus();
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    ASSERT_TRUE(PumpUntil(app, [&] { return GetFocus() == sample.check.Handle(); })) << "Tab";
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_SPACE, 1);
    PostMessageA(GetFocus(), WM_KEYUP, VK_SPACE, 0xC0000001);
    ASSERT_TRUE(PumpUntil(app, [&] { return sample.check.Checked(); })) << "Space";
    PostMessageA(GetFocus(), WM_SYSCHAR, 'b', 1 << 29);
    ASSERT_TRUE(PumpUntil(app, [&] { return sample.backClicks == 1; })) << "Alt+B";
    sample.memo.Focus();
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(PumpUntil(app, [&] { return sample.nextClicks == 1; })) << "Enter";
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    ASSERT_TRUE(PumpUntil(app, [&] { return sample.cancelClicks == 1; })) << "Esc";
}

TEST_F(FormKeyboard, FocusOnALeftPageMovesToTheDefaultButton) {
    sample.check.Focus();
    sample.notebook.SetPageIndex(1);
    EXPECT_EQ(GetFocus(), sample.next.Handle());
    // And hiding the focused button hands the focus on within the form.
    sample.next.SetVisible(false);
    HWND focus = GetFocus();
    EXPECT_TRUE(focus && IsChild(sample.form.Handle(), focus) && IsWindowVisible(focus) &&
                (GetWindowLongA(focus, GWL_STYLE) & WS_TABSTOP))
        << ClassOf(focus);
    EXPECT_EQ(focus, sample.list.Handle());  // the first tab stop of what is shown
}

}  // namespace
}  // namespace pellmark::test
