// Registry reads the configuration needs: one value of one key, and the
// "UninstallString" of a product's uninstall entry.
#pragma once

#include <optional>
#include <string>

#include "engine/setup/registry_source.h"

namespace pellmark::win32 {

class Win32Registry : public setup::RegistrySource {
public:
    // Text values come back whole; REG_EXPAND_SZ with its variables expanded.
    setup::RegistryValue Read(setup::RegistryRoot root, const std::string& subkey,
                              const std::string& valueName) const override;
};

// "UninstallString" of the uninstall key keyName under HKEY_LOCAL_MACHINE;
// nullopt when the key is missing or the value is missing or not text.
std::optional<std::string> ReadUninstallString(const std::string& keyName);

}  // namespace pellmark::win32
