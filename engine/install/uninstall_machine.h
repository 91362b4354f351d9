// What only the uninstall run does to the machine, beside the shared seam
// (machine.h, whose failure convention holds here too): the Win32 side
// (win32/install) does it for real, tests use a table in memory.
#pragma once

#include <string>

#include "engine/install/machine.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

class UninstallMachine : public virtual Machine {
public:
    // The uninstall entry alone is deleted whole; never a root or a
    // first-level key ("Software").
    virtual void DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) = 0;
    // A string value written into a key that exists (the uninstall entry's
    // record of the removal that runs); never creates the key.
    virtual void WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath,
                                         const std::string& name, const std::string& text) = 0;
};

}  // namespace pellmark::install
