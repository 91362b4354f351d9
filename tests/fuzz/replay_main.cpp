// Replays fuzz inputs without libFuzzer: every file named, or every file in
// every folder named, goes through LLVMFuzzerTestOneInput once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

// A file that cannot be opened reads as zero bytes and still goes through as an empty input.
static void RunOne(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            // The iterator gives files in no set order, so sorting keeps the replay order the same
            // from run to run and from machine to machine.
            std::sort(files.begin(), files.end());
            for (const auto& f : files) { RunOne(f); ++count; }
        } else if (fs::exists(p)) {
            RunOne(p);
            ++count;
        }
    }
    // Arguments that name nothing on disk are skipped without being counted, so a mistyped path
    // shows up as a lower number here.
    std::printf("replayed %d inputs\n", count);
    return 0;
}
