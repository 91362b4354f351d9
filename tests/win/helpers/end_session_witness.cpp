// Test helper: a hidden top-level window that records the end-of-session
// messages it receives, one line each, in the file named by its argument:
// "ready" once the window exists, then "queryendsession" and "endsession".
// It exits after WM_ENDSESSION, or after a minute if none comes.
#include <windows.h>

#include <cstdio>

namespace {

const char* g_recordFile = nullptr;
constexpr UINT_PTR kGiveUpTimer = 1;

void Record(const char* line) {
    if (FILE* f = std::fopen(g_recordFile, "ab")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

LRESULT CALLBACK WitnessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            Record("queryendsession");
            return TRUE;
        case WM_ENDSESSION:
            Record("endsession");
            PostQuitMessage(0);
            return 0;
        case WM_TIMER:
            PostQuitMessage(1);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_recordFile = argv[1];
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WitnessProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PellmarkEndSessionWitness";
    if (!RegisterClassA(&windowClass)) return 3;
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "end session witness", WS_OVERLAPPEDWINDOW, 0, 0,
                                  100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 4;
    SetTimer(window, kGiveUpTimer, 60000, nullptr);
    Record("ready");
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return static_cast<int>(msg.wParam);
}
