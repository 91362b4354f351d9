#include "win32/install/text_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/install/install_machine.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

// A temporary file that is deleted unless Keep() was called.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) DeleteFileA(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

template <class E>
[[noreturn]] void Fail(const char* verb, const std::string& path, DWORD error) {
    throw WithContext(E(std::string("Cannot ") + verb + " file " + path), path, SystemErrorText(error));
}

// Writes in pieces of at most 1 MiB, so the length always fits a DWORD: 2.5 MiB goes out as 1, 1
// and 0.5 MiB. A short write is continued from where it stopped.
bool WriteAll(HANDLE file, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr)) return false;
        if (written == 0) {
            // WriteFile reported success here and so left no useful error; the caller builds its
            // message from GetLastError. Without this exit the loop would never end.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        if (got == 0) return text;
        if (got > maxBytes - text.size()) return std::nullopt;
        text.append(buffer, got);
    }
}

void ReplaceWholeFile(const std::string& path, const std::string& text) {
    // Windows refuses to move over a read-only file; Wine does not. Refuse
    // it here, before anything is written, so both behave alike.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        Fail<EWriteError>("write", path, ERROR_ACCESS_DENIED);

    // The new text goes beside the file under its one replacement name: what
    // a run killed here leaves is found and removed by its undo.
    TemporaryFile temp(install::ReplacementPathOf(path));

    UniqueFile file(CreateFileA(temp.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) Fail<EFCreateError>("create", path, GetLastError());
    if (!WriteAll(file.Get(), text) || !FlushFileBuffers(file.Get()) || !file.Close())
        Fail<EWriteError>("write", path, GetLastError());
    if (!MoveFileExA(temp.Path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail<EWriteError>("write", path, GetLastError());
    temp.Keep();
}

}  // namespace pellmark::win32
