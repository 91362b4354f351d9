// A file system for tests that breaks on purpose: it passes everything to
// another file system and injects the failures a real disk has, raising them
// exactly as the file layer does (same exception types, fixed messages, path
// and a system-like cause text).
//   - a full disk: writes succeed until N bytes in all have been written;
//   - a read error at an offset of one file (named, or the Nth one opened);
//   - an open or create failure of the Nth file opened.
// Files are counted from 1 in the order they are opened, whatever the mode.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"

namespace pellmark::testing {

inline constexpr const char* kDiskFullText = "No space left on device";
inline constexpr const char* kReadFaultText = "Input/output error";
inline constexpr const char* kOpenFaultText = "Permission denied";

class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

    // The disk is full once `bytes` bytes have been written through this file
    // system; the write that crosses the line writes what fits, then fails.
    void FailWritesAfter(int64_t bytes) { writeBudget_ = bytes; }
    // Reading byte `offset` of the file at `path` (compared in host form)
    // fails; the bytes before it are read.
    void FailReadAt(const std::string& path, int64_t offset);
    // Reading byte `offset` of the nth file opened fails.
    void FailReadOfNthOpened(int n, int64_t offset);
    // Opening or creating the nth file fails.
    void FailOpenOfNth(int n) { failOpen_ = n; }
    // FreeSpace answers this for every path (-1: cannot tell).
    void ReportFreeSpace(double bytes) { freeSpace_ = bytes; }

    int OpenCount() const { return opens_; }
    int64_t BytesWritten() const { return written_; }
    // Every path opened, in order.
    const std::vector<std::string>& Opened() const { return opened_; }

    std::unique_ptr<OpenFile> Open(const std::string& path, FileMode mode) override;
    std::string HostPath(const std::string& path) override { return inner_.HostPath(path); }
    bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
    bool FolderExists(const std::string& path) override { return inner_.FolderExists(path); }
    bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
    FsStatus CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
    FsStatus RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
    FsStatus SetAttributes(const std::string& path, uint32_t attributes) override {
        return inner_.SetAttributes(path, attributes);
    }
    uint32_t GetAttributes(const std::string& path) override { return inner_.GetAttributes(path); }
    bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) override {
        return inner_.FileDosDateTime(path, dosDateTime);
    }
    double FreeSpace(const std::string& path) override { return freeSpace_ ? *freeSpace_ : inner_.FreeSpace(path); }
    double DriveFreeSpace(int drive) override { return inner_.DriveFreeSpace(drive); }
    std::string FullPath(const std::string& path) override { return inner_.FullPath(path); }

private:
    class FaultyFile;
    friend class FaultyFile;

    struct ReadFault {
        std::string Path;  // empty: by number
        int Nth = 0;
        int64_t Offset = 0;
    };

    // How many of `count` bytes may still be written; counts them as written.
    int32_t TakeWriteRoom(int32_t count);

    FileSystem& inner_;
    std::optional<int64_t> writeBudget_;
    int64_t written_ = 0;
    std::vector<ReadFault> readFaults_;
    int failOpen_ = 0;
    std::optional<double> freeSpace_;
    int opens_ = 0;
    std::vector<std::string> opened_;
};

}  // namespace pellmark::testing
