// Lists, tests and extracts arbitrary bytes as an archive into a scratch
// folder through the expansion session. Whatever the bytes, no crash, no
// hang, and no file outside that folder: every output path is checked to lie
// inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/expand/expansion.h"

namespace {

namespace fs = std::filesystem;

// Members may claim up to 2 GB each and a valid stream can code that much in
// a few bytes; members that claim more than this are refused.
constexpr int64_t kExpandBudget = 1 << 20;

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
    const fs::path input = Root() / "input.arc";
    {
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    ExpansionRequest request;
    request.Source = ExpansionSource::Archive;
    request.ArchivePath = input.string();
    request.TargetRoot = out.string();
    request.Key = 12345;
    // Members above the budget are refused through the space check, so a
    // few bytes cannot ask for gigabytes of output.
    request.CheckSpace = true;
    request.FreeSpace = [](int, const std::string&) { return static_cast<double>(kExpandBudget); };
    ExpansionObserver answersNothing;
    for (ExpansionAction action : {ExpansionAction::List, ExpansionAction::Test, ExpansionAction::Extract}) {
        request.Action = action;
        const ExpansionResult result = RunExpansion(request, answersNothing);
        for (const auto& a : result.Archives)
            for (const auto& e : a.Members)
                Check(e.Info.ExpandedSize >= 0 && e.Info.CompressedSize >= 0, "negative size listed", e.Name);
        for (const auto& path : result.Written) Check(Inside(path, out.string()), "output outside the folder", path);
        Check(result.Outcome != ExpansionOutcome::Failed || !result.Error.empty(), "failure without a message", "");
    }

    // Only out/, the input and the untouched sentinel may exist beside each other.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Root(), ec)) {
        const auto name = e.path().filename();
        Check(name == "out" || name == "sentinel" || name == "input.arc", "stray entry", e.path().string());
    }
    Check(fs::is_empty(Root() / "sentinel", ec), "sentinel touched", "");
    for (auto it = fs::recursive_directory_iterator(out, ec); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    return 0;
}
