// The application's loops: pending messages, the quit flag, modal forms,
// close requests that are deferred, the end of the session, the one-shot
// timer, message and input boxes.
#include <gtest/gtest.h>

#include "tests/win/ui/sample_form.h"
#include "win32/ui/dialogs.h"
#include "win32/ui/timer.h"

namespace pellmark::test {
namespace {

struct WindowSearch {
    const char* className;
    HWND found;
};

// Returning TRUE goes on with the next window, FALSE ends the enumeration at the first match.
// Hidden windows are passed over because a closed form is only hidden and would still be found by
// its class.
BOOL CALLBACK MatchVisibleOfClass(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (ClassOf(window) != search->className || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// A shown top-level window of this thread of the class, or nullptr.
HWND FindOwnWindow(const char* className) {
    WindowSearch search{className, nullptr};
    // The enumeration is over when the call returns, so the callback can write into this local.
    EnumThreadWindows(GetCurrentThreadId(), MatchVisibleOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(ApplicationLoop, ProcessMessagesDispatchesWhatIsPendingAndStopsAtQuit) {
    ui::Application app;
    SampleForm sample;
    // Posted, not sent: both clicks wait in the queue, and a single ProcessMessages has to deliver
    // them.
    PostMessageA(sample.next.Handle(), BM_CLICK, 0, 0);
    PostMessageA(sample.back.Handle(), BM_CLICK, 0, 0);
    app.ProcessMessages();
    EXPECT_EQ(sample.nextClicks, 1);
    EXPECT_EQ(sample.backClicks, 1);
    EXPECT_FALSE(app.Terminated());

    PostQuitMessage(3);
    app.ProcessMessages();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(app.ExitCode(), 3);
}

TEST(ApplicationLoop, RunEndsWhenTheMainFormCloses) {
    ui::Application app;
    SampleForm sample;
    ui::OneShotTimer timer;
    // The timer fires inside Run's own loop, the only place from which this thread can still ask
    // the form to close.
    timer.onTimer = [&] { PostMessageA(sample.form.Handle(), WM_CLOSE, 0, 0); };
    timer.Start(5);
    EXPECT_EQ(app.Run(sample.form), 0);
    EXPECT_TRUE(sample.form.Closed());
    EXPECT_FALSE(IsWindowVisible(sample.form.Handle()));
    EXPECT_TRUE(IsWindow(sample.form.Handle()));  // hidden, not destroyed: its owner destroys it
    MSG leftover;
    // The queue belongs to the thread, not to the Application, so a WM_QUIT left in it would end
    // the loop of a later test.
    while (PeekMessageA(&leftover, nullptr, 0, 0, PM_REMOVE)) {}  // the quit message of this run
}

TEST(ApplicationLoop, CloseRequestIsDeferredWhileTheHookRefusesAndEndOfSessionAsked) {
    ui::Application app;
    SampleForm sample;
    // Both hooks read this one flag, so a single change turns refusal into consent for closing and
    // for the end of the session.
    bool busy = true;
    sample.form.onCloseQuery = [&] { return !busy; };
    sample.form.onQueryEndSession = [&] { return !busy; };
    sample.form.Show();

    SendMessageA(sample.form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(sample.form.Closed());
    EXPECT_TRUE(sample.form.CloseRequested());
    EXPECT_TRUE(IsWindowVisible(sample.form.Handle()));
    EXPECT_EQ(SendMessageA(sample.form.Handle(), WM_QUERYENDSESSION, 0, 0), FALSE);

    busy = false;  // the work stopped: it honours the request
    EXPECT_EQ(SendMessageA(sample.form.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    // The refused request was only remembered; it takes this second Close to carry it out, and
    // that clears CloseRequested.
    sample.form.Close();
    EXPECT_TRUE(sample.form.Closed());
    EXPECT_FALSE(sample.form.CloseRequested());
}

struct PixelLook {
    POINT point;
    // Starts as a value that no real colour has, so a look that never happened cannot pass for a
    // match.
    COLORREF colour = CLR_INVALID;
};

// Runs on a thread of its own because GDI batches drawing per thread: reading the pixel on the
// drawing thread would flush its batch first and hide that the change had not reached the screen.
DWORD WINAPI LookAtPixel(void* data) {
    auto* look = static_cast<PixelLook*>(data);
    HDC screen = GetDC(nullptr);
    look->colour = GetPixel(screen, look->point.x, look->point.y);
    ReleaseDC(nullptr, screen);
    return 0;
}

// The screen's colour at a point, as another thread (or process) copies it.
COLORREF ScreenPixelSeenElsewhere(POINT point) {
    PixelLook look{point};
    HANDLE thread = CreateThread(nullptr, 0, LookAtPixel, &look, 0, nullptr);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    return look.colour;
}

TEST(ApplicationLoop, PaintNowShowsTheChangeBeforeAnyMessageIsRead) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    // Uses up the first paint, so nothing still pending can account for the red later.
    app.ProcessMessages();  // painted and idle
    POINT spot{ui::Scale(400), ui::Scale(150)};  // on the second page, clear of its controls
    // The screen's DC counts from the screen's corner, so the point is turned from page into
    // screen coordinates.
    MapWindowPoints(sample.second.Handle(), HWND_DESKTOP, &spot, 1);
    const COLORREF red = RGB(255, 0, 0);
    sample.second.SetColor(red);
    sample.notebook.SetPageIndex(1);
    // No message is read between the page change and the look at the screen, so only this call can
    // have painted the red.
    sample.form.PaintNow();
    EXPECT_EQ(ScreenPixelSeenElsewhere(spot), red);
}

TEST(ApplicationLoop, FullScreenFormCoversTheScreenAndFollowsADisplayChange) {
    ui::Application app;
    ui::FormOptions options;
    options.fullScreen = true;
    ui::Form screen("TDisplayScreen", "Pellmark 2000", options);
    int resized = 0;
    screen.onResize = [&] { ++resized; };
    screen.Show();
    EXPECT_EQ(screen.ClientWidthPixels(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen.ClientHeightPixels(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(GetWindowLongA(screen.Handle(), GWL_STYLE) & WS_CAPTION);
    // Showing the form may have resized it already; from here only the display change counts.
    resized = 0;
    // The message carries the colour depth in wParam and the new width and height in lParam. The
    // display itself stays as it is, so the 800 x 600 expected below is the size the message
    // names.
    SendMessageA(screen.Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
    EXPECT_EQ(screen.ClientWidthPixels(), 800);
    EXPECT_EQ(screen.ClientHeightPixels(), 600);
    EXPECT_GE(resized, 1);
}

TEST(ApplicationLoop, ModalFormReturnsItsResultAndDisablesTheOthersMeanwhile) {
    ui::Application app;
    SampleForm owner;
    owner.form.Show();
    ui::FormOptions options;
    options.clientWidth = 339;
    options.clientHeight = 71;
    options.systemMenu = false;
    options.owner = owner.form.Handle();
    ui::Form box("TUNZIP", "PLM2000 - Setup", options);
    bool ownerDisabled = false;
    ui::OneShotTimer timer;
    // ShowModal blocks until the box ends, so what holds meanwhile can only be checked from a
    // callback that its loop dispatches.
    timer.onTimer = [&] {
        ownerDisabled = !IsWindowEnabled(owner.form.Handle());
        EXPECT_EQ(FindOwnWindow("TUNZIP"), box.Handle());
        box.EndModal(ui::ModalResult::Ok);
    };
    timer.Start(5);
    EXPECT_EQ(box.ShowModal(), ui::ModalResult::Ok);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.form.Handle()));
    EXPECT_FALSE(IsWindowVisible(box.Handle()));

    // Closing a modal form (Alt+F4, the close box) ends its loop with Cancel.
    timer.onTimer = [&] { PostMessageA(box.Handle(), WM_CLOSE, 0, 0); };
    // The first round only hid the box, so the same form can be shown modally again.
    timer.Start(5);
    EXPECT_EQ(box.ShowModal(), ui::ModalResult::Cancel);
}

TEST(ApplicationLoop, OneShotTimerFiresOnceAndNotAfterStop) {
    ui::Application app;
    ui::OneShotTimer timer;
    int fired = 0;
    timer.onTimer = [&] { ++fired; };
    timer.Start(5);
    EXPECT_TRUE(timer.Running());
    ASSERT_TRUE(PumpUntil(app, [&] { return fired == 1; }));
    EXPECT_FALSE(timer.Running());
    // A condition that never holds keeps the messages flowing up to the limit, here ten times the
    // timer's own value, so a second firing would show in the count.
    PumpUntil(app, [] { return false; }, 50);
    EXPECT_EQ(fired, 1);

    timer.Start(5);
    // No message is read between Start and Stop, so the timer has had no chance to fire.
    timer.Stop();
    PumpUntil(app, [] { return false; }, 50);
    EXPECT_EQ(fired, 1);
}

TEST(Dialogs, MessageBoxIsTheSystemsAndAnswersWithTheButtonId) {
    ui::Application app;
    app.SetTitle("Pellmark 2000");
    SampleForm sample;
    sample.form.Show();
    std::string text, caption;
    ui::OneShotTimer answer;
    // MessageDialog blocks in the system's own loop, which also dispatches this timer. Being
    // one-shot, the timer must be started again for each further look until the box is up.
    answer.onTimer = [&] {
        HWND box = FindOwnWindow("#32770");
        if (!box) return answer.Start(5);  // not up yet
        char buffer[256];
        // Text and caption are copied before the answer is posted, as the box is gone once it has
        // handled that.
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
        text = buffer;
        GetWindowTextA(box, buffer, sizeof buffer);
        caption = buffer;
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
    answer.Start(5);
    EXPECT_EQ(ui::MessageDialog("Unable to locate disk.002", "Pellmark 2000", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(text, "Unable to locate disk.002");
    EXPECT_EQ(caption, "Pellmark 2000");
}

TEST(Dialogs, InputBoxGivesTheTypedTextOnOkAndNothingOnCancel) {
    ui::Application app;
    ui::OneShotTimer answer;
    auto answerWith = [&](UINT buttonId, const char* text) {
        // The callback runs after answerWith has returned, so the button and the text are captured
        // by value; only the timer, which outlives the call, is taken by reference.
        answer.onTimer = [&answer, buttonId, text] {
            HWND box = FindOwnWindow("TInputBox");
            if (!box) return answer.Start(5);
            HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
            SetWindowTextA(edit, text);
            // The buttons by caption, as a driver finds them.
            HWND button = FindWindowExA(box, nullptr, "Button", buttonId == IDOK ? "OK" : "Cancel");
            PostMessageA(button, BM_CLICK, 0, 0);
        };
        // Has to be started before InputBox is called, which returns only when the box is
        // answered.
        answer.Start(5);
    };
    answerWith(IDOK, "D:\\Apps\\");
    EXPECT_EQ(ui::InputBox("Folder", "Where to?", "C:\\"), std::optional<std::string>("D:\\Apps\\"));
    // Text is typed here as well, so the empty result shows that Cancel discards it.
    answerWith(IDCANCEL, "ignored");
    EXPECT_EQ(ui::InputBox("Folder", "Where to?", "C:\\"), std::nullopt);
}

TEST(Dialogs, FolderBrowserStartsAtTheTypedFolderAndPutsTheChoiceInTheEdit) {
    ui::Application app;
    SampleForm sample;
    sample.form.Show();
    EXPECT_EQ(sample.folder.BrowseButton().Hint(), "Browse for Directory");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // The trailing "\" tells the two texts apart: "C:\Windows\" goes in and "C:\Windows" is
    // expected back, so an edit the dialog never wrote to would fail the check.
    sample.folder.SetText(std::string(windows) + "\\");
    ui::OneShotTimer answer;
    answer.onTimer = [&] {
        HWND box = FindOwnWindow("#32770");
        if (!box) return answer.Start(5);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    answer.Start(20);
    // Returns only after the dialog has closed, so the edit can be checked straight away.
    sample.folder.BrowseButton().Click();
    EXPECT_EQ(sample.folder.Text(), std::string(windows));
}

}  // namespace
}  // namespace pellmark::test
