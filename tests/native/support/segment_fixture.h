// Segment sets for the segment and tool tests: raw data streams assembled
// record by record and cut into segment files wherever a test wants, and
// scripted answers to the reader's questions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/archive/archive_writer.h"
#include "engine/segment/seg_questions.h"
#include "engine/segment/seg_records.h"
#include "engine/segment/segment.h"

namespace pellmark::testing {

using Bytes = std::vector<uint8_t>;

// A member of a test archive.
struct Member {
    std::string Name;
    Bytes Data;
};

// An archive made by the archive writer, in memory.
Bytes MakeArchive(const std::vector<Member>& members, pellmark::TCompressionMethod method = pellmark::coNone,
                  int32_t key = 0);

// A raw data stream, assembled record by record, so tests can also break it.
struct RawStream {
    Bytes Data;
    void Append(const Bytes& b) { Data.insert(Data.end(), b.begin(), b.end()); }
    template <size_t N>
    void Append(const std::array<uint8_t, N>& b) { Data.insert(Data.end(), b.begin(), b.end()); }
    void SetHeader(uint16_t count);
    // Scan record with the given name-list archive (empty: L = 0).
    // codePage: the mark of the record's names (0: none).
    void Scan(const std::string& templ, int32_t width, const Bytes& nameListArchive, uint8_t scanInfo = 0,
              uint16_t codePage = 0);
    // Scan record whose name list is built from names, padded to width.
    void ScanNames(const std::string& templ, const std::vector<std::string>& names, int32_t width = 0,
                   uint16_t codePage = 0);
    void Archive(uint16_t sequence, const Bytes& archive);
};

// Writes the stream into segment files base.001 … of dir; slice i carries
// slices[i] data bytes (0 makes an 8-byte segment); the last slice takes the
// rest. Returns the segment paths.
std::vector<std::string> WriteSegments(const std::string& dir, const Bytes& stream,
                                       const std::vector<size_t>& slices, const std::string& base = "disk");
// Equal slices of the given size.
std::vector<std::string> WriteEvenSegments(const std::string& dir, const Bytes& stream, size_t sliceSize,
                                           const std::string& base = "disk");

// Questions answered by callbacks; unset answers are Cancel. Records every
// question.
class ScriptedQuestions : public pellmark::SegmentQuestions {
public:
    std::function<bool(const std::string&)> onConfirm;
    std::function<bool(const std::string&, const std::string&, std::string&)> onAsk;
    std::vector<std::string> confirmMessages;
    std::vector<std::string> askCaptions;
    std::vector<std::string> askPrompts;
    std::vector<std::string> askInitial;
    int processed = 0;
    int repainted = 0;

    bool ConfirmMount(const std::string& message) override;
    bool AskFolder(const std::string& caption, const std::string& prompt, std::string& folder) override;
    void ProcessMessages() override { ++processed; }
    void RepaintOwner() override { ++repainted; }
};

// Points a reader at a folder: base name disk, no pop-up, temp files in
// tmpDir, members written below outDir at their template path without the
// drive (as the setup program places them below its work folder).
void Prepare(pellmark::TSegArchiver& reader, const std::string& segDir, const std::string& tmpDir,
             const std::string& outDir);

// Expected message of the missing-segment box.
std::string MissingMessage(const std::string& segName);
extern const char* const kWrongSegmentMessage;

}  // namespace pellmark::testing
