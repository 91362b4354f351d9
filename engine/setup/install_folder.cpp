#include "engine/setup/install_folder.h"


#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "engine/fs/file_system.h"
#include "engine/setup/config_values.h"
#include "engine/setup/destinations.h"
#include "engine/setup/product_title.h"

namespace pellmark::setup {

std::optional<RegistryReference> ParseRegistryReference(const std::string& mainDirectory) {
    if (mainDirectory.compare(0, 5, "HKEY_") != 0) return std::nullopt;
    std::string rest = mainDirectory, rootName;
    RegistryReference ref;
    // The order of the three splits fixes the meaning of the parts: each takes one field off the
    // front, and what remains, with any further commas, is the fallback.
    SplitAtFirst(rest, ',', rootName);
    SplitAtFirst(rest, ',', ref.subkey);
    SplitAtFirst(rest, ',', ref.valueName);
    ref.fallback = rest;
    ref.root = rootName == "HKEY_LOCAL_MACHINE" ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
    while (!ref.subkey.empty() && ref.subkey.front() == '\\') ref.subkey.erase(0, 1);
    return ref;
}

namespace {

std::string OnWindowsDrive(const std::string& name, bool underProgramFiles, const std::string& windowsDir) {
    return windowsDir.substr(0, 3) + (underProgramFiles ? "Program Files\\" : "") + name;
}

// The folder one uninstall key names, before any check that it exists.
std::optional<std::string> FolderOfEntry(const std::string& keyName, const std::string& title,
                                         const RegistrySource& registry) {
    const std::string key = std::string(kUninstallKeyPath) + keyName;
    const RegistryValue location = registry.Read(RegistryRoot::LocalMachine, key, "InstallLocation");
    // A blank InstallLocation counts as missing, so the entry can still give its folder through
    // UninstallString.
    if (location.kind == RegistryValue::Kind::String && !Trim(location.text).empty())
        return NormaliseInstallFolder(Trim(location.text));
    const RegistryValue command = registry.Read(RegistryRoot::LocalMachine, key, "UninstallString");
    if (command.kind != RegistryValue::Kind::String) return std::nullopt;
    return FolderFromUninstallString(command.text, title);
}

}  // namespace

bool FolderExistsNow(const std::string& folder) { return CurrentFileSystem().FolderExists(folder); }

std::optional<std::string> EarlierInstallFolder(const std::string& title, const RegistrySource& registry,
                                                const FolderExistsQuery& folderExists) {
    for (const auto& keyName : UninstallKeyCandidates(title)) {
        const auto folder = FolderOfEntry(keyName, title, registry);
        if (!folder) continue;
        // The first entry that names a folder decides. If that folder fails a check, the search
        // ends without trying the next key name, and the caller goes on to the configured folder.
        if (!IsFullPath(*folder) || IsRootPath(*folder) || !folderExists(*folder)) return std::nullopt;
        return folder;
    }
    return std::nullopt;
}

RegisteredInstallation FindRegisteredInstallation(const std::string& title, const RegistrySource& registry,
                                                  const FolderExistsQuery& folderExists) {
    using Kind = RegisteredInstallation::Kind;
    for (const auto& keyName : UninstallKeyCandidates(title)) {
        const std::string key = std::string(kUninstallKeyPath) + keyName;
        const RegistryValue command = registry.Read(RegistryRoot::LocalMachine, key, "UninstallString");
        if (command.kind == RegistryValue::Kind::KeyMissing) continue;
        // "A\B" and "A-B" share a key name; the entry says whose it is.
        const RegistryValue name = registry.Read(RegistryRoot::LocalMachine, key, "DisplayName");
        if (name.kind == RegistryValue::Kind::String && Trim(name.text) != title) continue;
        RegisteredInstallation found;
        if (command.kind == RegistryValue::Kind::String) {
            found.uninstallString = command.text;
            if (auto folder = FolderFromUninstallString(command.text, title)) {
                const std::string normalised = NormaliseInstallFolder(*folder);
                if (IsFullPath(normalised) && !IsRootPath(normalised)) {
                    if (!folderExists(normalised)) return {};  // removed by hand: nothing left to protect
                    found.kind = Kind::Folder;
                    found.folder = normalised;
                    return found;
                }
            }
        }
        // Conservatively: an entry of this title whose folder cannot be told
        // may be a working installation's.
        found.kind = Kind::NoFolder;
        return found;
    }
    return {};
}

std::string ProposedFolderForProduct(const std::string& title, const std::string& mainDirectory,
                                     bool underProgramFiles, const std::string& windowsDir,
                                     const RegistrySource& registry, const FolderExistsQuery& folderExists) {
    if (auto earlier = EarlierInstallFolder(title, registry, folderExists)) return *earlier;
    return ProposedInstallFolder(mainDirectory, underProgramFiles, windowsDir, registry);
}

std::string ProposedInstallFolder(const std::string& mainDirectory, bool underProgramFiles,
                                  const std::string& windowsDir, const RegistrySource& registry) {
    const auto ref = ParseRegistryReference(mainDirectory);
    if (!ref) return NormaliseInstallFolder(OnWindowsDrive(mainDirectory, underProgramFiles, windowsDir));
    // Text found in the registry is taken as a whole folder, so neither the drive nor "Program
    // Files\" is put before it. Only the fallback gets them: "Tool" with underProgramFiles and
    // C:\WINDOWS becomes C:\Program Files\Tool\.
    const RegistryValue value = registry.Read(ref->root, ref->subkey, ref->valueName);
    if (value.kind == RegistryValue::Kind::String && !value.text.empty()) return NormaliseInstallFolder(value.text);
    return NormaliseInstallFolder(OnWindowsDrive(ref->fallback, underProgramFiles, windowsDir));
}

}  // namespace pellmark::setup
