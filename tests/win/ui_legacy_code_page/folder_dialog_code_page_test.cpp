// The folder dialog in a process of code page 1252 (no UTF-8 manifest, as on
// older Windows): a folder whose name that code page cannot hold is refused
// with a message naming it as written, and the folder field keeps its text.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/win/support/folder_dialog.h"
#include "tests/win/support/scratch.h"
#include "win32/ui/application.h"
#include "win32/ui/folder_edit.h"
#include "win32/ui/form.h"
#include "win32/ui/timer.h"

namespace pellmark {
namespace {

BOOL CALLBACK MatchBox(HWND window, LPARAM data) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

HWND ShownBox() {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&box));
    return box;
}

TEST(FolderDialogCodePage, AFolderTheCodePageCannotHoldIsRefusedNamingIt) {
    ASSERT_EQ(GetACP(), 1252u);
    ui::Application app;
    ui::FormOptions options;
    options.clientWidth = 300;
    options.clientHeight = 80;
    ui::Form form("TLegacyForm", "Pellmark 2000", options);
    ui::FolderEdit folder(form, "C:\\", 8, 8, 280, 21);
    form.Show();
    test::ScratchDir scratch;
    std::wstring wideFolder(scratch.Path().begin(), scratch.Path().end());  // ASCII below %TEMP%
    wideFolder += L"\\\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x043C\x044B";
    ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr)) << GetLastError();

    const std::wstring name = wideFolder.substr(wideFolder.rfind(L'\\') + 1);
    bool chosen = false, confirmed = false;
    int looks = 0;
    std::wstring message;
    ui::OneShotTimer answer;
    answer.onTimer = [&] {
        HWND box = ShownBox();
        if (!box) return answer.Start(5);
        if (!chosen) {  // the folder dialog: choose the folder
            chosen = true;
            SendMessageW(box, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wideFolder.c_str()));
            return answer.Start(5);
        }
        if (!confirmed) {  // OK once its tree has selected it (or after two seconds)
            if (test::SelectedFolderName(box) != name && ++looks < 200) return answer.Start(10);
            confirmed = true;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return answer.Start(5);
        }
        if (!GetDlgItem(box, 0xFFFF)) return answer.Start(5);  // still the folder dialog
        wchar_t text[512] = L"";
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        message = text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    answer.Start(20);
    EXPECT_FALSE(folder.Browse());
    EXPECT_EQ(folder.Text(), "C:\\");
    EXPECT_EQ(message, L"The folder \"" + wideFolder + L"\" holds the character \"\x041F\", which code page 1252 "
                       L"of this system cannot hold");
}

}  // namespace
}  // namespace pellmark
