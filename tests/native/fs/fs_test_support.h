// Scratch folders and file contents for the file-layer tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace pellmark::test {

namespace stdfs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder below the system's temp folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        // The process id keeps parallel test programs apart, the counter the folders within one
        // program.
        static std::atomic<int> counter{0};
        for (;;) {
            const stdfs::path p = stdfs::temp_directory_path() /
                                  ("pellmark-fs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
            // Returns false when the folder already exists, perhaps left by an earlier process
            // with the same id. The loop then tries the next number, so the folder is always new.
            if (stdfs::create_directory(p)) {
                path_ = p.string();
                return;
            }
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form does not throw, which matters in a destructor. A folder that cannot
        // be removed is simply left.
        stdfs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, while the other object may still be using
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Only joins the names and creates nothing. An absolute name would replace the folder, as
    // usual with std::filesystem.
    std::string operator/(const std::string& name) const { return (stdfs::path(path_) / name).string(); }
    // A sub-folder, created.
    std::string Sub(const std::string& name) const {
        stdfs::create_directories(*this / name);
        return *this / name;
    }

private:
    std::string path_;
};

inline Bytes ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic, hardly compressible bytes.
inline Bytes NoiseBytes(size_t size, uint32_t seed) {
    Bytes b(size);
    // The steps below would keep a state of 0 at 0 for good. Adding 1 lets seed 0 start at 1.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

// Every regular file below a folder with its contents, by relative path.
inline std::map<std::string, Bytes> FilesBelow(const std::string& folder) {
    std::map<std::string, Bytes> files;
    // A missing folder counts as empty, where the iterator would throw.
    if (!stdfs::exists(folder)) return files;
    for (const auto& e : stdfs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[stdfs::relative(e.path(), folder).string()] = ReadBytes(e.path().string());
    return files;
}

}  // namespace pellmark::test
