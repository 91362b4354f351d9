#include "win32/install/win32_install_machine.h"

#include <windows.h>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "win32/install/folder_path.h"
#include "win32/install/pending_renames_win32.h"
#include "win32/install/registry_writer.h"
#include "win32/install/shell_link.h"
#include "win32/install/text_file.h"
#include "win32/os/file_remover.h"
#include "win32/os/file_utils.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"
#include "win32/setup/profile_ini.h"

namespace pellmark::win32 {

namespace {

// The trailing backslash is dropped so that "C:\App\" and "C:\App" are looked up alike.
DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(StripTrailingBackslash(path).c_str()); }

bool IsSharingError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

// Whether an open of the file for `access`, sharing everything with others,
// is refused for sharing: another program holds it and lets nobody do that.
bool RefusedForSharing(const std::string& path, DWORD access) {
    const HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return IsSharingError(GetLastError());
    CloseHandle(file);
    return false;
}

// Whether a replace that failed with `error` failed because another program
// holds the file open. Replacing an open file is refused as "access
// denied", like a file the user may not change; an open for what the
// replace needs (deleting it, writing it) then tells the two apart: only a
// file in use refuses it for sharing.
bool HeldOpenByAnother(const std::string& path, DWORD error) {
    if (IsSharingError(error)) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    return RefusedForSharing(path, DELETE) || RefusedForSharing(path, GENERIC_WRITE);
}

// Whether the file cannot be opened for reading, whatever the opener lets
// others do, because another program holds it open without sharing it for
// reading.
bool HeldWithoutReadSharing(const std::string& path) { return RefusedForSharing(path, GENERIC_READ); }

// The error of a source that could not be opened: told apart when another
// program holds it so that nothing can read it.
[[noreturn]] void ThrowSourceError(const Exception& error, const std::string& source) {
    if (HeldWithoutReadSharing(source))
        throw WithContext(install::EFileHeldExclusively(error.Message()), source, error.Cause());
    throw;
}

}  // namespace

std::optional<uint64_t> Win32InstallMachine::FileSize(const std::string& path) const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> Win32InstallMachine::CreateFolderPath(const std::string& folder) {
    return CreateFolders(folder);
}

bool Win32InstallMachine::CopyFileToNew(const std::string& source, const std::string& dest) {
    // The copy removes what it has written when it fails.
    try {
        return win32::CopyFileToNew(source, dest);
    } catch (const Exception& error) {
        if (dynamic_cast<const EFOpenError*>(&error)) ThrowSourceError(error, source);
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, error.Cause());
    }
}

void Win32InstallMachine::FlushFile(const std::string& path) {
    const win32::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !FlushFileBuffers(file.Get()))
        throw WithContext(EWriteError("Cannot write file " + path), path, LastErrorText());
}

void Win32InstallMachine::CopyFileOver(const std::string& source, const std::string& dest) {
    // Nothing there yet: nothing to keep.
    if (CopyFileToNew(source, dest)) return;
    // A read-only file stays as it is (Wine would let the move below replace it).
    const DWORD attributes = AttributesOf(dest);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, SystemErrorText(ERROR_ACCESS_DENIED));
    // The copy goes to a new file beside dest and replaces it only when whole:
    // a full disk or a broken source never costs the earlier version.
    const std::string fresh = install::ReplacementPathOf(dest);
    try {
        CopyFileTo(source, fresh);
    } catch (const Exception& error) {
        DeleteFileA(fresh.c_str());
        if (dynamic_cast<const EFOpenError*>(&error)) ThrowSourceError(error, source);
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, error.Cause());
    }
    if (!MoveFileExA(fresh.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileA(fresh.c_str());
        if (HeldOpenByAnother(dest, error))
            throw WithContext(install::EFileInUse("Cannot create file " + dest), dest, SystemErrorText(error));
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, SystemErrorText(error));
    }
}

// Only registers the move: dest keeps its old content until the restart, and staged must stay
// where it is until then. Windows records such moves in a machine-wide registry key, so the call
// needs administrator rights.
void Win32InstallMachine::ReplaceAtRestart(const std::string& staged, const std::string& dest) {
    if (!MoveFileExA(staged.c_str(), dest.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
        throw WithContext(Exception("Cannot replace the file when Windows restarts"), dest, LastErrorText());
}

void Win32InstallMachine::CancelReplaceAtRestart(const std::string& staged, const std::string& dest) {
    if (const auto why = CancelPendingMovesOf(staged))
        throw WithContext(Exception("Cannot call off the replacement when Windows restarts"), dest, *why);
}

std::optional<uint64_t> Win32InstallMachine::FreeSpace(const std::string& folder) const {
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(IncludeTrailingBackslash(folder).c_str(), &available, &total, &free))
        return std::nullopt;
    return available.QuadPart;
}

// The constructor and destructor are defined here, where FileRemover is a complete type; the
// unique_ptr member cannot delete the merely declared class of the header.
Win32InstallMachine::Win32InstallMachine() = default;

Win32InstallMachine::~Win32InstallMachine() = default;

void Win32InstallMachine::RemoveWorkFile(const std::string& path) {
    // Created with the first work file and then reused, so a run that has none never creates a
    // remover.
    if (!workFileRemover_) workFileRemover_ = std::make_unique<FileRemover>();
    workFileRemover_->Remove(path);
}

void Win32InstallMachine::WriteTextFile(const std::string& path, const std::string& text) {
    ReplaceWholeFile(path, text);
}

std::vector<std::string> Win32InstallMachine::WriteRegistryString(setup::RegistryRoot root,
                                                                  const std::string& keyPath,
                                                                  const std::string& name,
                                                                  const std::string& value) {
    return WriteStringValue(RootKeyOf(root), keyPath, name, value);
}

std::vector<std::string> Win32InstallMachine::WriteRegistryDword(setup::RegistryRoot root,
                                                                 const std::string& keyPath,
                                                                 const std::string& name, uint32_t value) {
    return WriteDwordValue(RootKeyOf(root), keyPath, name, value);
}

void Win32InstallMachine::SaveShortcut(const install::ShortcutLink& link, const std::string& linkFile) {
    SaveShellLink(link, linkFile);
}

}  // namespace pellmark::win32
