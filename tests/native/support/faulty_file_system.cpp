/*
 * Puts the injected faults between a caller and a real file system. Open numbers and records each
 * attempt, raises the armed open failure or wraps the inner file in a FaultyFile together with its
 * read fault. A read fault is fixed at that moment, so it must be armed before the file is opened.
 * The write budget stays with the owner, is shared by all files and is consulted at each write.
 * The files refer back to their owner, which must outlive them.
 */
#include "tests/native/support/faulty_file_system.h"

#include <algorithm>

namespace pellmark::testing {

// An open file of the inner file system with the faults that concern it.
class FaultyFileSystem::FaultyFile : public OpenFile {
public:
    FaultyFile(FaultyFileSystem& owner, std::unique_ptr<OpenFile> inner, std::string path,
               std::optional<int64_t> readFault)
        : owner_(owner), inner_(std::move(inner)), path_(std::move(path)), readFault_(readFault) {}

    int32_t Read(void* buffer, int32_t count) override {
        if (readFault_) {
            // Asked anew at each read, so seeks by the caller count; moving by 0 leaves the
            // position alone.
            const int64_t position = inner_->Seek(0, SeekOrigin::Current);
            // With a fault at 10, a read of 8 bytes from position 4 delivers 6 bytes and fails. A
            // retry from 10 fails at once, while a read from 11 passes.
            if (*readFault_ < position + count && *readFault_ >= position) {
                // What lies before the bad spot comes in; then the read fails.
                const auto before = static_cast<int32_t>(*readFault_ - position);
                if (before > 0) inner_->Read(buffer, before);
                throw ReadFailure(path_, kReadFaultText);
            }
        }
        return inner_->Read(buffer, count);
    }

    int32_t Write(const void* buffer, int32_t count) override {
        const int32_t room = owner_.TakeWriteRoom(count);
        if (room > 0) inner_->Write(buffer, room);
        if (room < count) throw WriteFailure(path_, kDiskFullText);
        return count;
    }

    int64_t Seek(int64_t offset, SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    int64_t Size() override { return inner_->Size(); }
    bool SetDosDateTime(int32_t dosDateTime) override { return inner_->SetDosDateTime(dosDateTime); }

private:
    FaultyFileSystem& owner_;
    std::unique_ptr<OpenFile> inner_;
    std::string path_;
    std::optional<int64_t> readFault_;
};

void FaultyFileSystem::FailReadAt(const std::string& path, int64_t offset) {
    readFaults_.push_back({path, 0, offset});
}

void FaultyFileSystem::FailReadOfNthOpened(int n, int64_t offset) { readFaults_.push_back({"", n, offset}); }

int32_t FaultyFileSystem::TakeWriteRoom(int32_t count) {
    if (!writeBudget_) {
        // Counted without a budget too, so a budget set later includes what was already written.
        written_ += count;
        return count;
    }
    // With a budget of 100 and 95 bytes written, a request for 20 gets 5 and the next gets 0. The
    // clamp also gives 0 if the budget lies below the amount already written.
    const auto room = static_cast<int32_t>(std::clamp<int64_t>(*writeBudget_ - written_, 0, count));
    written_ += room;
    return room;
}

std::unique_ptr<OpenFile> FaultyFileSystem::Open(const std::string& path, FileMode mode) {
    // Numbered and recorded before anything can fail, so a failed attempt uses up a number too.
    // Since numbers start at 1, a failOpen_ of 0 matches no file.
    const int n = ++opens_;
    opened_.push_back(path);
    if (n == failOpen_) {
        if (mode == FileMode::Create) throw CreateFailure(path, kOpenFaultText);
        throw OpenFailure(path, kOpenFaultText);
    }
    std::optional<int64_t> readFault;
    for (const auto& fault : readFaults_) {
        const bool hit = fault.Path.empty() ? fault.Nth == n : inner_.HostPath(fault.Path) == inner_.HostPath(path);
        // The search does not stop at a hit, so the fault armed last wins.
        if (hit) readFault = fault.Offset;
    }
    return std::make_unique<FaultyFile>(*this, inner_.Open(path, mode), path, readFault);
}

}  // namespace pellmark::testing
