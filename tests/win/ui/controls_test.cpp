// What another process sees of our windows: classes, texts and styles, the
// notebook's one visible page, and the controls' own state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "tests/win/ui/sample_form.h"

#include <commctrl.h>
#include <shellapi.h>

namespace pellmark::test {
namespace {

struct Child {
    HWND window;
    std::string className;
    std::string text;
};

// EnumChildWindows calls this once per window and passes the address of the caller's vector
// through data. Returning TRUE keeps the enumeration going. Texts longer than 255 characters are
// cut to fit the buffer.
BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    reinterpret_cast<std::vector<Child>*>(data)->push_back({window, ClassOf(window), text});
    return TRUE;
}

// The enumeration also goes into children of children, so controls that sit on a page are in the
// list as well as the pages. It is filled by the time EnumChildWindows returns.
std::vector<Child> ChildrenOf(HWND window) {
    std::vector<Child> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// Each test gets a fresh form, so changes to it do not carry over. app must stay declared before
// sample: members are constructed in that order and destroyed in reverse, so the application
// object outlives the form.
class Controls : public ::testing::Test {
protected:
    ui::Application app;
    SampleForm sample;
};

TEST_F(Controls, FormIsFoundByClassAndCaption) {
    // FindWindowA looks at top-level windows only and needs both class and caption to match, just
    // as a driver in another process would search.
    EXPECT_EQ(FindWindowA("TSampleScreen", "Pellmark 2000"), sample.form.Handle());
    EXPECT_EQ(sample.form.ClientWidthPixels(), ui::Scale(441));
    EXPECT_EQ(sample.form.ClientHeightPixels(), ui::Scale(273));
}

// Run with Wine's LogPixels at 144 and PELLMARK_EXPECT_DPI=144 to check the
// scaling at a DPI other than 96.
TEST_F(Controls, DesignPixelsAndFontsFollowTheSystemDpi) {
    const int dpi = ui::SystemDpi();
    // Without the variable, the checks below only show that the sizes agree with whatever DPI the
    // system reports.
    if (const char* expected = std::getenv("PELLMARK_EXPECT_DPI")) {
        EXPECT_EQ(dpi, std::atoi(expected));
    }
    // MulDiv rounds to the nearest whole number: at 144 DPI the width 441 gives 661.5 and so 662,
    // and the height 25 gives 37.5 and so 38. Plain integer division would be one pixel short.
    EXPECT_EQ(sample.wizard.WidthPixels(), MulDiv(441, dpi, 96));
    EXPECT_EQ(sample.next.HeightPixels(), MulDiv(25, dpi, 96));
    LOGFONTA font{};
    GetObjectA(sample.next.Font(), sizeof font, &font);
    // A negative lfHeight asks for the height of the characters rather than of the whole line
    // cell. At 144 DPI, 11 becomes -17.
    EXPECT_EQ(font.lfHeight, -MulDiv(11, dpi, 96));
    // The caption fits its button at any DPI.
    ui::WindowDc dc(sample.next.Handle());
    // Text is measured in the font selected into the device context, so the button's font has to
    // be selected first. Declared after dc, this object is destroyed before it.
    ui::SelectedObject selected(dc.Get(), sample.next.Font());
    SIZE text{};
    // Measured without the "&" of the real caption, which is drawn as an underline and takes no
    // width; 7 is the number of characters.
    GetTextExtentPoint32A(dc.Get(), "Next >>", 7, &text);
    EXPECT_LT(text.cx, sample.next.WidthPixels());
    EXPECT_LT(text.cy, sample.next.HeightPixels());
}

TEST_F(Controls, EveryControlHasItsClassAndCaption) {
    struct Expected {
        HWND window;
        const char* className;
        const char* text;
    };
    // These are the raw window texts, so the "&" of a shortcut letter and the trailing blank of
    // "Return to Windows " belong to the comparison.
    const Expected expected[] = {
        {sample.first.Handle(), "TPage", "page1"},
        {sample.second.Handle(), "TPage", "Page2"},
        {sample.label.Handle(), "Static", "Pick what to install."},
        {sample.heading.Handle(), "TShadowLabel", "Heading"},
        {sample.check.Handle(), "Button", "Add Folder to &Desktop"},
        {sample.radioA.Handle(), "Button", "Launch Program"},
        {sample.radioB.Handle(), "Button", "Return to Windows "},
        {sample.folder.Handle(), "Edit", "C:\\Program Files\\"},
        {sample.folder.BrowseButton().Handle(), "Button", "..."},
        {sample.memo.Handle(), "Edit", "line one\r\n\r\nline three"},
        {sample.list.Handle(), "SysListView32", ""},
        {sample.progress.Handle(), "msctls_progress32", ""},
        {sample.cancel.Handle(), "Button", "&Cancel"},
        {sample.back.Handle(), "Button", "<< &Back"},
        {sample.next.Handle(), "Button", "&Next >>"},
    };
    // Keyed by handle, because classes repeat and two of the controls have no text to tell them
    // apart.
    std::map<HWND, Child> found;
    for (const Child& child : ChildrenOf(sample.form.Handle())) found[child.window] = child;
    for (const auto& e : expected) {
        // An ASSERT, because operator[] below would quietly insert an empty Child for a handle
        // that was not found.
        ASSERT_TRUE(found.count(e.window)) << e.text << " is not a descendant of the form";
        EXPECT_EQ(found[e.window].className, e.className) << e.text;
        EXPECT_EQ(found[e.window].text, e.text) << e.className;
    }
}

TEST_F(Controls, StylesThatDriversAndReadersRelyOn) {
    const LONG memo = GetWindowLongA(sample.memo.Handle(), GWL_STYLE);
    EXPECT_TRUE((memo & ES_MULTILINE) && (memo & ES_READONLY));
    EXPECT_FALSE(GetWindowLongA(sample.folder.Handle(), GWL_STYLE) & ES_READONLY);
    const auto listExtended = SendMessageA(sample.list.Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_TRUE(listExtended & LVS_EX_CHECKBOXES);
    EXPECT_EQ(GetWindowLongA(sample.list.Handle(), GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    // Button types are numbers in a shared field, not single bits: BS_AUTOCHECKBOX is 3 and
    // contains the bit of BS_DEFPUSHBUTTON, which is 1. The field is therefore masked out and
    // compared as a whole.
    EXPECT_EQ(GetWindowLongA(sample.next.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(sample.check.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(GetWindowLongA(sample.radioB.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    // Control ids are distinct, so GetDlgCtrlID tells the controls apart.
    EXPECT_NE(GetDlgCtrlID(sample.next.Handle()), GetDlgCtrlID(sample.back.Handle()));
    // Ids from 100 up stay clear of the standard dialog ids such as IDOK (1) and IDCANCEL (2).
    EXPECT_GE(GetDlgCtrlID(sample.next.Handle()), 100);
}

TEST_F(Controls, NotebookShowsOnlyTheCurrentPageAndReportsChanges) {
    int changes = 0;
    sample.notebook.onPageChanged = [&] { ++changes; };
    // IsWindowVisible is true only if all parents are visible too, so with the form hidden no page
    // would count as shown.
    sample.form.Show();
    auto visiblePages = [&] {
        std::vector<std::string> names;
        for (const Child& child : ChildrenOf(sample.form.Handle()))
            if (child.className == "TPage" && IsWindowVisible(child.window)) names.push_back(child.text);
        return names;
    };
    EXPECT_EQ(visiblePages(), std::vector<std::string>{"page1"});
    sample.notebook.SetPageIndex(1);
    EXPECT_EQ(visiblePages(), std::vector<std::string>{"Page2"});
    EXPECT_EQ(sample.notebook.PageIndex(), 1);
    EXPECT_EQ(changes, 1);
    sample.notebook.SetPageIndex(1);  // the page already shown: no change
    sample.notebook.SetPageIndex(7);  // no such page: ignored
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(visiblePages(), std::vector<std::string>{"Page2"});
    // Pages fill the notebook.
    RECT page, notebook;
    GetClientRect(sample.second.Handle(), &page);
    GetClientRect(sample.notebook.Handle(), &notebook);
    // Client rectangles start at 0,0, so this compares the sizes and says nothing about the
    // position.
    EXPECT_TRUE(EqualRect(&page, &notebook));
}

TEST_F(Controls, ListRowsKeepTheirTextsAndCheckStates) {
    ASSERT_EQ(sample.list.RowCount(), 3);
    EXPECT_EQ(sample.list.CellText(1, 0), "Demo");
    EXPECT_EQ(sample.list.CellText(2, 1), "Quick Launch");
    EXPECT_TRUE(sample.list.RowChecked(0));
    EXPECT_FALSE(sample.list.RowChecked(1));
    EXPECT_TRUE(sample.list.RowChecked(2));

    std::vector<std::pair<int, bool>> changes;
    // Set after the sample form has filled the list, so only the change made below is recorded.
    sample.list.onCheckChanged = [&](int row, bool checked) { changes.push_back({row, checked}); };
    sample.list.SetRowChecked(1, true);
    EXPECT_TRUE(sample.list.RowChecked(1));
    // A change made from code must be reported exactly once, with the row and its new state.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}}));
    sample.list.Clear();
    EXPECT_EQ(sample.list.RowCount(), 0);
}

TEST_F(Controls, ListSharesTheSystemSmallIconList) {
    ASSERT_TRUE(sample.list.UseSystemSmallIcons("C:\\"));
    const auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(sample.list.Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    SHFILEINFOA info{};
    // With SHGFI_SYSICONINDEX the return value is the handle of the system's image list, not a
    // plain success flag.
    const auto system =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    EXPECT_EQ(list, system);
    // Without this style the list view would destroy its image list along with itself, and this
    // one belongs to the system.
    EXPECT_TRUE(GetWindowLongA(sample.list.Handle(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
}

TEST_F(Controls, RadioButtonsOfAGroupExcludeEachOther) {
    sample.form.Show();  // Click acts on shown buttons only, as a user's click
    // A is checked first so that the click on B has a button to clear.
    sample.radioA.SetChecked(true);
    sample.radioB.Click();
    EXPECT_TRUE(sample.radioB.Checked());
    EXPECT_FALSE(sample.radioA.Checked());
    // Windows clears the rest of a group by itself on a click, but not on a bare BM_SETCHECK, so
    // checking from code is tested separately.
    sample.radioA.SetChecked(true);
    EXPECT_FALSE(sample.radioB.Checked());
    EXPECT_FALSE(sample.check.Checked());  // not of the group
}

TEST_F(Controls, MemoAndProgressKeepTheirContentInBounds) {
    sample.memo.Clear();
    // An empty first line must count as a line, although the memo's text may still be empty after
    // it.
    sample.memo.AddLine("");
    sample.memo.AddLine("Folders:");
    EXPECT_EQ(sample.memo.Lines(), (std::vector<std::string>{"", "Folders:"}));

    sample.progress.SetRange(0, 2);
    sample.progress.StepBy(1);
    // 1 + 5 would be 6, which is held at the upper end, 2; the -3 below is held at 0 in the same
    // way.
    sample.progress.StepBy(5);  // past the end: stays full
    EXPECT_EQ(sample.progress.Position(), 2);
    // Asks the Windows control itself, so the object's own position and the bar on screen cannot
    // drift apart unnoticed.
    EXPECT_EQ(SendMessageA(sample.progress.Handle(), PBM_GETPOS, 0, 0), 2);
    sample.progress.SetPosition(-3);
    EXPECT_EQ(sample.progress.Position(), 0);
}

TEST_F(Controls, ShadowLabelFitsItsTextAndDrawsTheShadowBelowRight) {
    const int shortWidth = sample.heading.WidthPixels();
    sample.heading.SetText("A much longer heading");
    EXPECT_GT(sample.heading.WidthPixels(), shortWidth);
    EXPECT_EQ(sample.heading.Text(), "A much longer heading");

    // Drawn over white in red with a blue shadow: right and down of every
    // text pixel lies text or shadow, never the white below (edges may be
    // smoothed, so colours are compared loosely).
    sample.heading.SetText("I");
    sample.heading.SetColors(RGB(255, 0, 0), RGB(0, 0, 255));
    const int width = sample.heading.WidthPixels(), height = sample.heading.HeightPixels();
    ui::WindowDc screen(nullptr);
    ui::MemoryDc dc(screen.Get());
    // Made compatible with the screen, not with the memory context: a new memory context holds a
    // monochrome bitmap, and a bitmap made from it would have no colours to test.
    ui::BitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
    ui::SelectedObject selected(dc.Get(), bitmap.Get());
    RECT all{0, 0, width, height};
    FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    sample.heading.PaintText(dc.Get());
    // The limits leave out blended edge pixels, so only clearly red or blue ones are counted.
    auto reddish = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; };
    auto bluish = [](COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60; };
    int red = 0, blue = 0, coveredBelowRight = 0;
    // Both loops stop one short of the edge so that x + 1 and y + 1 stay inside the bitmap.
    // Outside it GetPixel returns CLR_INVALID, which is not white and would count as covered.
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x) {
            const COLORREF pixel = GetPixel(dc.Get(), x, y);
            blue += bluish(pixel);
            if (!reddish(pixel)) continue;
            ++red;
            coveredBelowRight += GetPixel(dc.Get(), x + 1, y + 1) != RGB(255, 255, 255);
        }
    // Without red pixels the last check would compare 0 with 0 and pass on an empty picture.
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(coveredBelowRight, red);
}

}  // namespace
}  // namespace pellmark::test
