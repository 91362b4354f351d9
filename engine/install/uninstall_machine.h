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
    // Moves the file replacement over path (a file there, even read-only,
    // is replaced) in one step: a failure leaves both as they were. The
    // earlier file an installation kept goes back to its place this way.
    virtual void PutFileBack(const std::string& replacement, const std::string& path) = 0;
    // A string value written into a key that exists (the uninstall entry's
    // record of the removal that runs); never creates the key.
    virtual void WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath,
                                         const std::string& name, const std::string& text) = 0;
};

}  // namespace pellmark::install
