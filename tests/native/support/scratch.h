// A scratch folder per test and plain file helpers for the native tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pellmark::testing {

using Bytes = std::vector<uint8_t>;

// A fresh folder below the system's temp folder, named after the running
// test, removed at the end (read-only files included).
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }
    // The path of rel below the folder, as a string; nothing is created.
    std::string At(const std::string& rel) const { return (path_ / rel).string(); }
    // A subfolder, created.
    std::string Sub(const std::string& name) const;
    // The folder as an engine path with a trailing "\".
    std::string Target() const { return path_.string() + "\\"; }

private:
    std::filesystem::path path_;
};

// Engine paths ("\" separators) are accepted as well as host paths.
Bytes ReadFile(const std::filesystem::path& path);
// Creates the parent folders.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// Every regular file below a folder, as sorted relative paths with "/";
// empty when the folder does not exist.
std::vector<std::string> ListTree(const std::filesystem::path& folder);
// Every regular file below a folder with its contents, by relative path.
std::map<std::string, Bytes> FilesWithContents(const std::filesystem::path& folder);

}  // namespace pellmark::testing
