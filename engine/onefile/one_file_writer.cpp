#include "engine/onefile/one_file_writer.h"


#include "engine/core/paths.h"
#include "engine/bootstrap/run_folders.h"
#include "engine/fs/files.h"
#include "engine/core/crc32.h"
#include "engine/onefile/one_file_layout.h"
#include "engine/onefile/one_file_reader.h"
#include "engine/segment/seg_names.h"

namespace pellmark {
namespace {

constexpr int32_t kChunk = 64 * 1024;

// Writes to the target and keeps the CRC-32 of everything written.
class ChecksummedOutput {
public:
    // Keeps only a reference, so the stream must outlive this object.
    explicit ChecksummedOutput(Stream& out) : out_(out) {}

    void Write(const void* data, size_t size) {
        // The narrowing cast relies on small pieces: callers pass a short header or at most 64 KB.
        out_.WriteBuffer(data, static_cast<int32_t>(size));
        crc_ = Crc32Update(crc_, data, size);
    }
    // Finishes a copy of the running value, so writing could go on afterwards.
    uint32_t Crc() const { return Crc32Finish(crc_); }

private:
    Stream& out_;
    uint32_t crc_ = kCrc32Start;
};

// Copies the whole file at path; its size at opening must be what it
// yields. Returns that size. The header, when given, goes first.
uint64_t CopyFile(const std::string& path, ChecksummedOutput& out, const std::string* memberName) {
    FileStream in(path, FileMode::OpenReadDenyWrite);
    const uint64_t size = static_cast<uint64_t>(in.Size());
    if (memberName) {
        // The size is written ahead of the data, so it has to be known before copying; the count
        // below confirms that it was right.
        const std::string header = EncodeOneFileMemberHeader(*memberName, size);
        out.Write(header.data(), header.size());
    }
    std::vector<uint8_t> buffer(kChunk);
    uint64_t copied = 0;
    // A short read is fine and the loop goes on; it stops when nothing more comes.
    for (int32_t got; (got = in.Read(buffer.data(), kChunk)) > 0;) {
        out.Write(buffer.data(), static_cast<size_t>(got));
        copied += static_cast<uint64_t>(got);
    }
    if (copied != size) {
        throw WithContext(EReadError("Stream read error"), path,
                          "size changed while reading (" + std::to_string(size) + " bytes at opening, " +
                              std::to_string(copied) + " read)");
    }
    return size;
}

// Full paths make relative and absolute spellings comparable, and lower-casing follows Windows,
// where file names normally ignore case.
bool SamePath(const std::string& a, const std::string& b) {
    return AnsiLowerCase(files::FullPath(a)) == AnsiLowerCase(files::FullPath(b));
}

void CheckInputs(const std::string& program, const std::vector<std::string>& mediumFiles, const std::string& target) {
    if (mediumFiles.size() < 3 || mediumFiles.size() > kOneFileMaxSegments + 2)
        throw EOneFileError("A one-file setup needs install.cfg, finstall.cfg and 1 to " +
                            std::to_string(kOneFileMaxSegments) + " segments, not " +
                            std::to_string(mediumFiles.size()) + " files");
    for (size_t i = 0; i < mediumFiles.size(); ++i) {
        const std::string expected = OneFileMemberName(static_cast<uint32_t>(i));
        if (FileNameOf(mediumFiles[i]) != expected)
            throw WithContext(EOneFileError("Expected " + expected + " here"), mediumFiles[i], std::string());
        if (SamePath(mediumFiles[i], target))
            throw WithContext(EOneFileError("The one-file setup would replace its own input"), target, std::string());
    }
    if (SamePath(program, target))
        throw WithContext(EOneFileError("The one-file setup would replace its own input"), target, std::string());
    switch (ProbeOneFile(program)) {
        case OneFileKind::Plain:
            break;
        case OneFileKind::Medium:
            throw WithContext(EOneFileError("The setup program already carries a medium"), program, std::string());
        case OneFileKind::Damaged:
            throw WithContext(EOneFileError("The setup program is damaged"), program,
                              "its file does not end where the program does");
    }
}

}  // namespace

void WriteOneFile(const std::string& program, const std::vector<std::string>& mediumFiles,
                  const std::string& target) {
    CheckInputs(program, mediumFiles, target);
    files::WriteOrRemove(target, [&](FileStream& file) {
        ChecksummedOutput out(file);
        OneFileTrailer trailer;
        trailer.ProgramSize = CopyFile(program, out, nullptr);
        for (const auto& path : mediumFiles) {
            const std::string name = FileNameOf(path);
            CopyFile(path, out, &name);
        }
        trailer.MemberCount = static_cast<uint32_t>(mediumFiles.size());
        trailer.DataCrc = out.Crc();
        uint8_t bytes[kOneFileTrailerSize];
        EncodeOneFileTrailer(trailer, bytes);
        file.WriteBuffer(bytes, kOneFileTrailerSize);
    });
}

}  // namespace pellmark
