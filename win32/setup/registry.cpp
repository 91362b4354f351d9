/*
 * Reads text values from the Windows registry and reports a missing key, a missing value, a value
 * that is not text, or the text. Read opens the key, fetches the raw bytes, cuts them at the first
 * NUL and only then expands variables. ReadUninstallString goes through the same Read and turns
 * every outcome but text into nullopt.
 */
#include "win32/setup/registry.h"

#include <windows.h>

#include <vector>

#include "engine/setup/product_title.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

namespace {

using setup::RegistryValue;

// The key opened for reading; empty when it cannot be opened.
RegistryKey OpenForReading(HKEY root, const std::string& subkey) {
    HKEY key = nullptr;
    // Every failure counts alike, so a key that access rights refuse also reads as KeyMissing.
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return RegistryKey();
    return RegistryKey(key);
}

std::string ExpandVariables(const std::string& text) {
    std::vector<char> buffer(text.size() + 256);
    for (;;) {
        const DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        // When expansion fails the text comes back with its variables unexpanded.
        if (n == 0) return text;
        // The count includes the closing NUL, so a count equal to the buffer size still fits; a
        // larger one is the size to retry with.
        if (n <= buffer.size()) return std::string(buffer.data());
        buffer.resize(n);
    }
}

// The value's bytes; the size is asked for first, and again should the value
// grow between the two calls.
bool QueryValue(HKEY key, const std::string& name, DWORD& type, std::vector<char>& data) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
        // The spare byte keeps data() from being null for an empty value: with a null buffer the
        // call would only report the size.
        data.assign(size + 1, '\0');
        const LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_SUCCESS) {
            data.resize(size);
            return true;
        }
        if (rc != ERROR_MORE_DATA) return false;
    }
    return false;
}

}  // namespace

RegistryValue Win32Registry::Read(setup::RegistryRoot root, const std::string& subkey,
                                  const std::string& valueName) const {
    const RegistryKey key =
        OpenForReading(root == setup::RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, subkey);
    if (!key) return {RegistryValue::Kind::KeyMissing, ""};
    DWORD type = 0;
    std::vector<char> data;
    if (!QueryValue(key.Get(), valueName, type, data)) return {RegistryValue::Kind::ValueMissing, ""};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {RegistryValue::Kind::NotString, ""};
    std::string text(data.begin(), data.end());
    // Stored text may or may not end with a NUL: the four bytes "abc\0" give "abc", and "abc"
    // without one stays whole.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (type == REG_EXPAND_SZ) text = ExpandVariables(text);
    return {RegistryValue::Kind::String, text};
}

std::optional<std::string> ReadUninstallString(const std::string& keyName) {
    const RegistryValue value = Win32Registry().Read(setup::RegistryRoot::LocalMachine,
                                                     std::string(setup::kUninstallKeyPath) + keyName, "UninstallString");
    if (value.kind != RegistryValue::Kind::String) return std::nullopt;
    return value.text;
}

}  // namespace pellmark::win32
