#include "win32/install/registry_writer.h"

#include "engine/core/exception.h"
#include "engine/install/registry_key_path.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

// The program's own registry view, the one Win32Registry reads: a 32-bit
// setup.exe then writes where the product's 32-bit programs and its own
// uninstall lookup read (Programs and Features lists both views).
constexpr REGSAM kWriteAccess = KEY_WRITE | KEY_READ;

Exception RegistryError(const std::string& message, const std::string& where, LONG rc) {
    return WithContext(Exception(message), where, SystemErrorText(static_cast<DWORD>(rc)));
}

void SetValue(const RegistryRootKey& root, const std::string& keyPath, const CreatedKeyPath& opened,
              const std::string& name, DWORD type, const BYTE* data, DWORD size) {
    const LONG rc = RegSetValueExA(opened.key.Get(), name.c_str(), 0, type, data, size);
    if (rc != ERROR_SUCCESS)
        throw RegistryError("Cannot write the registry value \"" + name + "\"", root.name + "\\" + keyPath, rc);
}

}  // namespace

RegistryRootKey RootKeyOf(setup::RegistryRoot root) {
    if (root == setup::RegistryRoot::LocalMachine) return {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"};
    return {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"};
}

CreatedKeyPath CreateKeyPath(const RegistryRootKey& root, const std::string& keyPath) {
    CreatedKeyPath result;
    try {
        std::string path;
        for (const std::string& component : install::NormalisedKeyPath(keyPath).keys) {
            path += path.empty() ? component : "\\" + component;
            HKEY parent = result.key ? result.key.Get() : root.handle;
            HKEY child = nullptr;
            DWORD disposition = 0;
            const LONG rc = RegCreateKeyExA(parent, component.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            kWriteAccess, nullptr, &child, &disposition);
            if (rc != ERROR_SUCCESS)
                throw RegistryError("Cannot create the registry key", root.name + "\\" + path, rc);
            result.key.Reset(child);
            if (disposition == REG_CREATED_NEW_KEY) result.created.push_back(path);
        }
        // No value is ever written into a root key itself.
        if (!result.key) throw RegistryError("Cannot create the registry key", root.name + "\\", ERROR_BADKEY);
    } catch (const Exception&) {
        // Keys made by this call go again, deepest first: they are still empty.
        result.key.Reset();
        for (auto it = result.created.rbegin(); it != result.created.rend(); ++it)
            RegDeleteKeyA(root.handle, it->c_str());
        throw;
    }
    return result;
}

std::vector<std::string> WriteStringValue(const RegistryRootKey& root, const std::string& keyPath,
                                          const std::string& name, const std::string& value) {
    CreatedKeyPath opened = CreateKeyPath(root, keyPath);
    // The size of a REG_SZ value counts its ending null: "abc" is written as 4 bytes.
    SetValue(root, keyPath, opened, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
             static_cast<DWORD>(value.size() + 1));
    return std::move(opened.created);
}

std::vector<std::string> WriteDwordValue(const RegistryRootKey& root, const std::string& keyPath,
                                         const std::string& name, uint32_t value) {
    CreatedKeyPath opened = CreateKeyPath(root, keyPath);
    const DWORD number = value;
    SetValue(root, keyPath, opened, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    return std::move(opened.created);
}

LONG OpenKeyPath(const RegistryRootKey& root, const std::string& keyPath, REGSAM access, RegistryKey& key) {
    const install::RegistryKeyPath path = install::NormalisedKeyPath(keyPath);
    if (path.NamesRoot()) return ERROR_BADKEY;
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExA(root.handle, path.text.c_str(), 0, access, &opened);
    if (rc == ERROR_SUCCESS) key.Reset(opened);
    return rc;
}

bool RegistryKeyExists(const RegistryRootKey& root, const std::string& keyPath) {
    RegistryKey key;
    return OpenKeyPath(root, keyPath, KEY_READ, key) == ERROR_SUCCESS;
}

}  // namespace pellmark::win32
