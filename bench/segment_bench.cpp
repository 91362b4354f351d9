// Segmented sets: expanding a floppy-sized -lh5- set of a ~20 MB mixed
// payload (generated text plus binaries from /usr/bin and /usr/lib, taken in
// name order), against expanding the same members from the one archive file
// (the component's expansion and the expansion session's, each way) and
// against the raw -lh5- decode of them; the peak heap of the expansion;
// building the same medium.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/archive/archive_writer.h"
#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "engine/segment/segment.h"
#include "engine/segment/set_writer.h"

// ---- Heap accounting: current and peak bytes held through operator new ----
namespace {
// Sum of the sizes asked for, without the 16-byte prefixes or malloc's own overhead. Atomic
// because allocations may come from several threads.
std::atomic<int64_t> heapNow{0};
// Highest value of heapNow since the last reset; BM_ExpandSet sets it back to the current level
// before each expansion.
std::atomic<int64_t> heapPeak{0};

// Puts a 16-byte prefix holding the requested size before each block, so that CountedFree knows
// how much to subtract. A request for 100 bytes takes 116 from malloc, adds 100 to heapNow and
// returns the address 16 bytes in. Sixteen bytes, rather than the size of a size_t, keep the
// 16-byte alignment malloc gives on common 64-bit platforms.
void* CountedAlloc(size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    // The atomic addition returns the new total, so now is the level right after this allocation
    // even while other threads allocate.
    const int64_t now = heapNow += static_cast<int64_t>(size);
    int64_t peak = heapPeak.load();
    // A failed exchange reloads peak with the stored value. The loop ends once this total is
    // recorded or another thread has recorded one at least as high, so the body has nothing to do.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void CountedFree(void* p) {
    // Deleting null is legal, and there is no prefix in front of it to read.
    if (!p) return;
    void* base = static_cast<char*>(p) - 16;
    // The size must be read before the block is freed, because the prefix is part of that block.
    heapNow -= static_cast<int64_t>(*static_cast<size_t*>(base));
    std::free(base);
}
}  // namespace

// These replacements hold for the whole program, engine included, and belong together: a block
// from CountedAlloc must end in CountedFree, since the address handed out is not the one malloc
// returned.
void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
// The size passed by the compiler is ignored; the prefix gives the same answer for sized and
// unsized deletes.
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

namespace fs = std::filesystem;
using namespace pellmark;

// Lower limits rather than exact sizes: text and binaries are added as whole files until the limit
// is reached, so the payload can end up somewhat larger.
constexpr int64_t kTextBytes = 8 * 1024 * 1024;
constexpr int64_t kBinaryBytes = 12 * 1024 * 1024;

// Everything on disk lies below root. Each entry of members pairs a payload file with its stored
// name, and payloadBytes is the plain size that all the rates here are based on.
struct Medium {
    fs::path root;
    std::vector<SetMemberInput> members;
    int64_t payloadBytes = 0;
    std::string archive;
    std::string setDir;
};

std::string GeneratedText(size_t size, uint32_t seed) {
    static const char* const words[] = {"setup", "install", "folder", "program", "file", "windows", "registry",
                                        "shortcut", "the", "a", "of", "and", "to", "in", "is", "copy", "disk",
                                        "segment", "archive", "member", "checksum", "version", "user", "data"};
    std::string text;
    text.reserve(size);
    // A linear congruential generator that wraps at 32 bits, so the same size and seed give the
    // same text on each run. Seed 0 starts at x = 7.
    uint32_t x = seed * 2654435761u + 7;
    while (text.size() < size) {
        x = x * 1103515245u + 12345u;
        // The word is taken from the upper bits because the low bits of such a generator repeat
        // after short periods. With seed 0 the first step gives x >> 16 = 52332, and 52332 % 24 =
        // 12 picks "to".
        text += words[(x >> 16) % (sizeof(words) / sizeof(words[0]))];
        text += (x >> 8) % 13 == 0 ? "\r\n" : " ";
    }
    // The last word or line end may run past the size; this cuts the text to exactly the length
    // asked for.
    text.resize(size);
    return text;
}

// Regular files of /usr/bin then /usr/lib, in name order, up to the budget.
std::vector<fs::path> SystemBinaries(int64_t budget) {
    std::vector<fs::path> picked;
    for (const char* dir : {"/usr/bin", "/usr/lib"}) {
        std::vector<fs::path> all;
        std::error_code ec;
        // Errors go to ec instead of being thrown. A folder that cannot be opened is passed over,
        // and a failed increment ends the walk of that folder.
        for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // is_regular_file follows links, so a link to a file passes it; the second test is
            // what keeps links out.
            if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
                const auto size = it->file_size(ec);
                if (!ec && size > 4096 && size < 2 * 1024 * 1024) all.push_back(it->path());
            }
        }
        // A directory walk has no defined order. Without the sort, the files picked within the
        // budget could differ between file systems holding the same files.
        std::sort(all.begin(), all.end());
        for (const auto& p : all) {
            // Tested before a file is added, so the last one may overshoot the budget, by less
            // than the 2 MiB size limit above. /usr/lib contributes only what /usr/bin left open.
            if (budget <= 0) return picked;
            std::error_code sec;
            const auto size = static_cast<int64_t>(fs::file_size(p, sec));
            if (sec) continue;
            picked.push_back(p);
            budget -= size;
        }
    }
    return picked;
}

