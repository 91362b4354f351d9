// Test helper started by setup.exe (a follow-up program or the launched
// program): appends one line "<own exe name>|<current folder>|<own exe's
// folder>" to the file named by PELLMARK_WITNESS_LOG, then exits. Copied
// into a payload under several names, its lines tell which ran, where
// from and in what order. A GUI-subsystem program without the C++ library,
// so no console appears and the copies in a payload stay small.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char log[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("PELLMARK_WITNESS_LOG", log, MAX_PATH)) return 1;
    char exe[MAX_PATH] = {}, current[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, current);
    char* name = exe;
    for (char* c = exe; *c; ++c) {
        if (*c == '\\') name = c + 1;
    }
    char line[3 * MAX_PATH + 8] = {};
    lstrcpyA(line, name);
    lstrcatA(line, "|");
    lstrcatA(line, current);
    lstrcatA(line, "|");
    if (name > exe) name[-1] = '\0';  // exe now holds the folder
    lstrcatA(line, exe);
    lstrcatA(line, "\r\n");
    const DWORD length = static_cast<DWORD>(lstrlenA(line));
    // Another witness may still hold the file: retry for a while.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            const BOOL ok = WriteFile(file, line, length, &written, nullptr);
            CloseHandle(file);
            return ok && written == length ? 0 : 1;
        }
        Sleep(10);
    }
    return 1;
}
