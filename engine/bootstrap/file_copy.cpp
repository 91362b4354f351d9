#include "engine/bootstrap/file_copy.h"

#include <vector>

#include "engine/fs/files.h"
#include "engine/segment/seg_names.h"

namespace pellmark {

namespace {

constexpr int32_t kCopyChunk = 64 * 1024;

// Runs step; an error leaving it names path unless it already names one.
template <class Step>
auto AboutPath(const std::string& path, Step step) -> decltype(step()) {
    try {
        return step();
    } catch (Exception& e) {
        // The path set closest to the failure wins, and the bare throw passes on the same object,
        // so its type survives.
        if (e.Path().empty()) e.SetContext(path, std::string());
        throw;
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    const std::string fa = files::FullPath(a), fb = files::FullPath(b);
#ifdef _WIN32
    return AnsiLowerCase(fa) == AnsiLowerCase(fb);
#else
    return fa == fb;
#endif
}

void CopyContents(FileStream& in, const std::string& source, int64_t size, FileStream& out,
                  const std::string& target) {
    std::vector<uint8_t> buffer(kCopyChunk);
    int64_t copied = 0;
    for (;;) {
        const int32_t got = AboutPath(source, [&] { return in.Read(buffer.data(), kCopyChunk); });
        if (got <= 0) break;
        AboutPath(target, [&] { out.WriteBuffer(buffer.data(), got); });
        copied += got;
    }
    // With full reads a 100000-byte source gives 65536, 34464, then 0, and the total matches.
    if (copied != size) {
        throw WithContext(EReadError("Stream read error"), source,
                          "size changed while copying (" + std::to_string(size) + " bytes at opening, " +
                              std::to_string(copied) + " read)");
    }
}

}  // namespace

void CopyWholeFile(const std::string& source, const std::string& target) {
    // Creating the target would empty the source first.
    if (SameFile(source, target)) {
        throw WithContext(EFCreateError("Cannot copy a file onto itself"), target, std::string());
    }
    FileStream in = AboutPath(source, [&] { return FileStream(source, FileMode::OpenReadDenyWrite); });
    const int64_t size = AboutPath(source, [&] { return in.Size(); });
    // Every error of the copy names its file already; the creation's is named
    // here when the file system left the path out.
    AboutPath(target, [&] {
        files::WriteOrRemove(target, [&](FileStream& out) { CopyContents(in, source, size, out, target); });
    });
}

}  // namespace pellmark