// Built on first use and shared by the benchmarks, which call it before their timed loops so that
// the building is not measured. The steps depend on each other: payload files, then the archive
// made from them, then the set made from the archive.
Medium& TheMedium() {
    static Medium m = [] {
        Medium m;
        // The process id keeps simultaneous runs apart. Cleanup composes the same path again, so
        // the two expressions must stay alike.
        m.root = fs::temp_directory_path() / ("pellmark-segment-bench-" + std::to_string(::getpid()));
        fs::create_directories(m.root / "payload" / "text");
        fs::create_directories(m.root / "payload" / "bin");
        int64_t text = 0;
        for (int i = 0; text < kTextBytes; ++i) {
            // Document i has 262,144 + 4,096 * i bytes and uses i as its seed. The loop ends after
            // document 26, when the 27 documents add up to 8,515,584 bytes.
            const std::string body = GeneratedText(256 * 1024 + static_cast<size_t>(i) * 4096, static_cast<uint32_t>(i));
            const std::string name = "text\\doc" + std::to_string(i) + ".txt";
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before its size is taken or the archive reads it.
            std::ofstream(m.root / "payload" / files::HostPath(name), std::ios::binary) << body;
            m.members.push_back({(m.root / "payload" / files::HostPath(name)).string(), name});
            text += static_cast<int64_t>(body.size());
        }
        int index = 0;
        for (const auto& p : SystemBinaries(kBinaryBytes)) {
            // Files from many folders land in one, so the running index keeps two with the same
            // file name from overwriting each other.
            const std::string name = "bin\\" + std::to_string(index++) + "_" + p.filename().string();
            const fs::path copy = m.root / "payload" / files::HostPath(name);
            fs::copy_file(p, copy, fs::copy_options::overwrite_existing);
            m.members.push_back({copy.string(), name});
        }
        for (const auto& member : m.members) m.payloadBytes += static_cast<int64_t>(fs::file_size(member.SourcePath));
        m.archive = (m.root / "payload.arc").string();
        m.setDir = (m.root / "set").string();
        fs::create_directories(m.setDir);
        BuildArchive(m.members, m.archive, coLZH5, 0, 0x2C210000);
        SetArchiveInput in;
        in.Template = "C:\\Payload\\*.*";
        in.ArchivePath = m.archive;
        for (const auto& member : m.members) in.Names.push_back(member.StoredName);
        SegmentSetWriter(m.setDir).Write({in});
        return m;
    }();
    return m;
}

