#include "win32/os/file_utils.h"

#include <shellapi.h>

#include <memory>

#include "engine/core/cancel_probe.h"
#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/fs/files.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

// The format must contain "%s"; without it the replace throws std::out_of_range.
std::string Format(const char* format, const std::string& path) {
    std::string text = format;
    text.replace(text.find("%s"), 2, path);
    return text;
}

}  // namespace

namespace {

UniqueFile OpenSource(const std::string& source) {
    UniqueFile in(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in)
        throw WithContext(EFOpenError(Format("Cannot open file %s", source)), source, LastErrorText());
    return in;
}

// Copies every byte of in to out; a short copy removes dest. Between its
// chunks it asks whether the run has been told to stop.
void CopyBytes(UniqueFile in, UniqueFile out, const std::string& source, const std::string& dest) {
    auto buffer = std::make_unique<char[]>(kCopyBufferSize);
    enum { kDone, kReadFailed, kWriteFailed, kStopped } state = kDone;
    // Taken where the call failed, before any other call can change it.
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), buffer.get(), kCopyBufferSize, &got, nullptr)) {
            error = GetLastError();
            state = kReadFailed;
            break;
        }
        DWORD written = 0;
        if (got > 0 && !WriteFile(out.Get(), buffer.get(), got, &written, nullptr)) {
            error = GetLastError();
            state = kWriteFailed;
            break;
        }
        // A write that succeeds short has set no error: the disk is full
        // (Wine reports a full disk met in the middle of a write so).
        if (written != got) {
            error = ERROR_DISK_FULL;
            state = kWriteFailed;
            break;
        }
        if (got < kCopyBufferSize) break;
        if (StopRequested()) {
            state = kStopped;
            break;
        }
    }
    if (state == kDone) return;
    if (state == kStopped) {
        out.Reset();
        DeleteFileA(dest.c_str());
        throw OperationCancelled{};
    }

    // A short copy is never left looking like a good one.
    const std::string cause = SystemErrorText(error);
    out.Reset();
    DeleteFileA(dest.c_str());
    if (state == kReadFailed) throw WithContext(EReadError(Format("Cannot read file %s", source)), source, cause);
    throw WithContext(EWriteError(Format("Cannot write file %s", dest)), dest, cause);
}

}  // namespace

void CopyFileTo(const std::string& source, const std::string& destArg) {
    std::string dest = files::FullPath(destArg);
    if (HasAttr(dest, FILE_ATTRIBUTE_DIRECTORY)) dest = IncludeTrailingBackslash(dest) + FileNameOf(source);

    UniqueFile in = OpenSource(source);
    UniqueFile out(CreateFileA(dest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        throw WithContext(EFCreateError(Format("Cannot create file %s", dest)), dest, LastErrorText());
    CopyBytes(std::move(in), std::move(out), source, dest);
}

bool CopyFileToNew(const std::string& source, const std::string& dest) {
    UniqueFile in = OpenSource(source);
    // Creating is the test: one look-up of a name that is not there (Wine
    // lists the folder for each such look-up).
    UniqueFile out(CreateFileA(dest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
        throw WithContext(EFCreateError(Format("Cannot create file %s", dest)), dest, SystemErrorText(error));
    }
    CopyBytes(std::move(in), std::move(out), source, dest);
    return true;
}

bool HasAttr(const std::string& fileName, WORD attr) {
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    // The comparison with attr asks for all its bits, not just one. A missing file is ruled out
    // first because its result has every bit set.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attr) == attr;
}

void ExecuteFile(const std::string& fileName, const std::string& params, const std::string& folder,
                 int showCmd, HWND owner) {
    ShellExecuteA(owner, nullptr, fileName.c_str(), params.c_str(), folder.c_str(), showCmd);
}

}  // namespace pellmark::win32
