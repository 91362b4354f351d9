// Texts outside ASCII on the setup program's own drawn and measured text:
// this program runs in the UTF-8 process code page, so every text below is
// UTF-8 as the wizard holds it. Each is drawn as its characters' glyphs
// (the same pixels as the UTF-16 text drawn by hand) and measured by them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win/ui/sample_form.h"

#include "win32/ui/choice_box.h"
#include "tests/win/support/folder_dialog.h"
#include "tests/win/support/scratch.h"
#include "win32/ui/timer.h"

namespace pellmark::test {
namespace {

struct LanguageCase {
    const char* language;
    const char* utf8;
    const wchar_t* wide;
};

const LanguageCase kTexts[] = {
    {"Latin", "\xC3\x87" "a Va \xC3\x9C" "n\xC3\xAF" "code", L"\x00C7" L"a Va \x00DC" L"n\x00EF" L"code"},
    {"Greek", "\xCE\xA9" "mega \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
     L"\x03A9" L"mega \x0395\x03BB\x03BB\x03AC\x03B4\x03B1"},
    {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B",
     L"\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x043C\x044B"},
    {"Central European", "\xC5\x81\xC3\xB3" "d\xC5\xBA", L"\x0141\x00F3" L"d\x017A"},
};

// The pixels of a width x height bitmap after `paint` drew on white.
std::vector<COLORREF> Pixels(int width, int height, const std::function<void(HDC)>& paint) {
    ui::WindowDc screen(nullptr);
    ui::MemoryDc dc(screen.Get());
    ui::BitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
    ui::SelectedObject selected(dc.Get(), bitmap.Get());
    RECT all{0, 0, width, height};
    FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    paint(dc.Get());
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc.Get(), x, y));
    return pixels;
}

SIZE WideExtent(HWND window, HFONT font, const wchar_t* text) {
    ui::WindowDc dc(window);
    ui::SelectedObject selected(dc.Get(), font);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc.Get(), text, -1, &bounds, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    return SIZE{bounds.right, bounds.bottom};
}

TEST(TextInAnyLanguage, ShadowLabelMeasuresAndDrawsTheGlyphsOfItsText) {
    ui::Application app;
    SampleForm sample;
    ui::ShadowLabel& label = sample.heading;
    label.SetShadowSize(0);
    label.SetColors(RGB(0, 0, 0), RGB(0, 0, 0));
    for (const LanguageCase& c : kTexts) {
        SCOPED_TRACE(c.language);
        label.SetText(c.utf8);
        EXPECT_EQ(label.Text(), c.utf8);
        const SIZE expected = WideExtent(label.Handle(), label.Font(), c.wide);
        ASSERT_EQ(label.WidthPixels(), expected.cx);
        ASSERT_EQ(label.HeightPixels(), expected.cy);
        const auto drawn = Pixels(expected.cx, expected.cy, [&](HDC dc) { label.PaintText(dc); });
        const auto reference = Pixels(expected.cx, expected.cy, [&](HDC dc) {
            ui::SelectedObject font(dc, label.Font());
            SetBkMode(dc, TRANSPARENT);
            RECT rect{0, 0, expected.cx, expected.cy};
            DrawTextW(dc, c.wide, -1, &rect, DT_NOPREFIX | DT_SINGLELINE | DT_TOP | DT_LEFT);
        });
        EXPECT_TRUE(drawn == reference) << "the label does not draw the glyphs of its text";
    }
}

BOOL CALLBACK MatchBox(HWND window, LPARAM data) {
    if (ClassOf(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

std::wstring WideTextOf(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// The question's text box is sized to the text's glyphs, so a line of
// Cyrillic takes the width its characters need, not that of its bytes.
TEST(TextInAnyLanguage, ChoiceBoxSizesItsTextByTheGlyphs) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    for (const LanguageCase& c : kTexts) {
        SCOPED_TRACE(c.language);
        ui::ChoiceQuestion question;
        question.text = c.utf8;
        question.caption = c.utf8;
        question.buttons = {{IDOK, c.utf8}};
        question.defaultId = question.closeId = IDOK;
        std::wstring text, caption, button;
        int textWidth = 0, glyphWidth = 0;
        ui::OneShotTimer timer;
        timer.onTimer = [&] {
            HWND box = nullptr;
            EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&box));
            if (!box) return timer.Start(5);
            HWND shown = GetDlgItem(box, 0xFFFF);
            text = WideTextOf(shown);
            caption = WideTextOf(box);
            button = WideTextOf(GetDlgItem(box, IDOK));
            RECT rect;
            GetWindowRect(shown, &rect);
            textWidth = rect.right - rect.left;
            HDC dc = GetDC(box);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
            RECT bounds{0, 0, 10000, 0};
            DrawTextW(dc, c.wide, -1, &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            glyphWidth = bounds.right;
            SelectObject(dc, old);
            ReleaseDC(box, dc);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        };
        timer.Start(5);
        EXPECT_EQ(ui::AskChoice(question), IDOK);
        EXPECT_EQ(text, c.wide);
        EXPECT_EQ(caption, c.wide);
        EXPECT_EQ(button, c.wide);
        EXPECT_EQ(textWidth, glyphWidth);
    }
}

BOOL CALLBACK FindChildWithText(HWND window, LPARAM data) {
    auto* wanted = reinterpret_cast<std::pair<const wchar_t*, bool>*>(data);
    if (WideTextOf(window) != wanted->first) return TRUE;
    wanted->second = true;
    return FALSE;
}

// A folder whose name takes more bytes in UTF-8 than MAX_PATH while its
// characters stay well below: the folder dialog starts there, shows its
// title, and the choice comes back whole.
TEST(TextInAnyLanguage, FolderDialogTakesAndGivesFoldersAndTitlesInAnyLanguage) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    ScratchDir scratch;
    std::string name;
    for (int i = 0; i < 120; ++i) name += "\xD0\x96";
    const std::string folder = scratch / name;
    ASSERT_GT(folder.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    const LanguageCase& title = kTexts[2];
    sample.folder.SetDialogTitle(title.utf8);
    sample.folder.SetText(folder + "\\");
    bool titleShown = false;
    int looks = 0;
    ui::OneShotTimer answer;
    answer.onTimer = [&] {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&box));
        if (!box) return answer.Start(5);
        // OK once the dialog has gone down to the start folder (its tree
        // selects it a moment after the dialog shows), or after two seconds.
        if (test::SelectedFolderName(box) != std::wstring(120, L'\x0416') && ++looks < 200) return answer.Start(10);
        std::pair<const wchar_t*, bool> wanted{title.wide, false};
        EnumChildWindows(box, FindChildWithText, reinterpret_cast<LPARAM>(&wanted));
        titleShown = wanted.second;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    answer.Start(20);
    EXPECT_TRUE(sample.folder.Browse());
    EXPECT_EQ(sample.folder.Text(), folder);
    EXPECT_TRUE(titleShown);
}

}  // namespace
}  // namespace pellmark::test
