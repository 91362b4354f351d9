// The installation folder that the destination page proposes: "Main
// Directory" of install.cfg, below "Program Files" or not, on the Windows
// drive, or read from the registry when it is a registry reference.
#pragma once

#include <optional>
#include <string>

#include "engine/setup/registry_source.h"

namespace pellmark::setup {

// "HKEY_LOCAL_MACHINE,Software\Vendor\Tool,Path,Fallback folder": root name,
// subkey, value name, and the fallback (the rest, commas included).
struct RegistryReference {
    RegistryRoot root;       // local machine only for the exact name HKEY_LOCAL_MACHINE
    std::string subkey;      // below the root, without leading "\"
    std::string valueName;
    std::string fallback;
};

// A registry reference when the text starts with exactly "HKEY_".
std::optional<RegistryReference> ParseRegistryReference(const std::string& mainDirectory);

// The proposed folder, ending with "\". A plain name: Windows root +
// ("Program Files\" when underProgramFiles) + name. A registry reference: the
// value's text when it is a non-empty string, else its fallback built like
// a plain name (a missing key, a missing or empty value and a value that is
// not text all give the fallback).
std::string ProposedInstallFolder(const std::string& mainDirectory, bool underProgramFiles,
                                  const std::string& windowsDir, const RegistrySource& registry);

}  // namespace pellmark::setup
