/*
 * Adds the three changes only the uninstall run makes: deleting a registry key with all that lies
 * below it, moving a kept file over an installed one, and setting a string in a registry key. They
 * share no state. Each throws with the system's error text; a key already missing satisfies the
 * deletion but fails the value write.
 */
#include "win32/install/win32_uninstall_machine.h"

#include <windows.h>

#include "engine/core/exception.h"
#include "engine/install/registry_key_path.h"
#include "win32/install/registry_writer.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

void Win32UninstallMachine::DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) {
    const install::RegistryKeyPath path = install::NormalisedKeyPath(keyPath);
    const RegistryRootKey rootKey = RootKeyOf(root);
    // Always throws, so a call to it ends the method.
    const auto fail = [&](DWORD error) {
        throw WithContext(Exception("Cannot delete the registry key"), rootKey.name + "\\" + keyPath,
                          SystemErrorText(error));
    };
    // A root or a first-level key ("Software") is never deleted whole.
    if (path.keys.size() < 2) fail(ERROR_ACCESS_DENIED);
    // The named key goes with everything under it, without the emptiness check of
    // DeleteEmptyRegistryKey, so the level test has to come first.
    const DWORD error = static_cast<DWORD>(RegDeleteTreeA(rootKey.handle, path.text.c_str()));
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) fail(error);
}

// The earlier file goes back over the installed one: a read-only file there
// is replaced too, and one that stays keeps its attribute.
void Win32UninstallMachine::PutFileBack(const std::string& replacement, const std::string& path) {
    constexpr const char* kMessage = "Cannot put the file back";
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    // MoveFileExA does not replace a read-only file.
    if (readOnly && !SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        throw WithContext(Exception(kMessage), path, LastErrorText());
    // The copy flag lets the replacement come from another volume.
    if (MoveFileExA(replacement.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return;
    // Read before the attribute is put back, which can change the last error.
    const std::string why = LastErrorText();
    if (readOnly) SetFileAttributesA(path.c_str(), attributes);
    throw WithContext(Exception(kMessage), path, why);
}

void Win32UninstallMachine::WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath,
                                                    const std::string& name, const std::string& text) {
    const RegistryRootKey rootKey = RootKeyOf(root);
    RegistryKey key;
    LONG rc = OpenKeyPath(rootKey, keyPath, KEY_SET_VALUE, key);
    // One rc carries the failure of either call. The stored length includes the closing NUL: ab is
    // written as 3 bytes.
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    if (rc != ERROR_SUCCESS)
        throw WithContext(Exception("Cannot write the registry value \"" + name + "\""), rootKey.name + "\\" + keyPath,
                          SystemErrorText(static_cast<DWORD>(rc)));
}

}  // namespace pellmark::win32
