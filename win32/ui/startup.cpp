#include "win32/ui/startup.h"

#include <string>

namespace pellmark::ui {

bool RestrictDllSearchToSystem32() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return false;
    // Not in every SDK's headers for our target version; resolve it by name.
    using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault =
        reinterpret_cast<SetDirectoriesFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    SetDllDirectoryA("");  // the current folder out of the classic search order
    return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemLibrary(const char* fileName) {
    if (HMODULE module = LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
    // Loaders without the flag answer ERROR_INVALID_PARAMETER: name the file in System32 instead.
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = std::string(system, length) + "\\" + fileName;
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace pellmark::ui
