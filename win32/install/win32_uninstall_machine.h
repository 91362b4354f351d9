// The uninstall run's machine on Windows: what both runs do comes from
// Win32Machine; here the one tree deletion, of a registry key at least two
// levels below its root (the uninstall entry), and the move that puts an
// earlier file back. Nothing deletes a folder tree.
#pragma once

#include "engine/install/uninstall_machine.h"
#include "win32/install/win32_machine.h"

namespace pellmark::win32 {

class Win32UninstallMachine : public install::UninstallMachine, public Win32Machine {
public:
    void DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) override;
    void PutFileBack(const std::string& replacement, const std::string& path) override;
    void WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                 const std::string& text) override;
};

}  // namespace pellmark::win32
