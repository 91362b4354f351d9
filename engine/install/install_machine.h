// What only the install run does to the machine, beside the shared seam
// (machine.h, whose failure convention holds here too): the Win32 side
// (win32/install) does it for real, tests use a table in memory with faults
// on demand. The run asks what is there before each change, so it can
// record it in its journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/install/install_plan.h"
#include "engine/install/machine.h"
#include "engine/install/registry_data.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

// CopyFileOver's error when another program holds the destination open so
// that it cannot be replaced now (a sharing violation): the file can still
// be replaced when Windows restarts.
class EFileInUse : public EFCreateError {
    using EFCreateError::EFCreateError;
};

// CopyFileOver's error when another program holds the source open without
// letting others read it (a sharing violation): no copy of it can be made
// now. Such a file cannot be replaced now either.
class EFileHeldExclusively : public EFOpenError {
    using EFOpenError::EFOpenError;
};

// Where a whole new file is written beside dest before it takes dest's
// place (a copy over an existing file, a text file replaced). One fixed
// name, so the undo of a run killed in the middle finds what is left of it.
inline std::string ReplacementPathOf(const std::string& dest) { return dest + ".pellmark-new"; }

class InstallMachine : public virtual Machine {
public:
    virtual std::optional<uint64_t> FileSize(const std::string& path) const = 0;
    // The bytes free for this user on the drive that holds the existing
    // folder; nullopt when the system cannot tell.
    virtual std::optional<uint64_t> FreeSpace(const std::string& folder) const = 0;

    // Creates the folder (with or without its trailing "\") and every missing
    // parent; returns the folders it created, outermost first, each ending
    // with "\".
    virtual std::vector<std::string> CreateFolderPath(const std::string& folder) = 0;

    // Copies source onto the file path dest (overwriting). The errors are
    // the file layer's (EFOpenError, EFCreateError, EWriteError ...),
    // EFileInUse for a destination held open, EFileHeldExclusively for a
    // source held open that cannot be read; a copy that fails leaves no
    // partial file at dest.
    virtual void CopyFileOver(const std::string& source, const std::string& dest) = 0;
    // Copies source to dest when nothing stands at dest yet: true when it
    // did; false, touching nothing, when a file or folder is there. Errors as
    // CopyFileOver's. A machine may make this one step where asking first
    // costs a look-up of its own.
    virtual bool CopyFileToNew(const std::string& source, const std::string& dest) {
        if (FileExists(dest) || FolderExists(dest)) return false;
        CopyFileOver(source, dest);
        return true;
    }
    // Moves staged (a whole file beside dest) over dest when Windows next
    // starts.
    virtual void ReplaceAtRestart(const std::string& staged, const std::string& dest) = 0;
    // Takes back what ReplaceAtRestart arranged for staged: no move of it is
    // left for the next start (the staged file itself stays). Done too when
    // none was arranged.
    virtual void CancelReplaceAtRestart(const std::string& staged, const std::string& dest) = 0;

    // Removes a file of the run's own work folder that nothing needs any
    // more. It may go later, beside the run's other work, but before the
    // machine is destroyed; one that cannot go stays for the removal of the
    // whole work folder (this never fails).
    virtual void RemoveWorkFile(const std::string& path) {
        (void)FailureOf([&] { RemoveFile(path); });
    }

    // Replaces the file with the text as one whole: a failure leaves the
    // earlier file as it was.
    virtual void WriteTextFile(const std::string& path, const std::string& text) = 0;

    // Creates missing keys and sets a string (REG_SZ) or number (REG_DWORD)
    // value; returns the keys it created, outermost first, as key paths
    // below the root.
    virtual std::vector<std::string> WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                         const std::string& name, const std::string& value) = 0;
    virtual std::vector<std::string> WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                        const std::string& name, uint32_t value) = 0;

    // Saves a shell link at linkFile (its folder exists).
    virtual void SaveShortcut(const ShortcutLink& link, const std::string& linkFile) = 0;

    // Writes what the system still holds of the file to the disk: a copy
    // that must outlast a crash of the system (a backup the journal names).
    // Throws like a failed write.
    virtual void FlushFile(const std::string& path) {}
};

}  // namespace pellmark::install
