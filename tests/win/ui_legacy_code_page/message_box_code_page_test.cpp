// This program has no UTF-8 manifest: it runs in the system's code page
// (1252), as the setup program does on Windows older than 10 version 1903.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "win32/os/code_pages_win32.h"
#include "win32/ui/dialogs.h"

namespace pellmark {
namespace {

struct Seen {
    std::wstring text, caption;
};

// EnumWindows walks the top-level windows of the whole desktop, so the process id is compared as
// well as the dialog class. FALSE ends the walk at the first match; without one the caller's
// handle stays null.
BOOL CALLBACK MatchBox(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (process != GetCurrentProcessId() || std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// Shows the box and reads it from another thread, as a person sees it.
Seen ShowAndRead(const std::string& text, const std::string& caption, ui::MessageCoding coding) {
    Seen seen;
    // The reader has to be running before MessageDialog is called, because that call blocks this
    // thread until the box closes. It looks every 5 ms, up to 2000 times, and leaves both strings
    // empty if no box turns up.
    std::thread reader([&] {
        for (int tries = 0; tries < 2000; ++tries) {
            HWND box = nullptr;
            EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&box));
            if (box) {
                wchar_t buffer[512] = L"";
                // 0xFFFF is the id a message box gives its text control.
                GetDlgItemTextW(box, 0xFFFF, buffer, 512);
                seen.text = buffer;
                GetWindowTextW(box, buffer, 512);
                seen.caption = buffer;
                // The press comes after both texts are copied, since it closes the box and lets
                // MessageDialog return.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(5);
        }
    });
    ui::MessageDialog(text, caption, MB_OK, coding);
    // Joining first makes sure the reader has finished writing seen before it is returned.
    reader.join();
    return seen;
}

TEST(MessageBoxCodePage, TextsOfTheSystemCodePageAndUtf8NamesShowAsWritten) {
    ASSERT_EQ(win32::CurrentCodePages().process, 1252);
    const struct {
        const char* what;
        std::string text;
        ui::MessageCoding coding;
        std::wstring shown;
    } cases[] = {
        {"a text in the process code page", "Dossier \xC9t\xE9", ui::MessageCoding::ProcessCodePage,
         L"Dossier \x00C9t\x00E9"},
        {"a UTF-8 message naming a folder cp1252 lacks",
         "The folder \"C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B\" cannot be used",
         ui::MessageCoding::Utf8,
         L"The folder \"C:\\\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x043C\x044B\" cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The caption is in code page 1252 in both cases, where \xC9 and \xE9 are the accented
        // letters; only the text follows c.coding.
        const Seen seen = ShowAndRead(c.text, "Setup \xC9t\xE9", c.coding);
        EXPECT_EQ(seen.text, c.shown);
        EXPECT_EQ(seen.caption, L"Setup \x00C9t\x00E9");
    }
}

}  // namespace
}  // namespace pellmark
