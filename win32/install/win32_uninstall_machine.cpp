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
    const auto fail = [&](DWORD error) {
        throw WithContext(Exception("Cannot delete the registry key"), rootKey.name + "\\" + keyPath,
                          SystemErrorText(error));
    };
    // A root or a first-level key ("Software") is never deleted whole.
    if (path.keys.size() < 2) fail(ERROR_ACCESS_DENIED);
    const DWORD error = static_cast<DWORD>(RegDeleteTreeA(rootKey.handle, path.text.c_str()));
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) fail(error);
}

}  // namespace pellmark::win32
