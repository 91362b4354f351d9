#include "tests/native/install/fake_machine.h"

#include <algorithm>
#include <cctype>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/fs/file_system.h"

namespace pellmark::install::testing {

namespace {

constexpr const char* kAccessDenied = "Access is denied.";
constexpr const char* kNoFile = "The system cannot find the file specified.";
constexpr const char* kNoPath = "The system cannot find the path specified.";

std::string ParentFolder(const std::string& path) {
    const auto last = path.find_last_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

Exception Failure(const std::string& message, const std::string& path, const std::string& cause) {
    return WithContext(Exception(message), path, cause);
}

// "C:\A\B\" -> "C:\", "C:\A\", "C:\A\B\".
std::vector<std::string> FolderPrefixes(const std::string& folder) {
    std::vector<std::string> prefixes;
    for (size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1))
        prefixes.push_back(folder.substr(0, at + 1));
    return prefixes;
}

}  // namespace

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

FakeMachine::FakeMachine() { folders_.insert("C:\\"); }

void FakeMachine::AddFolder(const std::string& folder) {
    for (const auto& prefix : FolderPrefixes(IncludeTrailingBackslash(folder))) folders_.insert(prefix);
}

void FakeMachine::AddFile(const std::string& path, const std::string& content) {
    AddFolder(ParentFolder(path));
    files_[path] = content;
}

void FakeMachine::SetIni(const std::string& iniFile, const std::string& section, const std::string& key,
                         const std::string& value) {
    if (!files_.count(iniFile)) AddFile(iniFile, "");
    ini_[iniFile + "|" + section + "|" + key] = value;
}

void FakeMachine::SetRegistry(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                              const std::string& value) {
    CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = {false, value, 0};
}

std::optional<std::string> FakeMachine::Content(const std::string& path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

std::optional<uint32_t> FakeMachine::RegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) const {
    const StoredValue* value = FindValue(root, keyPath, name);
    if (!value || !value->isNumber) return std::nullopt;
    return value->number;
}

std::string FakeMachine::KeyName(setup::RegistryRoot root, const std::string& keyPath) {
    return std::string(root == setup::RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
           keyPath;
}

void FakeMachine::RequireFolderOf(const std::string& path) const {
    if (!folders_.count(ParentFolder(path))) throw CreateFailure(path, kNoPath);
}

const FakeMachine::StoredValue* FakeMachine::FindValue(setup::RegistryRoot root, const std::string& keyPath,
                                                       const std::string& name) const {
    const auto found = values_.find(KeyName(root, keyPath) + "|" + name);
    return found == values_.end() ? nullptr : &found->second;
}

bool FakeMachine::FileExists(const std::string& path) { return files_.count(path) != 0; }

bool FakeMachine::FolderExists(const std::string& path) {
    return folders_.count(IncludeTrailingBackslash(path)) != 0;
}

std::optional<uint64_t> FakeMachine::FileSize(const std::string& path) {
    const auto content = Content(path);
    if (!content) return std::nullopt;
    return content->size();
}

std::vector<std::string> FakeMachine::CreateFolderPath(const std::string& folder) {
    const std::string whole = IncludeTrailingBackslash(folder);
    if (whole.size() < 3 || whole[1] != ':') throw Failure("Cannot create the folder " + whole, whole, kNoPath);
    std::vector<std::string> created;
    for (const auto& prefix : FolderPrefixes(whole)) {
        if (folders_.count(prefix)) continue;
        // A missing drive cannot be made; a folder may be refused.
        if (prefix.size() == 3) throw Failure("Cannot create the folder " + whole, whole, kNoPath);
        if (failFolders.count(prefix) || files_.count(StripTrailingBackslash(prefix)))
            throw Failure("Cannot create the folder " + prefix, prefix, kAccessDenied);
        folders_.insert(prefix);
        created.push_back(prefix);
    }
    return created;
}

void FakeMachine::CopyFileOver(const std::string& source, const std::string& dest) {
    const auto content = Content(source);
    if (!content) throw OpenFailure(source, kNoFile);
    if (failCopyTo.count(dest)) throw CreateFailure(dest, kAccessDenied);
    RequireFolderOf(dest);
    files_[dest] = *content;
}

bool FakeMachine::RemoveFile(const std::string& path) {
    if (!files_.erase(path)) return false;
    removed_.push_back(path);
    return true;
}

std::optional<std::string> FakeMachine::ReadTextFile(const std::string& path) { return Content(path); }

void FakeMachine::WriteTextFile(const std::string& path, const std::string& text) {
    if (failWrites.count(path)) throw CreateFailure(path, kAccessDenied);
    RequireFolderOf(path);
    files_[path] = text;
}

std::optional<std::string> FakeMachine::ReadIniValue(const std::string& iniFile, const std::string& section,
                                                     const std::string& key) {
    const auto found = ini_.find(iniFile + "|" + section + "|" + key);
    if (found == ini_.end()) return std::nullopt;
    return found->second;
}

void FakeMachine::WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                                const std::string& value) {
    if (failIniFiles.count(iniFile)) throw CreateFailure(iniFile, kAccessDenied);
    RequireFolderOf(iniFile);
    if (!files_.count(iniFile)) files_[iniFile] = "";
    ini_[iniFile + "|" + section + "|" + key] = value;
}

bool FakeMachine::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) {
    return keys_.count(KeyName(root, keyPath)) != 0;
}

setup::RegistryValue FakeMachine::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                    const std::string& name) {
    setup::RegistryValue result;
    if (!RegistryKeyExists(root, keyPath)) return result;
    const StoredValue* value = FindValue(root, keyPath, name);
    if (!value) {
        result.kind = setup::RegistryValue::Kind::ValueMissing;
    } else if (value->isNumber) {
        result.kind = setup::RegistryValue::Kind::NotString;
    } else {
        result.kind = setup::RegistryValue::Kind::String;
        result.text = value->text;
    }
    return result;
}

std::vector<std::string> FakeMachine::CreateKeys(setup::RegistryRoot root, const std::string& keyPath) {
    std::vector<std::string> created;
    const std::string whole = keyPath + "\\";
    for (size_t at = whole.find('\\'); at != std::string::npos; at = whole.find('\\', at + 1)) {
        const std::string key = whole.substr(0, at);
        if (keys_.insert(KeyName(root, key)).second) created.push_back(key);
    }
    return created;
}

std::vector<std::string> FakeMachine::WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                          const std::string& name, const std::string& value) {
    if (failRegistry.count(KeyName(root, keyPath))) throw Failure("Cannot write the registry value " + name,
                                                                  KeyName(root, keyPath), kAccessDenied);
    auto created = CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = {false, value, 0};
    return created;
}

std::vector<std::string> FakeMachine::WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                         const std::string& name, uint32_t value) {
    if (failRegistry.count(KeyName(root, keyPath))) throw Failure("Cannot write the registry value " + name,
                                                                  KeyName(root, keyPath), kAccessDenied);
    auto created = CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = {true, "", value};
    return created;
}

void FakeMachine::SaveShortcut(const ShortcutLink& link, const std::string& linkFile) {
    if (failShortcuts.count(linkFile)) throw Failure("Cannot save the shortcut", linkFile, kAccessDenied);
    RequireFolderOf(linkFile);
    shortcuts_[linkFile] = link;
    files_[linkFile] = "shortcut to " + link.target;
}

}  // namespace pellmark::install::testing
