// Registry writes of the install run: a key path created one key at a time,
// so the run knows which keys it made, and REG_SZ / REG_DWORD values set in
// it. Every failure throws pellmark::Exception naming root\key (and value)
// with the system's text as its cause.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/setup/registry_source.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

// A root key as the writer uses it: the handle, and the name messages show.
struct RegistryRootKey {
    HKEY handle;
    std::string name;  // "HKEY_LOCAL_MACHINE" ...
};
RegistryRootKey RootKeyOf(setup::RegistryRoot root);

// A key opened for writing after creating what was missing of its path.
struct CreatedKeyPath {
    RegistryKey key;
    std::vector<std::string> created;  // key paths below the root, outermost first
};

// Opens keyPath (below the root, components separated by "\"; empty
// components are skipped), creating every missing key. A path without any
// key (the root itself) throws.
CreatedKeyPath CreateKeyPath(const RegistryRootKey& root, const std::string& keyPath);

// Both create what is missing of keyPath and return the keys they created,
// outermost first.
std::vector<std::string> WriteStringValue(const RegistryRootKey& root, const std::string& keyPath,
                                          const std::string& name, const std::string& value);
std::vector<std::string> WriteDwordValue(const RegistryRootKey& root, const std::string& keyPath,
                                         const std::string& name, uint32_t value);

// Opens keyPath (empty components skipped, as everywhere here) with the
// access asked for; a path without any key (the root itself) never opens
// (ERROR_BADKEY). The system's result code.
LONG OpenKeyPath(const RegistryRootKey& root, const std::string& keyPath, REGSAM access, RegistryKey& key);

// True when keyPath opens for reading (never for the root itself).
bool RegistryKeyExists(const RegistryRootKey& root, const std::string& keyPath);

}  // namespace pellmark::win32
