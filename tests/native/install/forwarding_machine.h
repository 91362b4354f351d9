// A machine that passes every shared capability to another one: the test
// machines that wrap a table (as the install run's view of it, or as a
// machine the session owns while the test keeps looking) add only what
// their own interface adds.
#pragma once

#include <optional>
#include <string>

#include "engine/install/machine.h"

namespace pellmark::install::testing {

// The virtual base lets a class derive from this one and from another interface that also has
// Machine as a virtual base, and still hold a single Machine. The overrides here then answer the
// shared calls made through either, as InstallSide relies on.
class ForwardingMachine : public virtual Machine {
public:
    // The inner machine is neither copied nor owned, so it must outlive this object.
    explicit ForwardingMachine(Machine& inner) : inner_(inner) {}

    bool FileExists(const std::string& path) const override { return inner_.FileExists(path); }
    bool FolderExists(const std::string& path) const override { return inner_.FolderExists(path); }
    bool FolderIsEmpty(const std::string& folder) const override { return inner_.FolderIsEmpty(folder); }
    // Results come back unchanged, so a nullopt from the inner machine is a nullopt here.
    std::optional<std::string> ReadTextFile(const std::string& path) const override {
        return inner_.ReadTextFile(path);
    }
    bool IniFileIsEmpty(const std::string& iniFile) const override { return inner_.IniFileIsEmpty(iniFile); }
    bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const override {
        return inner_.RegistryKeyExists(root, keyPath);
    }
    setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override {
        return inner_.ReadRegistryValue(root, keyPath, name);
    }
    bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const override {
        return inner_.RegistryKeyIsEmpty(root, keyPath);
    }
    std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                            const std::string& key) const override {
        return inner_.ReadIniValue(iniFile, section, key);
    }
    std::optional<RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name) const override {
        return inner_.ReadRegistryData(root, keyPath, name);
    }
    // An exception from the inner machine passes straight through. A removal that
    // FakeUninstallMachine is told to fail therefore fails for the install run as well.
    void RemoveFile(const std::string& path) override { inner_.RemoveFile(path); }
    void RemoveEmptyFolder(const std::string& folder) override { inner_.RemoveEmptyFolder(folder); }
    void DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) override {
        inner_.DeleteIniValue(iniFile, section, key);
    }
    void DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) override {
        inner_.DeleteRegistryValue(root, keyPath, name);
    }
    // Preconditions are left to the inner machine: with FakeUninstallMachine the INI file's folder
    // must exist, and WriteRegistryData needs an existing key.
    void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                       const std::string& value) override {
        inner_.WriteIniValue(iniFile, section, key, value);
    }
    void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const RegistryData& data) override {
        inner_.WriteRegistryData(root, keyPath, name, data);
    }
    // Whether the key is empty is decided by the inner machine alone; FakeUninstallMachine throws
    // for one that still has values or subkeys.
    void DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) override {
        inner_.DeleteEmptyRegistryKey(root, keyPath);
    }

private:
    // As a reference it is bound once, so a forwarding machine serves the same inner machine for
    // its whole life.
    Machine& inner_;
};

}  // namespace pellmark::install::testing