void BM_ExpandSet(benchmark::State& state) {
    Medium& m = TheMedium();
    const std::string out = (m.root / "out").string();
    const std::string tmp = (m.root / "tmp").string();
    int64_t peak = 0;
    for (auto _ : state) {
        // Clearing the output of the previous round stays out of the measured time, and each
        // expansion starts with an empty folder.
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        const int64_t before = heapNow.load();
        // Starting the peak at the current level makes the difference below the expansion's own
        // share: 50 MB held before and a peak of 62 MB count as 12 MB.
        heapPeak.store(before);
        {
            // The inner scope destroys the reader within the iteration, so its teardown is part of
            // the time.
            TSegExpander reader;
            reader.SetSegBaseName("disk");
            reader.SetSegDir(m.setDir);
            reader.SetSegTmpDir(tmp);
            reader.SetSegPopUp(false);
            // Redirects each file by changing path in place. The set's template starts with "C:",
            // and substr(2) drops that drive, so C:\Payload\text\doc0.txt ends up as
            // \Payload\text\doc0.txt below out.
            reader.SetOnCheckFile([&out](std::string& path, TCProcessMode) { path = files::JoinPath(out, path.substr(2)); });
            reader.SegExpand();
        }
        // The largest peak of all iterations is reported, not an average.
        peak = std::max(peak, heapPeak.load() - before);
    }
    state.SetBytesProcessed(state.iterations() * m.payloadBytes);
    state.counters["payload_MB"] = static_cast<double>(m.payloadBytes) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["segments"] = static_cast<double>(std::distance(fs::directory_iterator(m.setDir), fs::directory_iterator()));
}
// Real time is used because processor time of the main thread would miss waiting for the disk and
// work done on other threads.
BENCHMARK(BM_ExpandSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same members out of the one archive file, with the same placement.
void BM_ExpandArchive(benchmark::State& state) {
    Medium& m = TheMedium();
    const std::string out = (m.root / "out").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        TArchiver archiver;
        archiver.SetMakeDirectories(true);
        // Members of the archive carry relative names such as text\doc0.txt, so there is no drive
        // to cut off as there is in BM_ExpandSet.
        archiver.SetOnCheckFile([&out](std::string& path, TCProcessMode) { path = files::JoinPath(out, path); });
        archiver.ExpandArchiveFile(m.archive, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * m.payloadBytes);
}
BENCHMARK(BM_ExpandArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The expansion session, as the tools and setup.exe run it: the set, then
// the archive file.
void SessionExpand(benchmark::State& state, bool set) {
    Medium& m = TheMedium();
    const std::string out = (m.root / "out").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        ExpansionRequest request;
        // Source alone differs between the two benchmarks; both paths are filled in either way.
        request.Source = set ? ExpansionSource::SegmentSet : ExpansionSource::Archive;
        request.SetFolder = m.setDir;
        request.ArchivePath = m.archive;
        request.TargetRoot = out;
        ExpansionObserver quiet;
        const ExpansionResult r = RunExpansion(request, quiet);
        // Marks the run as failed with the engine's message and ends the loop, so a broken
        // expansion does not pass for a fast one.
        if (r.Outcome != ExpansionOutcome::Done) state.SkipWithError(r.Error.c_str());
    }
    state.SetBytesProcessed(state.iterations() * m.payloadBytes);
}
void BM_SessionSet(benchmark::State& state) { SessionExpand(state, true); }
void BM_SessionArchive(benchmark::State& state) { SessionExpand(state, false); }
BENCHMARK(BM_SessionSet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes nothing; counts.
class NullStream : public Stream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override { return count; }
    int64_t Seek(int64_t, SeekOrigin) override { return 0; }
};

// Decodes from memory into a sink, without creating files or reading segments. The distance to
// BM_ExpandArchive shows what the work around the codec costs.
void BM_RawLh5Decode(benchmark::State& state) {
    Medium& m = TheMedium();
    // The coded members of the same archive, in memory.
    std::vector<uint8_t> archive;
    {
        std::ifstream in(m.archive, std::ios::binary);
        archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Coded {
        // Position of the coded bytes within the archive vector, which must therefore stay
        // unchanged while the entries are in use.
        int64_t offset;
        TMemberHeader header;
    };
    std::vector<Coded> coded;
    {
        TArchiver a;
        ReadOnlyMemoryStream s(archive.data(), archive.size());
        std::string id;
        int32_t total = 0;
        a.ReadArchiveHeader(s, id, total);
        TMemberHeader h;
        std::string name;
        // After a header has been read, the stream stands at the member's coded bytes. Their
        // position is noted and the seek skips them to reach the next header.
        while (a.ReadMemberHeader(s, h, name)) {
            coded.push_back({s.Position(), h});
            s.Seek(h.CompressedSize, SeekOrigin::Current);
        }
    }
    for (auto _ : state) {
        for (const auto& c : coded) {
            ReadOnlyMemoryStream src(archive.data() + c.offset, static_cast<size_t>(c.header.CompressedSize));
            NullStream sink;
            int32_t checksum = 0;
            // Method and sizes come from each member's header, since a member that could not be
            // compressed is stored with coNone in an -lh5- archive.
            RunCodec({.dest = sink,
                      .source = src,
                      .sourceSize = c.header.CompressedSize,
                      .targetSize = c.header.ExpandedSize,
                      .method = c.header.Method,
                      .checksum = checksum,
                      .expand = true});
            benchmark::DoNotOptimize(checksum);
        }
    }
    state.SetBytesProcessed(state.iterations() * m.payloadBytes);
}
BENCHMARK(BM_RawLh5Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildMedium(benchmark::State& state) {
    Medium& m = TheMedium();
    // Archive and set get paths of their own, so the medium the other benchmarks expand is not
    // overwritten.
    const std::string archive = (m.root / "build.arc").string();
    const std::string setDir = (m.root / "built").string();
    fs::create_directories(setDir);
    for (auto _ : state) {
        BuildArchive(m.members, archive, coLZH5, 0, 0x2C210000);
        SetArchiveInput in;
        in.Template = "C:\\Payload\\*.*";
        in.ArchivePath = archive;
        for (const auto& member : m.members) in.Names.push_back(member.StoredName);
        SegmentSetWriter(setDir).Write({in});
    }
    state.SetBytesProcessed(state.iterations() * m.payloadBytes);
}
// Fixed at one pass instead of letting the library choose a count, so the figure is a single
// sample.
BENCHMARK(BM_BuildMedium)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Removes the scratch folder when the program ends.
struct Cleanup {
    // Runs after main has returned. The path is composed again because calling TheMedium here
    // would build the whole medium if no benchmark had used it, and the error code keeps
    // exceptions from leaving the destructor.
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("pellmark-segment-bench-" + std::to_string(::getpid())), ec);
    }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
