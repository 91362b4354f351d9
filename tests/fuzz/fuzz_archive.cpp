// Lists and expands arbitrary bytes as an archive into a scratch folder.
// Whatever the bytes, no crash, no hang, and no file outside that folder:
// every output path the expansion settles on is checked to lie inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/archive/archiver.h"
#include "engine/core/exception.h"
#include "engine/core/stream.h"

namespace {

namespace fs = std::filesystem;

// Members may claim up to 2 GB each; decoders run until the claimed size is
// produced, so archives that claim more than this are only listed.
constexpr int64_t kExpandBudget = 1 << 21;

const fs::path& Root() {
    static const fs::path root = [] {
        fs::path p = fs::temp_directory_path() / ("pellmark_fuzz_archive_" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p / "out");
        fs::create_directories(p / "sentinel");
        return p;
    }();
    return root;
}

bool Inside(const std::string& path, const std::string& folder) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    const fs::path normal = fs::path(p).lexically_normal();
    const fs::path base = fs::path(folder).lexically_normal();
    const auto rel = normal.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

void Check(bool ok, const char* what, const std::string& detail) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_archive: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellmark;
    const fs::path out = Root() / "out";

    TArchiver a;
    a.SetKey(12345);
    a.SetOnRecognize([](const std::string&, bool& ok) { ok = true; });
    TArchiveList list;
    bool listed = true;
    try {
        ReadOnlyMemoryStream s(data, size);
        a.ListArchiveStream(s, list);
    } catch (const Exception&) {
        listed = false;
    }
    int64_t claimed = 0;
    for (const auto& e : list) {
        Check(e.Info.ExpandedSize >= 0 && e.Info.CompressedSize >= 0, "negative size listed", e.Name);
        claimed += e.Info.ExpandedSize;
    }
    (void)listed;

    if (claimed <= kExpandBudget) {
        const std::string target = out.string();
        a.SetTargetPath(target);
        a.SetMakeDirectories(true);
        // Rooted names are the application's to place: keep them inside.
        a.SetOnCheckFile([&](std::string& path, TCProcessMode) {
            if (!path.empty() && path[0] == '\\') path = target + "/rooted" + path;
            Check(Inside(path, target), "output outside the folder", path);
        });
        a.SetOnExpand([](Stream&, Stream& source, int32_t sourceSize, int32_t, const std::string&, int32_t&) {
            std::vector<uint8_t> skip(static_cast<size_t>(sourceSize > 4096 ? 4096 : sourceSize));
            source.Read(skip.data(), static_cast<int32_t>(skip.size()));
        });
        std::vector<std::string> written;
        try {
            ReadOnlyMemoryStream s(data, size);
            a.ExpandArchiveStream(s, nullptr);
        } catch (const Exception&) {
        }
    }

    // Only out/ and the untouched sentinel may exist beside each other.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Root(), ec))
        Check(e.path().filename() == "out" || e.path().filename() == "sentinel", "stray entry", e.path().string());
    Check(fs::is_empty(Root() / "sentinel", ec), "sentinel touched", "");
    for (auto it = fs::recursive_directory_iterator(out, ec); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    return 0;
}
