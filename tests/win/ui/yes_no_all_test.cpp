// The Yes / No / All question, driven in-process from a timer while it runs
// its own modal loop, the way a driver finds and answers it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/win/ui/sample_form.h"
#include "win32/ui/timer.h"
#include "win32/ui/yes_no_all.h"

namespace pellmark::test {
namespace {

// Answers question boxes from inside their own modal loops and checks both their look and the id
// they return. AskAndThen starts a timer and then makes the blocking call; once the dialog is
// visible, the timer hands its window to the test's callback, which normally posts a click or key,
// and the call returns the chosen id. Everything runs on one thread, so GetFocus sees the dialog's
// controls and the callbacks can write to the test's locals. Texts, rectangles and handles are
// collected while the box is up, and most are compared after it has closed.
constexpr const char* kQuestion = "File Possible used by Windows.\rC:\\windows\\system\\a&b.dll\rDelete Anyway?";

// Goes by class and visibility alone, so the first visible dialog of the thread is taken, whatever
// its caption. A test should therefore have no other dialog showing.
BOOL CALLBACK MatchQuestion(HWND window, LPARAM data) {
    if (ClassOf(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// The shown "#32770" window of this thread, or nullptr.
HWND FindQuestion() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchQuestion, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The buffer starts empty, so a failed read gives an empty string. A text longer than 511
// characters is cut.
std::string TextOf(HWND window) {
    char buffer[512] = "";
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

RECT ClientRectOf(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    // A null source window means screen coordinates, which is what GetWindowRect gives. The count
    // is 2 because a RECT is converted as its two corner points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The height of a line in the dialog's own font.
int LineHeight(HWND dialog) {
    HDC dc = GetDC(dialog);
    // A DC fresh from GetDC has the system font selected, so the dialog's font must be selected
    // before measuring.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    // The old font goes back before the DC is released, so the dialog's font is not left selected
    // in it.
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return metrics.tmHeight;
}

// Asks the question and runs `answer` on the dialog once it shows; returns
// the answer and whether the dialog was seen.
struct Asked {
    int answer;
    // Stays false when the call returned without a visible dialog, so that an answer nobody gave
    // is not mistaken for a pass.
    bool seen;
};
Asked AskAndThen(const std::function<void(HWND box)>& answer,
                 const std::function<int()>& ask = [] { return ui::AskYesNoAll(kQuestion, "Pellmark 2000"); }) {
    ui::OneShotTimer timer;
    bool seen = false;
    timer.onTimer = [&] {
        HWND box = FindQuestion();
        // The dialog is not visible yet: try again in 5 ms.
        if (!box) return timer.Start(5);
        seen = true;
        answer(box);
    };
    timer.Start(5);
    // Blocks until the dialog is answered. The timer and `seen` are locals of this function and
    // outlive the call, so the callback may hold them by reference.
    const int given = ask();
    return {given, seen};
}

TEST(YesNoAllDialog, ShowsTheTextAndThreeButtonsWithNoDefaultAndFocused) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    HWND owner = nullptr, focus = nullptr;
    LRESULT defaultId = 0;
    std::string caption, text, yes, no, all;
    int lineHeight = 0;
    RECT client{}, textRect{}, yesRect{}, noRect{}, allRect{};
    const Asked asked = AskAndThen([&](HWND box) {
        // AskYesNoAll was given no window, so this shows which owner it chose for itself.
        owner = GetWindow(box, GW_OWNER);
        focus = GetFocus();
        // The reply carries the default button's id in the low word and DC_HASDEFID in the high
        // word, which is why the two halves are checked separately.
        defaultId = SendMessageA(box, DM_GETDEFID, 0, 0);
        caption = TextOf(box);
        text = TextOf(GetDlgItem(box, 0xFFFF));
        yes = TextOf(GetDlgItem(box, IDYES));
        no = TextOf(GetDlgItem(box, IDNO));
        all = TextOf(GetDlgItem(box, ui::kIdAll));
        GetClientRect(box, &client);
        textRect = ClientRectOf(box, GetDlgItem(box, 0xFFFF));
        yesRect = ClientRectOf(box, GetDlgItem(box, IDYES));
        noRect = ClientRectOf(box, GetDlgItem(box, IDNO));
        allRect = ClientRectOf(box, GetDlgItem(box, ui::kIdAll));
        lineHeight = LineHeight(box);
        EXPECT_EQ(focus, GetDlgItem(box, IDNO));
        // Posted, so the dialog closes only after this callback has finished reading from it.
        PostMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
    });
    ASSERT_TRUE(asked.seen);
    EXPECT_EQ(asked.answer, IDNO);
    EXPECT_EQ(owner, sample.form.Handle());
    EXPECT_EQ(LOWORD(defaultId), IDNO);
    EXPECT_EQ(HIWORD(defaultId), DC_HASDEFID);
    EXPECT_EQ(caption, "Pellmark 2000");
    // The bare \r line breaks and the & in a&b.dll must survive in the window text. This compares
    // the stored text, not how it is drawn.
    EXPECT_EQ(text, kQuestion);
    EXPECT_EQ(yes, "&Yes");
    EXPECT_EQ(no, "&No");
    EXPECT_EQ(all, "&All");
    // Three lines of text fit, the buttons sit below it in order, all inside.
    EXPECT_GE(textRect.bottom - textRect.top, 3 * lineHeight);
    EXPECT_LE(textRect.bottom, yesRect.top);
    EXPECT_LT(yesRect.right, noRect.left);
    EXPECT_LT(noRect.right, allRect.left);
    for (const RECT& r : {textRect, yesRect, noRect, allRect}) {
        EXPECT_GE(r.left, client.left);
        EXPECT_GE(r.top, client.top);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
    }
}

// Posts to the focused control, where real key messages go, and not to the dialog itself. GetFocus
// reports the calling thread's focus, so this must run on the dialog's thread. In the WM_SYSCHAR
// calls, bit 29 of lParam says that Alt is down.
void PostToFocus(UINT message, WPARAM wParam, LPARAM lParam) { PostMessageA(GetFocus(), message, wParam, lParam); }

TEST(YesNoAllDialog, AnswersWithTheButtonPressedAndNoForEveryWayOfClosing) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    const struct {
        const char* way;
        std::function<void(HWND box)> answer;
        int expected;
    } cases[] = {
        {"click Yes", [](HWND box) { PostMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0); }, IDYES},
        {"click No", [](HWND box) { PostMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0); }, IDNO},
        {"click All", [](HWND box) { PostMessageA(GetDlgItem(box, ui::kIdAll), BM_CLICK, 0, 0); }, ui::kIdAll},
        {"Alt+Y", [](HWND) { PostToFocus(WM_SYSCHAR, 'y', 1 << 29); }, IDYES},
        {"Alt+A", [](HWND) { PostToFocus(WM_SYSCHAR, 'a', 1 << 29); }, ui::kIdAll},
        {"Alt+N with the focus on Yes",
         [](HWND box) {
             // Moves the focus off No first, so that the answer must come from the mnemonic and
             // not from the focused button.
             SetFocus(GetDlgItem(box, IDYES));
             PostToFocus(WM_SYSCHAR, 'n', 1 << 29);
         },
         IDNO},
        {"Enter", [](HWND) { PostToFocus(WM_KEYDOWN, VK_RETURN, 1); }, IDNO},
        {"Esc with the focus on All",
         [](HWND box) {
             // With the focus on All, an Esc that merely pressed the focused button would give
             // kIdAll and fail the case.
             SetFocus(GetDlgItem(box, ui::kIdAll));
             PostToFocus(WM_KEYDOWN, VK_ESCAPE, 1);
         },
         IDNO},
        {"Alt+F4 / close box", [](HWND box) { PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDNO},
        {"WM_CLOSE", [](HWND box) { PostMessageA(box, WM_CLOSE, 0, 0); }, IDNO},
    };
    for (const auto& c : cases) {
        // Each case opens a new box, so a focus moved by one case does not carry over to the next.
        const Asked asked = AskAndThen(c.answer);
        EXPECT_TRUE(asked.seen) << c.way;
        EXPECT_EQ(asked.answer, c.expected) << c.way;
    }
}

// A box with buttons of its caller's own: each caption fits its button, the
// default has the focus, and closing the box gives the close answer.
TEST(ChoiceBox, WideCaptionsFitAndClosingGivesTheCloseAnswer) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    constexpr int kKeep = IDOK, kUndo = 100;
    ui::ChoiceQuestion question;
    question.text = "Setup could not install some files:\r\nC:\\App\\a.dll";
    question.caption = "Pellmark 2000";
    question.buttons = {{kKeep, "&Keep the installation"}, {kUndo, "&Undo the installation"}};
    // Enter on the focused default and Esc both lead to kKeep, so only choosing Undo itself gives
    // kUndo.
    question.defaultId = question.closeId = kKeep;
    // Replaces AskAndThen's default question, so the same timer and search serve this box.
    const auto ask = [&] { return ui::AskChoice(question); };

    const struct {
        const char* way;
        std::function<void(HWND box)> answer;
        int expected;
    } cases[] = {
        {"Alt+U", [](HWND) { PostToFocus(WM_SYSCHAR, 'u', 1 << 29); }, kUndo},
        {"Enter", [](HWND) { PostToFocus(WM_KEYDOWN, VK_RETURN, 1); }, kKeep},
        {"Esc with the focus on Undo",
         [](HWND box) {
             // Puts the focus on the other button, so that kKeep can only come from closeId.
             SetFocus(GetDlgItem(box, kUndo));
             PostToFocus(WM_KEYDOWN, VK_ESCAPE, 1);
         },
         kKeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        HWND focus = nullptr;
        std::string undoCaption;
        int undoWidth = 0, captionWidth = 0;
        const Asked asked = AskAndThen(
            [&](HWND box) {
                // Kept only if it is the Keep button, so a null after the call means the focus was
                // elsewhere.
                focus = GetFocus() == GetDlgItem(box, kKeep) ? GetFocus() : nullptr;
                HWND undo = GetDlgItem(box, kUndo);
                undoCaption = TextOf(undo);
                RECT rect;
                GetWindowRect(undo, &rect);
                undoWidth = rect.right - rect.left;
                HDC dc = GetDC(box);
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
                SIZE size{};
                // 21 is the length of the caption without its &, which marks the mnemonic and
                // takes no width when drawn.
                GetTextExtentPoint32A(dc, "Undo the installation", 21, &size);
                SelectObject(dc, old);
                ReleaseDC(box, dc);
                captionWidth = size.cx;
                // Comes last: the measurements need the box open and the focus check needs it
                // untouched, while the answer may move the focus.
                c.answer(box);
            },
            ask);
        ASSERT_TRUE(asked.seen);
        EXPECT_NE(focus, nullptr) << "the default button has the focus";
        EXPECT_EQ(undoCaption, "&Undo the installation");
        // Strictly greater, as a button exactly as wide as its caption would leave no room for its
        // border.
        EXPECT_GT(undoWidth, captionWidth);
        EXPECT_EQ(asked.answer, c.expected);
    }
}

}  // namespace
}  // namespace pellmark::test
