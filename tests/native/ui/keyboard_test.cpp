/*
 * Checks how a key press turns into a dialog command and how a caption yields its mnemonic.
 * ClassifyKey gets the key, its modifiers and the kind of control in focus, but no caption, so Alt
 * with a letter gives PressMnemonic without saying which button is meant. The Mnemonic tests cover
 * the other half, relating a letter to a button's text.
 */
#include <gtest/gtest.h>

#include "engine/ui/keyboard.h"

namespace pellmark::ui {
namespace {

TEST(ClassifyKey, MapsNavigationKeysByFocus) {
    struct Case {
        KeyPress key;
        FocusKind focus;
        KeyCommand expected;
    };
    // The initialisers run key, shift, ctrl, alt: {kKeyTab, true} is Shift+Tab and {'N', false,
    // false, true} is Alt+N.
    const KeyPress tab{kKeyTab}, shiftTab{kKeyTab, true}, enter{kKeyReturn}, esc{kKeyEscape};
    // Enter depends on the focus: a push button is pressed itself, WantsEnter keeps the key,
    // otherwise the default button is pressed. Escape cancels even under WantsEnter.
    const Case cases[] = {
        {tab, FocusKind::Other, KeyCommand::FocusNext},
        {tab, FocusKind::None, KeyCommand::FocusNext},
        {shiftTab, FocusKind::PushButton, KeyCommand::FocusPrevious},
        {enter, FocusKind::PushButton, KeyCommand::PressFocused},
        {enter, FocusKind::Other, KeyCommand::PressDefault},
        {enter, FocusKind::None, KeyCommand::PressDefault},
        {enter, FocusKind::WantsEnter, KeyCommand::None},
        {esc, FocusKind::Other, KeyCommand::PressCancel},
        {esc, FocusKind::WantsEnter, KeyCommand::PressCancel},
        {KeyPress{' '}, FocusKind::Other, KeyCommand::None},  // Space is the control's own
        {KeyPress{'N'}, FocusKind::Other, KeyCommand::None},  // a plain letter is typing
        {KeyPress{'N', false, false, true}, FocusKind::Other, KeyCommand::PressMnemonic},
        {KeyPress{'7', false, false, true}, FocusKind::PushButton, KeyCommand::PressMnemonic},
        {KeyPress{kKeyTab, false, false, true}, FocusKind::Other, KeyCommand::None},     // Alt+Tab: system's
        {KeyPress{kKeyEscape, false, false, true}, FocusKind::Other, KeyCommand::None},  // Alt+Esc: system's
        {KeyPress{kKeyTab, false, true}, FocusKind::Other, KeyCommand::None},            // Ctrl+Tab
        {KeyPress{'N', false, true, true}, FocusKind::Other, KeyCommand::None},          // AltGr letters type
        {KeyPress{kKeyReturn, true}, FocusKind::Other, KeyCommand::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyKey(c.key, c.focus), c.expected)
            << "vk " << c.key.virtualKey << " shift " << c.key.shift << " ctrl " << c.key.ctrl << " alt "
            << c.key.alt << " focus " << static_cast<int>(c.focus);
    }
}

TEST(Mnemonic, IsTheLetterAfterASingleAmpersand) {
    struct Case {
        const char* caption;
        char mnemonic;
    };
    // A doubled ampersand is literal text, so "R&&D" gives 0 and "&&&Go" is one pair followed by
    // &G. Results are upper case, and the first mnemonic wins when a caption has two.
    const Case cases[] = {
        {"&Next >>", 'N'}, {"<< &Back", 'B'},     {"&cancel", 'C'}, {"Save && E&xit", 'X'},
        {"R&&D", 0},       {"No mnemonic", 0},    {"Trailing&", 0}, {"", 0},
        {"&&&Go", 'G'},    {"A &1 and &2", '1'},
    };
    for (const auto& c : cases) EXPECT_EQ(MnemonicOf(c.caption), c.mnemonic) << c.caption;
}

TEST(Mnemonic, MatchesEitherCase) {
    EXPECT_TRUE(MatchesMnemonic("&Next >>", 'n'));
    EXPECT_TRUE(MatchesMnemonic("&Next >>", 'N'));
    EXPECT_FALSE(MatchesMnemonic("&Next >>", 'e'));
    EXPECT_FALSE(MatchesMnemonic("Next", 'N'));
    EXPECT_FALSE(MatchesMnemonic("Next", 0));  // no mnemonic never matches the NUL key
}

}  // namespace
}  // namespace pellmark::ui
