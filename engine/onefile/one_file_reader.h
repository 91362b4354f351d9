// Reading a one-file setup (layout: engine/onefile/one_file_layout.h): is
// there a medium in this program at all, is it whole, and writing its files
// and the program alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/files.h"
#include "engine/onefile/one_file_layout.h"

namespace pellmark {

enum class OneFileKind {
    Plain,    // the program and nothing after it: an ordinary setup.exe
    Medium,   // a sound-looking trailer (the data is checked on opening)
    Damaged,  // more or less than the program and no trailer that holds: refuse the file
};

// What a setup program's file holds, from its bytes. A PE file is a plain
// program when it ends where its headers say the program ends (see
// PeImageEnd), a medium when a trailer at the very end says the appended
// data starts exactly there, and damaged otherwise: cut short by a broken
// download, a trailer cut or changed, bytes added after it. Bytes that are
// no PE file are told apart by the trailer alone (plain without any trace
// of one). Reads the headers and the last bytes only; read errors raise.
OneFileKind ProbeOneFile(Stream& file);
// The same for the file at path. File errors raise.
OneFileKind ProbeOneFile(const std::string& path);

struct OneFileMember {
    std::string Name;
    uint64_t Offset = 0;  // of its data in the file
    uint64_t Size = 0;
};

// An open one-file setup that has passed every check: trailer, the CRC-32
// of the whole file before the trailer, and the member list (the expected
// names in order, sizes that fit, nothing left over). The file stays open,
// and others may not write to it, until this object goes away.
class OneFileMedium {
public:
    // EOneFileError for a file that carries no sound medium; file errors
    // keep their types.
    explicit OneFileMedium(const std::string& path);

    const std::vector<OneFileMember>& Members() const { return members_; }
    uint64_t ProgramSize() const { return programSize_; }

    // Writes every member into folder (which must exist) under its name and
    // returns the paths written. A file of that name already there is
    // refused before anything is written; after a failure nothing written
    // here remains.
    std::vector<std::string> ExtractTo(const std::string& folder);

    // Writes the program alone (the bytes before the appended data) to
    // target; after a failure no target remains.
    void WriteProgram(const std::string& target);

private:
    void CheckWholeFileCrc(uint64_t end, uint32_t expected);
    void ReadMemberList(uint64_t end, uint32_t count);
    void CopyRange(uint64_t offset, uint64_t size, Stream& out);

    std::string path_;
    std::unique_ptr<FileStream> file_;
    uint64_t programSize_ = 0;
    std::vector<OneFileMember> members_;
};

// The medium the setup program at programPath carries, checked whole before
// anything is written: none for a plain program; EOneFileError for a damaged
// one (see ProbeOneFile), even when what follows the program would read as
// a medium on its own, so that such a file never falls back to another
// medium. File errors keep their types.
std::unique_ptr<OneFileMedium> OpenCarriedMedium(const std::string& programPath);

}  // namespace pellmark
