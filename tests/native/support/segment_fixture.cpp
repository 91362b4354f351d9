/*
 * Builds the segment sets the tests feed to a reader, in memory first and then on disk.
 * MakeArchive turns members into archive bytes, and RawStream lines up those bytes and their
 * record headers in one flat buffer. WriteSegments cuts that buffer into files without looking at
 * record borders, so a cut can fall inside a header, a template or an archive. Prepare then points
 * a reader at the folder, and ScriptedQuestions stands in for the user when the reader asks for a
 * segment.
 */
#include "tests/native/support/segment_fixture.h"

#include <algorithm>
#include <filesystem>

#include "engine/fs/files.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark::testing {

namespace fs = std::filesystem;

Bytes MakeArchive(const std::vector<Member>& members, pellmark::TCompressionMethod method, int32_t key) {
    pellmark::TArchiveWriter writer;
    writer.SetMethod(method);
    writer.SetKey(key);
    for (const auto& m : members) writer.AddMember(m.Name, m.Data, 0x00210000, pellmark::faArchive);
    pellmark::MemoryStream out;
    writer.Write(out);
    return out.Data();
}

void RawStream::SetHeader(uint16_t count) { Append(pellmark::EncodeSetHeader(count)); }

// The header's lengths are taken from the template and archive appended after it, in that order,
// so they agree with the data. The template length is cast to 16 bits, so a template must stay
// below 65536 bytes. The width goes in as given and is not compared with the name list.
void RawStream::Scan(const std::string& templ, int32_t width, const Bytes& nameListArchive, uint8_t scanInfo,
                     uint16_t codePage) {
    pellmark::ScanHeader h;
    h.CodePage = codePage;
    h.TemplateLength = static_cast<uint16_t>(templ.size());
    h.ScanInfo = scanInfo;
    h.RecordWidth = width;
    h.NameListSize = static_cast<int32_t>(nameListArchive.size());
    Append(pellmark::EncodeScanHeader(h));
    Append(TextBytes(templ));
    Append(nameListArchive);
}

// Width 0 means the length in bytes of the longest name, and at least 1: "a.txt" and "readme.txt"
// give 10, an empty list gives 1. Another width is passed on as it is, even when a name is longer.
void RawStream::ScanNames(const std::string& templ, const std::vector<std::string>& names, int32_t width,
                          uint16_t codePage) {
    if (width == 0) {
        width = 1;
        for (const auto& n : names) width = std::max(width, static_cast<int32_t>(n.size()));
    }
    Scan(templ, width, MakeArchive({{"names.lst", pellmark::NameListText(names, width)}}), 0, codePage);
}

// The sequence number is the caller's and is not checked against earlier archives, so a test can
// repeat or skip one.
void RawStream::Archive(uint16_t sequence, const Bytes& archive) {
    Append(pellmark::EncodeArcHeader(sequence, static_cast<int32_t>(archive.size())));
    Append(archive);
}

// The loop runs once more than there are slices, and that last turn takes the rest. A stream of
// 100 bytes with slices {30, 0} gives three files with 30, 0 and 70 data bytes; with no slices,
// everything goes into one file.
std::vector<std::string> WriteSegments(const std::string& dir, const Bytes& stream,
                                       const std::vector<size_t>& slices, const std::string& base) {
    std::vector<std::string> paths;
    size_t pos = 0;
    for (size_t i = 0; i <= slices.size(); ++i) {
        // A slice larger than what is left is cut down to it, and later files then carry only
        // their header. This also keeps pos within the stream, so the unsigned subtraction cannot
        // wrap.
        const size_t len = i < slices.size() ? std::min(slices[i], stream.size() - pos) : stream.size() - pos;
        const auto header = pellmark::EncodeSegmentHeader(static_cast<uint16_t>(i + 1));
        // Sized once and filled: no vector growth, which GCC 12 at -O3 misreads as an overflow.
        Bytes file(header.size() + len);
        std::copy(header.begin(), header.end(), file.begin());
        std::copy_n(stream.begin() + static_cast<long>(pos), len, file.begin() + static_cast<long>(header.size()));
        pos += len;
        const std::string path = (fs::path(dir) / pellmark::SegmentFileName(base, "", static_cast<uint32_t>(i + 1))).string();
        WriteFile(path, file);
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> WriteEvenSegments(const std::string& dir, const Bytes& stream, size_t sliceSize,
                                           const std::string& base) {
    std::vector<size_t> slices;
    // The last slice is left to WriteSegments, hence the strict comparison: 200 bytes in slices of
    // 100 push one slice and make two files, not a third empty one, while 250 bytes make 100, 100
    // and 50. sliceSize must be above 0, or pos would never advance.
    for (size_t pos = sliceSize; pos < stream.size(); pos += sliceSize) slices.push_back(sliceSize);
    return WriteSegments(dir, stream, slices, base);
}

bool ScriptedQuestions::ConfirmMount(const std::string& message) {
    confirmMessages.push_back(message);
    return onConfirm ? onConfirm(message) : false;
}

bool ScriptedQuestions::AskFolder(const std::string& caption, const std::string& prompt, std::string& folder) {
    askCaptions.push_back(caption);
    askPrompts.push_back(prompt);
    // The folder is both input and output, so the proposed value has to be saved before the
    // callback can overwrite it.
    askInitial.push_back(folder);
    return onAsk ? onAsk(caption, prompt, folder) : false;
}

void Prepare(pellmark::TSegArchiver& reader, const std::string& segDir, const std::string& tmpDir,
             const std::string& outDir) {
    reader.SetSegBaseName("disk");
    reader.SetSegDir(segDir);
    reader.SetSegTmpDir(tmpDir);
    reader.SetSegPopUp(false);
    // The lambda holds its own copy of outDir because the reader calls it after Prepare has
    // returned. substr(2) drops the drive, so "C:\Payload\a.txt" becomes "\Payload\a.txt" below
    // outDir; a path shorter than two characters would throw.
    reader.SetOnCheckFile([outDir](std::string& path, pellmark::TCProcessMode) {
        path = pellmark::files::JoinPath(outDir, path.substr(2));
    });
}

std::string MissingMessage(const std::string& segName) {
    return "Unable to locate \"" + segName + "\" on this segment!\n\rCorrect and then press OK, or Cancel to abort";
}

// The extern declaration in the header gives this constant external linkage; a const pointer
// defined without it would be local to this file.
const char* const kWrongSegmentMessage =
    "Incorrect segmented mounted!\n\rCorrect and then press OK, or Cancel to abort";

}  // namespace pellmark::testing
