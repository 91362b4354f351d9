// File copy, attribute test and shell execution.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::win32 {

// Large enough that a copy costs few calls into the file system per file.
inline constexpr DWORD kCopyBufferSize = 64 * 1024;

// Copies Source onto Dest, or into Dest under Source's name when Dest is an
// existing folder. Raises EFOpenError "Cannot open file %s" for the source,
// EFCreateError "Cannot create file %s" for the destination, and
// EReadError / EWriteError when the data cannot be read or written in full
// (a full disk); then no partial destination is left behind. Between its
// chunks it asks the thread's cancel probe (engine/core/cancel_probe.h):
// told to stop, it removes what it wrote and throws OperationCancelled.
void CopyFileTo(const std::string& source, const std::string& dest);

// Copies source to the file path dest when nothing stands there yet; false,
// touching nothing, when a file or folder does. Errors as CopyFileTo's.
bool CopyFileToNew(const std::string& source, const std::string& dest);

// True when the file exists and every bit of attr is set in its attributes.
bool HasAttr(const std::string& fileName, WORD attr);

// Opens the file with its default shell action; the shell reports failures.
void ExecuteFile(const std::string& fileName, const std::string& params, const std::string& folder,
                 int showCmd, HWND owner = nullptr);

}  // namespace pellmark::win32
