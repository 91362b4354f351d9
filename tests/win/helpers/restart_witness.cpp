// Test helper: a hidden top-level window that writes one line into the file
// named on its command line for each end-session message it receives
// ("queryendsession", "endsession"), after a first line "ready" once the
// window exists. A "restart" under Wine reaches other programs' windows as
// these messages, so the file shows that setup asked for one.
#include <windows.h>

namespace {

char g_log[MAX_PATH] = {};

void AppendLine(const char* text) {
    HANDLE file = CreateFileA(g_log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK WitnessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        AppendLine("queryendsession");
        return TRUE;
    case WM_ENDSESSION:
        AppendLine("endsession");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    // The command line is the log's path, optionally in quotes.
    const char* start = commandLine;
    if (*start == '"') ++start;
    lstrcpynA(g_log, start, MAX_PATH);
    const int length = lstrlenA(g_log);
    if (length > 0 && g_log[length - 1] == '"') g_log[length - 1] = '\0';
    if (!g_log[0]) return 1;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WitnessProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "PellmarkRestartWitness";
    if (!RegisterClassA(&windowClass)) return 1;
    if (!CreateWindowExA(0, windowClass.lpszClassName, "restart witness", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                         nullptr, instance, nullptr))
        return 1;
    AppendLine("ready");
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
