// The uninstall log "uninstaller.cfg": what the installation placed, in the
// order it placed it, as a profile (INI) file the uninstaller reads back.
//   [Files]    full path of each installed file, shortcut and INI file
//   [Folder]   folders to remove when empty, in log order (deepest first)
//   [Registry] registry keys written ("HKEY_LOCAL_MACHINE\...")
//   [Created]  every folder (ending with "\"), INI file and registry key
//              that did not exist before the installation made it, and
//              every file it placed outside the installation folder where
//              none was before, in creation order; readers of the old
//              format ignore it
//   [Kept Files]  each file that was there before the installation put its
//              own in its place: "N=path,kept copy,SHA-256 of the installed
//              file,SHA-256 of the kept copy"
//   [Values]   each INI and registry value the product's entries wrote:
//              "N=INI,was|new,file,section,name,written[,before]" or
//              "N=REG,was|new,HKEY_...\key,name,type,hex bytes[,type,hex
//              bytes before]" ("was": it was there before, with that value)
//   [Name]     Title=the product title
//              Code Page=the Windows code page of the log's text (65001
//              for UTF-8): the process code page of the installation that
//              wrote it, which its installed copies of install.cfg and
//              finstall.cfg are in too. Readers of the old format ignore
//              the key; a log without it (every log of an earlier version)
//              is in the system's ANSI code page.
// The key sections' values are empty. Their keys are unique within a
// section and compare without regard to case; a section lists its keys in
// the order of their first writing, and sections stand in the order of
// their first key, then [Kept Files] and [Values] (numbered from 1, each
// field with "%", ",", blanks, quotes and the profile's own signs written
// as %XX), [Name] last. Readers of the old format ignore the two record
// sections.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/code_pages.h"
#include "engine/core/medium_names.h"
#include "engine/install/registry_data.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

inline constexpr const char* kUninstallLogName = medium::kUninstallLog;
// The folder of the installation, beside the log, that holds the kept
// copies of [Kept Files].
inline constexpr const char* kKeptFolderName = "uninstaller.kept";

enum class LogSection { Files, Folder, Registry, Created, Name };
const char* LogSectionName(LogSection section);  // "Files", "Folder", ...

// A file that was there before the installation put its own in its place:
// its bytes kept in the installation's kept folder, to go back there.
struct KeptFile {
    std::string path;             // where it was, and the installed file is
    std::string keptCopy;         // its bytes as they were
    std::string installedDigest;  // SHA-256 (hex) of the file installed over it
    std::string keptDigest;       // SHA-256 (hex) of the kept copy
    bool operator==(const KeptFile&) const = default;
};

// An INI or registry value a product entry wrote, and what it held before.
struct WrittenValue {
    enum class Place { Ini, Registry };
    Place place = Place::Ini;
    std::string iniFile, section;  // Ini
    setup::RegistryRoot root = setup::RegistryRoot::CurrentUser;  // Registry
    std::string keyPath;                                           // Registry, below the root
    std::string name;
    // The value as it read back once written, and as it was before (nullopt:
    // the installation created it). An INI value is its text (type 0).
    RegistryData written;
    std::optional<RegistryData> before;
    // The same value (file and section, or key; and name), compared as
    // Windows compares these names.
    bool SameValueAs(const WrittenValue& other) const;
    bool operator==(const WrittenValue&) const = default;
};

class UninstallLog {
public:
    // Adds an empty-valued key; a key already there (any case) keeps its
    // place. False, and nothing added, when the key would not read back
    // identically (see LogKeyReadsBack).
    bool Add(LogSection section, const std::string& key);

    // False, and the title unchanged, when it holds a CR, LF or NUL (a
    // profile value cannot); blanks at its ends and enclosing quotes are
    // kept by quoting the value.
    bool SetTitle(const std::string& title);
    std::optional<std::string> Title() const;

    // The code page the log's text is in (the "Code Page" key of [Name]);
    // nullopt for a log that does not say.
    void SetCodePage(int codePage) { codePage_ = codePage; }
    std::optional<int> CodePage() const { return codePage_; }

    const std::vector<std::string>& Keys(LogSection section) const;

    // A record for a path (a value) that has one already keeps what was
    // there before (the earliest installation saw it) and takes the newer
    // installed digest (written value): what a re-install put there.
    void AddKeptFile(const KeptFile& kept);
    const std::vector<KeptFile>& KeptFiles() const { return keptFiles_; }
    const KeptFile* KeptFileFor(const std::string& path) const;
    void AddWrittenValue(const WrittenValue& value);
    const std::vector<WrittenValue>& WrittenValues() const { return writtenValues_; }
    const WrittenValue* WrittenValueLike(const WrittenValue& value) const;
    bool Contains(LogSection section, const std::string& key) const;
    bool Empty() const;  // no key and no record in any section (Title aside)

    // Profile-file text: "[Section]" lines, "Key=" lines, CR LF line ends.
    std::string Render() const;

    // Reads a log the way the profile functions read it (any line ends,
    // unknown sections and key values ignored except Title and the records;
    // a record that does not read as one is left out).
    static UninstallLog Parse(std::string_view text);

    // Re-installing over an earlier log of the same title: its keys stay,
    // in their places, and this log's keys are added after them.
    static UninstallLog Merge(const UninstallLog& earlier, const UninstallLog& now);

private:
    struct Section {
        LogSection id;
        std::vector<std::string> keys;
        // The keys in upper case: a log of thousands of files is not
        // searched key by key for each new one.
        std::unordered_set<std::string> upperKeys;
    };
    Section* Find(LogSection section);
    const Section* Find(LogSection section) const;

    std::vector<Section> sections_;  // in order of first writing
    std::vector<KeptFile> keptFiles_;
    std::vector<WrittenValue> writtenValues_;
    std::optional<std::string> title_;
    std::optional<int> codePage_;
};

// The code page of a log's bytes: its "Code Page" key, else systemLegacy.
// The key is ASCII, so it is found whatever the rest of the text is in.
int LogCodePageOf(std::string_view logBytes, int systemLegacy);

// An installation's text (its log, or its copy of install.cfg or
// finstall.cfg) in code page `from`, in the process code page; nullopt
// when it is not valid in `from` or holds what the process cannot.
std::optional<std::string> InstalledTextInProcess(std::string_view bytes, int from, const text::ProcessCodePages& pages);
// Why such a text is refused, naming its file.
std::string UnreadableInstalledText(const std::string& path, int from, const text::ProcessCodePages& pages);

}  // namespace pellmark::install
