#include "win32/install/pending_renames_win32.h"

#include <windows.h>

#include <vector>

#include "engine/install/pending_renames.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

constexpr const wchar_t* kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* kPendingRenames = L"PendingFileRenameOperations";

// The list holds other programs' names too: it is read and written in
// UTF-16 and handled as UTF-8 in between, which keeps every name as it is.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

std::wstring Wide(const std::string& text, UINT codePage) {
    if (text.empty()) return L"";
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// The value's strings as its NULs cut them; nullopt with rc set when it
// cannot be read (ERROR_FILE_NOT_FOUND: there is no list).
std::optional<std::vector<std::string>> ReadList(HKEY key, LONG& rc) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        rc = RegQueryValueExW(key, kPendingRenames, nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return std::nullopt;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        rc = RegQueryValueExW(key, kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) return std::nullopt;
        if (type != REG_MULTI_SZ) {
            rc = ERROR_INVALID_DATA;
            return std::nullopt;
        }
        data.resize(size / sizeof(wchar_t));
        std::vector<std::string> strings;
        for (size_t start = 0; start < data.size();) {
            size_t end = data.find(L'\0', start);
            if (end == std::wstring::npos) end = data.size();
            strings.push_back(Utf8(data.substr(start, end - start)));
            start = end + 1;
        }
        return strings;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CancelPendingMovesOf(const std::string& file) {
    HKEY opened = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &opened);
    if (rc != ERROR_SUCCESS) return SystemErrorText(static_cast<DWORD>(rc));
    const RegistryKey key(opened);
    const auto strings = ReadList(key.Get(), rc);
    if (!strings) return rc == ERROR_FILE_NOT_FOUND ? std::nullopt : std::optional(SystemErrorText(rc));

    const install::PendingRenamesLeft left = install::WithoutMovesOf(*strings, Utf8(Wide(file, CP_ACP)));
    if (left.removed == 0) return std::nullopt;
    if (left.strings.empty()) {
        rc = RegDeleteValueW(key.Get(), kPendingRenames);
    } else {
        std::wstring data;
        for (const std::string& text : left.strings) data += Wide(text, CP_UTF8) + L'\0';
        data += L'\0';
        rc = RegSetValueExW(key.Get(), kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    }
    if (rc != ERROR_SUCCESS) return SystemErrorText(static_cast<DWORD>(rc));
    return std::nullopt;
}

}  // namespace pellmark::win32
