#include "engine/setup/install_folder.h"

#include "engine/core/text.h"
#include "engine/setup/destinations.h"

namespace pellmark::setup {

std::optional<RegistryReference> ParseRegistryReference(const std::string& mainDirectory) {
    if (mainDirectory.compare(0, 5, "HKEY_") != 0) return std::nullopt;
    std::string rest = mainDirectory, rootName;
    RegistryReference ref;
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

}  // namespace

std::string ProposedInstallFolder(const std::string& mainDirectory, bool underProgramFiles,
                                  const std::string& windowsDir, const RegistrySource& registry) {
    const auto ref = ParseRegistryReference(mainDirectory);
    if (!ref) return NormaliseInstallFolder(OnWindowsDrive(mainDirectory, underProgramFiles, windowsDir));
    const RegistryValue value = registry.Read(ref->root, ref->subkey, ref->valueName);
    if (value.kind == RegistryValue::Kind::String && !value.text.empty()) return NormaliseInstallFolder(value.text);
    return NormaliseInstallFolder(OnWindowsDrive(ref->fallback, underProgramFiles, windowsDir));
}

}  // namespace pellmark::setup
