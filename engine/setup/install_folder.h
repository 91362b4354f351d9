// The installation folder that the destination page proposes: the folder of
// an earlier installation of the same title, else "Main Directory" of
// install.cfg, below "Program Files" or not, on the Windows drive, or read
// from the registry when it is a registry reference.
#pragma once

#include <functional>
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

// Whether a folder exists; by default the current file system is asked.
using FolderExistsQuery = std::function<bool(const std::string& folder)>;
bool FolderExistsNow(const std::string& folder);

// The folder (ending with "\") of an earlier installation of the title, as
// its uninstall entry names it: "InstallLocation", else the folder of
// "UninstallString". nullopt without an entry, when the entry names no full
// path (drive or \\server) or a whole drive, or when that folder no longer
// exists.
std::optional<std::string> EarlierInstallFolder(const std::string& title, const RegistrySource& registry,
                                                const FolderExistsQuery& folderExists = FolderExistsNow);

// What the title's uninstall entry says about an installation that a new
// one must not take over. An entry under the title's key whose
// "DisplayName" names another title is another product's and not looked at.
struct RegisteredInstallation {
    enum class Kind {
        None,        // no entry, or one whose folder no longer exists
        Folder,      // installed in `folder` (ending with "\")
        NoFolder,    // an entry whose "UninstallString" names no full folder
    };
    Kind kind = Kind::None;
    std::string folder;
    std::string uninstallString;  // NoFolder: the value as read ("" when missing or not text)
};
RegisteredInstallation FindRegisteredInstallation(const std::string& title, const RegistrySource& registry,
                                                  const FolderExistsQuery& folderExists = FolderExistsNow);

// What the destination page, and a run without it, propose for the product:
// the earlier installation's folder when there is one, else the configured
// folder (ProposedInstallFolder).
std::string ProposedFolderForProduct(const std::string& title, const std::string& mainDirectory,
                                     bool underProgramFiles, const std::string& windowsDir,
                                     const RegistrySource& registry,
                                     const FolderExistsQuery& folderExists = FolderExistsNow);

}  // namespace pellmark::setup
