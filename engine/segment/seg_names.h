// Naming of segment files, the writing rules of the segment properties and
// the path checks that keep an expansion inside its folder.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace pellmark {

inline constexpr int32_t kMinSegSize = 16384;
inline constexpr int32_t kDefaultSegSize = 1440000;

// "disk", "" and 7 -> "disk.007"; 1234 -> "disk.1234"; with ext "bin" every
// segment is "disk.bin".
std::string SegmentFileName(const std::string& baseName, const std::string& ext, uint32_t number);

// dir with one trailing "\" (or "/") removed, a "\", then the name. Paths are
// in the engine's "\" notation (engine/fs turns them into host paths).
std::string SegmentFilePath(const std::string& dir, const std::string& fileName);

// Lower case of the Windows ANSI code page (1252): ASCII letters and the
// accented Latin letters.
std::string AnsiLowerCase(std::string text);

// Lower case of a name in the process code page: valid UTF-8 that is not
// plain ASCII is folded by its characters (the Latin, Greek and Cyrillic
// letters), any other text as AnsiLowerCase folds it.
std::string NameLowerCase(const std::string& text);

// Names asked after without regard to case, as NameLowerCase folds them: a
// question costs one fold and one hash however many names are held, where a
// walk along a list of them would cost a comparison with each.
class CaseBlindNames {
public:
    CaseBlindNames() = default;
    explicit CaseBlindNames(const std::vector<std::string>& names) {
        for (const auto& name : names) Add(name);
    }
    void Add(const std::string& name) { folded_.insert(NameLowerCase(name)); }
    // True when a name equal to this one but for case was added.
    bool Contains(const std::string& name) const { return folded_.count(NameLowerCase(name)) != 0; }

private:
    std::unordered_set<std::string> folded_;
};

// Property writing rules.
std::string NormaliseSegBaseName(const std::string& value);  // "" -> "SegData"; name part, lower
std::string NormaliseSegDir(const std::string& value);       // "" -> "a:\"; full path
std::string NormaliseSegExt(const std::string& value);       // at most 3 characters
int32_t NormaliseSegSize(int32_t value);                     // at least 16384
std::string NormaliseSegTmpDir(const std::string& value);    // "" -> current folder; no trailing separator

// The current folder as the tools and the engine see it.
std::string CurrentFolder();

// Everything up to and including the last "\" (empty when there is none).
std::string TemplateFolder(const std::string& templ);

// A member name may only lead below the folder it is expanded into: no
// drive, no leading separator, no ".." part. An empty name is harmless (it
// matches no member).
bool IsContainedName(const std::string& name);

// A template may start with a drive root ("C:\") or a "\"; below that the
// same rules as for member names apply.
bool IsSafeTemplate(const std::string& templ);

}  // namespace pellmark
