// FileStream and the files:: functions: thin forwarders to the current file
// system, plus the path text helpers every platform shares.
#include "engine/fs/files.h"

#include <atomic>

namespace pellmark {

namespace {
// Not owned. Null means the native file system, so no start-up step has to fill it.
std::atomic<FileSystem*> installed{nullptr};
}  // namespace

FileSystem& CurrentFileSystem() {
    FileSystem* fs = installed.load(std::memory_order_acquire);
    return fs ? *fs : NativeFileSystem();
}

// The exchange installs fs and fetches its predecessor in one step, so scopes can nest. fs must
// outlive the scope, and scopes must end in reverse order: ending the outer one first would unseat
// the inner one's file system, and the inner one would later put the outer one's back.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs)
    : previous_(installed.exchange(&fs, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() { installed.store(previous_, std::memory_order_release); }

// ---- FileStream -----------------------------------------------------------------

FileStream::FileStream(const std::string& path, FileMode mode)
    : path_(path), file_(CurrentFileSystem().Open(path, mode)) {}

FileStream::~FileStream() = default;

// The stream keeps the OpenFile it got at opening, so a later ScopedFileSystem does not affect it.
// Once file_ is null, the methods below answer 0 or false instead of reaching through it.
void FileStream::Close() { file_.reset(); }

int32_t FileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || !file_) return 0;
    return file_->Read(buffer, count);
}

int32_t FileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || !file_) return 0;
    return file_->Write(buffer, count);
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    return file_ ? file_->Seek(offset, origin) : 0;
}

int64_t FileStream::Size() { return file_ ? file_->Size() : 0; }

bool FileStream::SetDosDateTime(int32_t dosDateTime) {
    return file_ && file_->SetDosDateTime(dosDateTime);
}

// ---- files:: ----------------------------------------------------------------------

namespace files {

std::string HostPath(const std::string& path) { return CurrentFileSystem().HostPath(path); }
bool FileExists(const std::string& path) { return CurrentFileSystem().FileExists(path); }
bool FolderExists(const std::string& path) { return CurrentFileSystem().FolderExists(path); }
bool IsLink(const std::string& path) { return CurrentFileSystem().IsLink(path); }
// FsStatus converts to bool only explicitly, hence the cast. The cause text is dropped here; a
// caller that needs it has to ask CurrentFileSystem() itself.
bool CreateFolder(const std::string& path) { return static_cast<bool>(CurrentFileSystem().CreateFolder(path)); }
bool RemoveFile(const std::string& path) { return static_cast<bool>(CurrentFileSystem().RemoveFile(path)); }

bool SetAttributes(const std::string& path, uint32_t attributes) {
    return static_cast<bool>(CurrentFileSystem().SetAttributes(path, attributes));
}

uint32_t GetAttributes(const std::string& path) { return CurrentFileSystem().GetAttributes(path); }

bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) {
    return CurrentFileSystem().FileDosDateTime(path, dosDateTime);
}

double FreeSpace(const std::string& path) { return CurrentFileSystem().FreeSpace(path); }
double DriveFreeSpace(int drive) { return CurrentFileSystem().DriveFreeSpace(drive); }
std::string FullPath(const std::string& path) { return CurrentFileSystem().FullPath(path); }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    std::string n = name;
    // Without this, "C:\App" and "\a.txt" would join as "C:\App\\a.txt".
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
    // back() needs a non-empty folder, which the early return ensures.
    const char last = folder.back();
    if (last == '\\' || last == '/') return folder + n;
    return folder + "\\" + n;
}

std::string ReadWholeFile(const std::string& path) {
    FileStream in(path, FileMode::OpenReadDenyWrite);
    std::string bytes;
    char buffer[64 * 1024];
    for (int32_t got; (got = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
}

}  // namespace files
}  // namespace pellmark
