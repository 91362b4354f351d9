/*
 * Gives each test a folder of its own and the helpers to fill it and look into it. The constructor
 * claims a new name from process id, counter and test name; the destructor opens up permissions
 * and deletes the tree. The file helpers translate paths to host form, and the tree functions
 * return relative names with forward slashes, so a test can compare them with literals.
 */
#include "tests/native/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "engine/fs/files.h"

namespace pellmark::testing {

namespace fs = std::filesystem;

namespace {

// Shared by all folders of the process, so one test can hold several; the process id keeps
// parallel test processes apart.
std::atomic<int> counter{0};

std::string RunningTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // There is no current test while gtest is outside one, for example during suite set-up.
    if (!info) return "";
    std::string name = std::string("-") + info->name();
    // Names of parameterised tests contain a slash, as in "CreateThenListTestExtract/0", which
    // would otherwise be taken as a folder separator.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

}  // namespace

ScratchDir::ScratchDir() {
    const fs::path base = fs::temp_directory_path();
    const std::string prefix = "pellmark-" + std::to_string(::getpid()) + "-";
    const std::string suffix = RunningTestName();
    for (;;) {
        const fs::path p = base / (prefix + std::to_string(counter++) + suffix);
        // Returns false if the folder already exists, and the loop moves on to the next number;
        // other errors throw.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The folder itself comes first, as the walk must be able to read it. Each subfolder is
    // likewise opened up before the iterator steps into it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& e : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string ScratchDir::Sub(const std::string& name) const {
    const fs::path p = path_ / name;
    fs::create_directories(p);
    return p.string();
}

Bytes ReadFile(const fs::path& path) {
    // A file that cannot be opened reads as empty, so a test cannot tell a missing file from an
    // empty one by this result.
    std::ifstream in(files::HostPath(path.string()), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    const fs::path host = files::HostPath(path.string());
    // A bare file name has no parent, and there is then no folder to create.
    if (host.has_parent_path()) fs::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const fs::path& path) {
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

void WriteText(const fs::path& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

std::vector<std::string> ListTree(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).generic_string());
    // Directory iteration has no specified order; sorting makes the list comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, Bytes> FilesWithContents(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).generic_string()] = ReadFile(e.path());
    return files;
}

}  // namespace pellmark::testing
