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
    Plain,    // no trailer: an ordinary program
    Medium,   // a sound-looking trailer (the data is checked on opening)
    Damaged,  // trailer remains that do not hold: refuse the file
};

// Reads only the file's last bytes. File errors raise.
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

}  // namespace pellmark
