// Segmented sets from arbitrary bytes: the input is cut into up to three
// segment files in a scratch folder and extracted through the expansion
// session with every question answered Cancel. Must not crash or hang, must write nothing outside the
// output folder and nothing beside the segments and that folder.
//
// Input: byte 0 picks how many leading segments get a fixed slice (0 to 2);
// that many following bytes are their slice lengths; the rest is the data
// stream, whose remainder goes to the last segment.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "engine/segment/seg_names.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Root() {
    static const fs::path root = [] {
        const fs::path p = fs::temp_directory_path() / ("pellmark-fuzz-segment-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return root;
}

void WriteSegment(const fs::path& path, uint16_t number, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint8_t header[8] = {'S', 'S', 'e', 'g', 0, 0, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    out.write(reinterpret_cast<const char*>(header), 8);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool IsBelow(const std::string& path, const fs::path& folder) {
    const std::string f = folder.string() + "/";
    return path.compare(0, f.size(), f) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path segs = Root() / "segs", out = Root() / "out";
    std::error_code ec;
    for (const auto& d : {segs, out}) {
        fs::remove_all(d, ec);
        fs::create_directories(d);
    }
    if (size == 0) return 0;

    size_t pos = 1;
    const size_t fixed = data[0] % 3;
    std::vector<size_t> slices;
    for (size_t i = 0; i < fixed && pos < size; ++i) slices.push_back(data[pos++]);
    uint16_t number = 1;
    for (size_t slice : slices) {
        const size_t n = std::min(slice, size - pos);
        WriteSegment(segs / pellmark::SegmentFileName("disk", "", number), number, data + pos, n);
        pos += n;
        ++number;
    }
    WriteSegment(segs / pellmark::SegmentFileName("disk", "", number), number, data + pos, size - pos);

    pellmark::ExpansionRequest request;
    request.Source = pellmark::ExpansionSource::SegmentSet;
    request.SetFolder = segs.string();
    request.TargetRoot = out.string();
    // Members above 1 MB are refused through the space check, so a few
    // bytes cannot ask for gigabytes of output.
    request.CheckSpace = true;
    request.FreeSpace = [](int, const std::string&) { return 1048576.0; };
    pellmark::ExpansionObserver cancelsEverything;
    const pellmark::ExpansionResult result = pellmark::RunExpansion(request, cancelsEverything);
    for (const auto& path : result.Written) {
        if (!IsBelow(pellmark::files::HostPath(path), out)) {
            std::fprintf(stderr, "written outside the output folder: %s\n", path.c_str());
            std::abort();
        }
    }

    // Nothing but the two folders, and nothing new beside the segments.
    for (const auto& e : fs::directory_iterator(Root())) {
        if (e.path() != segs && e.path() != out) {
            std::fprintf(stderr, "stray file %s\n", e.path().c_str());
            std::abort();
        }
    }
    for (const auto& e : fs::directory_iterator(segs)) {
        if (e.path().filename().string().rfind("disk.", 0) != 0) {
            std::fprintf(stderr, "stray file %s\n", e.path().c_str());
            std::abort();
        }
    }
    return 0;
}
