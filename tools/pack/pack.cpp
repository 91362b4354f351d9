/*
 * Builds a setup medium from a payload folder, an install.cfg and a file map. RunPack turns the
 * command line into PackOptions and failures into exit codes; BuildMedium does the building. The
 * map becomes FileMapLine records, then PackEntry records whose names stay UTF-8 until all
 * splitting and comparing is done, and are then converted to the medium's code page. The members
 * are compressed into a temporary archive, which is cut into segments before it is removed. Inputs
 * are checked before the output folder is created, and the one-file setup comes last because it is
 * made from the finished files.
 */
#include "tools/pack/pack.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "engine/archive/archive_writer.h"
#include "engine/core/medium_names.h"
#include "engine/core/text.h"
#include "engine/fs/files.h"
#include "engine/onefile/one_file_writer.h"
#include "engine/segment/seg_names.h"
#include "engine/segment/set_writer.h"
#include "tools/common/host_paths.h"
#include "tools/common/tool_code_pages.h"

namespace pellmark {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPrefix = "pellmark-pack: ";

// Printed after a usage error. kHelp opens with the same line, so a change to the operands has to
// be made in both.
constexpr const char* kUsage =
    "Usage: pellmark-pack [options] PAYLOAD_DIR INSTALL_CFG FILE_MAP OUTPUT_DIR\n";

// HelpText puts the list of setup.exe places where %DEFAULTS% stands, so the mark has to stay in
// this text. The defaults and ranges given here repeat those in PackOptions and RunPack and have
// to change with them.
constexpr const char* kHelp =
    "Usage: pellmark-pack [options] PAYLOAD_DIR INSTALL_CFG FILE_MAP OUTPUT_DIR\n"
    "\n"
    "Builds a setup medium in OUTPUT_DIR: install.cfg (copied), finstall.cfg\n"
    "(generated from FILE_MAP), the segment set disk.001, disk.002 ... and\n"
    "setup.exe.\n"
    "\n"
    "FILE_MAP has one line per payload file or folder, in the finstall.cfg\n"
    "format: destination fields each ended by a TAB (or by a comma), then the\n"
    "path relative to PAYLOAD_DIR. A field is a destination keyword\n"
    "(Installation Directory, Program Files, Windows, System, System32, Fonts,\n"
    "Root) or a sub-folder name. A folder path (ending in / or \\) stands for\n"
    "every file below it, in the order of their names' UTF-8 bytes, its\n"
    "sub-folders becoming further sub-folder fields.\n"
    "Empty lines and lines starting with # are skipped. Example:\n"
    "  Installation Directory<TAB>bin<TAB>bin/app.exe\n"
    "\n"
    "Payload files are recorded as C:\\<path> and expand to <work folder>\\<path>,\n"
    "so PAYLOAD_DIR/license.txt becomes the licence text of the setup.\n"
    "\n"
    "Options:\n"
    "  -m, --method none|rle|lzh|lh5  compression method (default lh5)\n"
    "  --key N                lock every payload member with key N (1 to\n"
    "                         2147483647); setup.exe itself expands only\n"
    "                         unlocked members\n"
    "  --segment-size N       bytes per segment file (default 1440000, at\n"
    "                         least 16384)\n"
    "  --one-segment          the whole set in disk.001\n"
    "  --setup-exe PATH       copy this setup.exe into OUTPUT_DIR; without it\n"
    "                         the setup.exe built beside this pellmark-pack is\n"
    "                         taken (see below)\n"
    "  --no-setup-exe         a medium without setup.exe\n"
    "  --one-file OUT.exe     also write OUT.exe: setup.exe carrying\n"
    "                         install.cfg, finstall.cfg and the segments, a\n"
    "                         whole setup in one file (needs setup.exe)\n"
    "  --drive X              drive letter of the recorded paths (default C)\n"
    "  --code-page N          write the names, finstall.cfg and install.cfg in\n"
    "                         Windows code page N (874, 932, 936, 949, 950,\n"
    "                         1250 to 1258) for setup programs of earlier\n"
    "                         versions; the default is UTF-8\n"
    "  --fixed-time           give every member 1980-01-01 00:00 and the archive\n"
    "                         attribute, for reproducible media\n"
    "  --threads N            compress on N threads (default: one per\n"
    "                         processor); the medium is the same for any N\n"
    "  -q, --quiet            no progress bar and no summary\n"
    "  -h, --help             this text\n"
    "\n"
    "The built setup.exe is looked for, in this order, at the places fixed\n"
    "when this pellmark-pack was configured (the 32-bit build first, the one\n"
    "that ships):\n"
    "%DEFAULTS%"
    "A medium is not built without setup.exe unless --no-setup-exe says so.\n"
    "\n"
    "SOURCE_DATE_EPOCH, when set, makes the medium reproducible: it is a count\n"
    "of seconds since 1970-01-01 00:00 UTC, and a member whose file is newer\n"
    "gets that date instead. Member dates are then taken in UTC, never in local\n"
    "time, and of the file attributes only read-only is kept, so the Linux and\n"
    "the Windows pellmark-pack write the same bytes from the same files. A value\n"
    "that is no such count is an error.\n"
    "\n"
    "Names and texts: payload file names and FILE_MAP are UTF-8; INSTALL_CFG\n"
    "is UTF-8 (with or without a byte order mark) or, with --code-page N,\n"
    "may also be written in code page N. The medium records its code page in\n"
    "its scan header; a name or text its code page cannot hold is an error.\n"
    "\n"
    "Exit status: 0 done, 1 failed (one line on stderr), 2 usage error.\n";

std::string HelpText(const std::vector<std::string>& builtSetupExes) {
    std::string places;
    for (const auto& p : builtSetupExes) places += "  " + p + "\n";
    if (places.empty()) places = "  (none: this build knows no setup.exe)\n";
    std::string help = kHelp;
    const std::string mark = "%DEFAULTS%";
    // If the mark were missing, find would give npos and replace would throw std::out_of_range.
    help.replace(help.find(mark), mark.size(), places);
    return help;
}

// The setup.exe a medium gets: the one named on the command line, else the
// first built one that exists. Raises Exception when there is none.
std::string ChooseSetupExe(const std::string& given, const std::vector<std::string>& builtSetupExes) {
    // A path from the command line is returned without a look at the disk; BuildMedium checks that
    // it is a regular file.
    if (!given.empty()) return given;
    std::error_code ec;
    std::string looked;
    for (const auto& p : builtSetupExes) {
        // With the error_code overload a place that cannot be examined counts as one without a
        // setup.exe, and the search goes on to the next.
        if (stdfs::is_regular_file(FsPath(p), ec)) return p;
        looked += (looked.empty() ? "" : ", ") + p;
    }
    // The message lists the places in the order they were tried, or says that no place is known
    // when the list was empty.
    throw Exception("no setup.exe: none given and " + (looked.empty() ? std::string("no built one is known") : "none built at " + looked) +
                    "; build setup.exe, or pass --setup-exe PATH or --no-setup-exe");
}

// Names the setup program copies into its work folder itself; a payload
// file of the same name would replace them there.
const auto& kReservedRootNames = medium::kOwnFiles;

// Thrown while the arguments are parsed and turned into exit code 2 by RunPack. It does not derive
// from std::exception, so the handler around BuildMedium would not catch it.
struct UsageError {
    std::string message;
};

// Used to compare names with the medium's own file names. Payload files are compared with each
// other through NameLowerCase instead.
std::string Lower(const std::string& s) { return AnsiLowerCase(s); }

// Replacing byte by byte is correct for UTF-8, where each byte of a multi-byte character is 0x80
// or above and so cannot be mistaken for a slash.
std::string ToBackslashes(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string ReadInput(const std::string& path, const char* what) {
    try {
        return files::ReadWholeFile(path);
    } catch (const Exception&) {
        // The message names the role and the path of the input in place of the reader's own
        // message.
        throw Exception(std::string("cannot read the ") + what + " " + path);
    }
}

// Overwrites an existing file, so a medium can be built again into the same folder. The error_code
// form lets a failure be reported with both paths and the system's reason.
void CopyInto(const std::string& source, const std::string& dest, const char* what) {
    std::error_code ec;
    stdfs::copy_file(FsPath(source), FsPath(dest), stdfs::copy_options::overwrite_existing, ec);
    if (ec) throw Exception(std::string("cannot copy the ") + what + " " + source + " to " + dest + ": " + ec.message());
}

// An archive file in the output folder while the medium is built.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    // Runs on a normal return and also when an exception leaves BuildMedium, so a failed build
    // removes its archive too. The object has to outlive the segment writer that is given its
    // path.
    ~TempFile() { files::RemoveFile(path_); }
    // A copy would remove the same file a second time, perhaps while the other object still needs
    // it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Fields "Program Files" and "bin" with C:\bin\app.exe give Program
// Files<TAB>bin<TAB>C:\bin\app.exe. Without fields the line is just the path. The line end is
// added when finstall.cfg is written.
std::string ListLine(const std::vector<std::string>& fields, const std::string& recorded) {
    std::string line;
    for (const auto& f : fields) line += f + "\t";
    return line + recorded;
}

// Refuses a member name that finstall.cfg or the setup's work folder could not take. It is given
// the UTF-8 name, before conversion to the medium's code page, and the line number serves the
// message.
void CheckStoredName(const std::string& name, int lineNumber) {
    const std::string where = "file map line " + std::to_string(lineNumber) + ": ";
    if (name.find(',') != std::string::npos || name.find('\t') != std::string::npos) {
        throw Exception(where + "payload path " + name + " holds a comma or TAB, which finstall.cfg cannot carry");
    }
    if (!IsContainedName(name)) throw Exception(where + "unsafe payload path " + name);
    // The reserved files lie at the top of the work folder, so a name with a sub-folder, such as
    // bin\install.cfg, cannot replace them and is let through.
    if (name.find('\\') == std::string::npos) {
        for (const char* reserved : kReservedRootNames) {
            // Just the payload name is lowered here, so the reserved names have to be kept in
            // lower case for this comparison to match.
            if (Lower(name) == reserved) {
                throw Exception(where + "payload file " + name + " would replace the setup's own " + reserved);
            }
        }
    }
}

// Compares whole path components, so /data/out2 is not inside /data/out, while a folder does count
// as inside itself. Links and ".." are resolved first, and weakly_canonical also takes a path
// whose last parts do not exist yet, as an output folder may not.
bool IsInside(const stdfs::path& inner, const stdfs::path& outer) {
    std::error_code ec;
    const stdfs::path a = stdfs::weakly_canonical(inner, ec);
    const stdfs::path b = stdfs::weakly_canonical(outer, ec);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// The names have to match exactly, so LH5 in capitals is a usage error.
TCompressionMethod ParseMethod(const std::string& text) {
    if (text == "none") return coNone;
    if (text == "rle") return coRLE;
    if (text == "lzh") return coLZH;
    if (text == "lh5") return coLZH5;
    throw UsageError{"unknown method " + text + " (none, rle, lzh or lh5)"};
}

// Takes a decimal number that fills the whole text and lies from min to max, both included. The
// callers' upper limits fit the narrower integer types they cast the result to.
int64_t ParseNumber(const std::string& option, const std::string& text, int64_t min, int64_t max) {
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        // std::stoll throws for text without a number and for one too large for long long; both
        // then fail the test below like any other bad value.
        used = 0;
    }
    // used is the count of characters read. For "16k" it is 2 while the size is 3, so the text is
    // refused instead of being read as 16.
    if (used == 0 || used != text.size() || value < min || value > max) {
        throw UsageError{option + " needs a number from " + std::to_string(min) + " to " + std::to_string(max)};
    }
    return value;
}

std::string CodePageName(int codePage) {
    return codePage == text::kUtf8CodePage ? std::string("UTF-8") : "code page " + std::to_string(codePage);
}

// A name or line of the medium, given in UTF-8, in the medium's code page.
// what names it in the message when the code page cannot hold it.
std::string InMediumCodePage(const std::string& utf8, int codePage, const std::string& what) {
    const text::CodePageConverter& converter = text::PlatformCodePages();
    // Looked for before converting, so that the message can show the very character that does not
    // fit. The check after the conversion covers any other failure.
    if (const auto missing = text::FirstCharacterNotIn(converter, utf8, codePage)) {
        throw Exception(what + " holds \"" + *missing + "\", which " + CodePageName(codePage) + " cannot hold");
    }
    const auto converted = text::ConvertText(converter, utf8, text::kUtf8CodePage, codePage);
    if (!converted) throw Exception(what + " cannot be written in " + CodePageName(codePage));
    return *converted;
}

// The lines of a text, each with its line end.
std::vector<std::string> LinesOf(std::string_view text) {
    // "a\r\nb" gives "a\r\n" and "b", and an empty text gives no lines. As nothing is dropped,
    // joining the lines gives back the same text.
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// install.cfg as the medium stores it. For a UTF-8 medium it must be UTF-8
// (a byte order mark is dropped). For a medium in a legacy code page, text
// in UTF-8 (a byte order mark, or valid UTF-8 with bytes outside ASCII) is
// converted; any other text is taken as written in that code page and must
// be valid there.
std::string InstallCfgForMedium(const std::string& given, const std::string& path, int codePage) {
    const text::CodePageConverter& converter = text::PlatformCodePages();
    // The byte order mark is recognised by the text getting shorter when it is taken off.
    const bool bom = text::WithoutUtf8Bom(given).size() != given.size();
    const std::string body(text::WithoutUtf8Bom(given));
    // For a 1252 medium, the bytes C3 A9 are valid UTF-8 outside ASCII and are converted to the
    // single byte E9. A lone E9 is not valid UTF-8, so it is taken as text already in 1252. Pure
    // ASCII also takes that second way and is stored unchanged.
    const bool utf8 = bom || codePage == text::kUtf8CodePage || (!text::IsAscii(body) && text::IsValidUtf8(body));
    // Worked through line by line so that an error can name the line at fault.
    const std::vector<std::string> lines = LinesOf(body);
    std::string stored;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "install.cfg " + path + " line " + std::to_string(i + 1);
        if (!utf8) {
            // Converting from the code page to itself serves as the test for valid text. The
            // result is not kept; the bytes are stored as they were given.
            if (!text::ConvertText(converter, lines[i], codePage, codePage)) {
                throw Exception(where + " is not text of " + CodePageName(codePage));
            }
            stored += lines[i];
        } else if (!text::IsValidUtf8(lines[i])) {
            // Reached for a UTF-8 medium, and for a legacy one when a byte order mark promised
            // UTF-8. The hint about --code-page is added in the first case, since in the second
            // the option was already given.
            throw Exception(where + " is not UTF-8 text" +
                            (codePage == text::kUtf8CodePage
                                 ? "; give --code-page N for an install.cfg written in Windows code page N"
                                 : std::string()));
        } else {
            stored += InMediumCodePage(lines[i], codePage, where);
        }
    }
    return stored;
}

}  // namespace

// Works on the text alone; whether the paths exist is left to ResolveFileMap. The line
// Installation Directory<TAB>bin<TAB>bin/app.exe gives the two fields "Installation Directory" and
// "bin" and the path bin\app.exe.
std::vector<FileMapLine> ParseFileMap(const std::string& mapText) {
    std::vector<FileMapLine> map;
    std::istringstream in(std::string(text::WithoutUtf8Bom(mapText)));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so the numbers in messages agree with those in an
        // editor.
        ++number;
        // std::getline takes off the LF but leaves the CR of a CRLF line, which would otherwise
        // become part of the path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Tested before comments are skipped, so a comment line that is not UTF-8 is refused too.
        if (!text::IsValidUtf8(line)) throw Exception("file map line " + std::to_string(number) + ": not UTF-8 text");
        if (line.empty() || line[0] == '#') continue;
        FileMapLine entry;
        entry.LineNumber = number;
        std::string field;
        // TABs are used up before commas are looked for, so a comma inside a TAB-ended field stays
        // part of it. In A,B<TAB>c,d.txt the fields are "A,B" and "c", and the path is d.txt.
        while (line.find('\t') != std::string::npos) {
            SplitAtFirst(line, '\t', field);
            entry.Fields.push_back(field);
        }
        while (line.find(',') != std::string::npos) {
            SplitAtFirst(line, ',', field);
            entry.Fields.push_back(field);
        }
        std::string path = ToBackslashes(line);
        if (path.empty()) throw Exception("file map line " + std::to_string(number) + ": no payload path");
        // The trailing separator is remembered in Folder before it is cut off, because
        // ResolveFileMap has to refuse such a line when no folder is there.
        if (path.back() == '\\') {
            entry.Folder = true;
            while (!path.empty() && path.back() == '\\') path.pop_back();
        }
        while (path.rfind(".\\", 0) == 0) path.erase(0, 2);
        // "./" has become "." with Folder set by now and ends as an empty path, which stands for
        // the whole payload folder. A bare "." has no separator, so Folder is false and the next
        // check refuses it.
        if (path == ".") path.clear();
        if (path.empty() && !entry.Folder) throw Exception("file map line " + std::to_string(number) + ": no payload path");
        // An empty path has nothing to check. Any other has to stay below the payload folder,
        // since it is joined to that folder and also becomes a member name.
        if (!path.empty() && !IsContainedName(path)) {
            throw Exception("file map line " + std::to_string(number) + ": unsafe payload path " + line);
        }
        entry.Path = path;
        map.push_back(std::move(entry));
    }
    return map;
}

// A map line for a file gives one entry; one for a folder gives an entry for each file and each
// empty folder below it. Map order is kept between lines, and sorting applies within one folder
// line.
std::vector<PackEntry> ResolveFileMap(const std::vector<FileMapLine>& map, const PackOptions& options) {
    const std::string drive = std::string(1, options.Drive) + ":\\";
    const stdfs::path payload(FsPath(options.PayloadDir));
    std::vector<PackEntry> entries;
    for (const auto& line : map) {
        const std::string where = "file map line " + std::to_string(line.LineNumber) + ": ";
        const stdfs::path host = line.Path.empty() ? payload : payload / FsPath(line.Path);
        std::error_code ec;
        // The disk decides what a path is, so a folder written without a trailing separator is
        // expanded as well.
        const bool isFolder = stdfs::is_directory(host, ec);
        if (!isFolder && line.Folder) throw Exception(where + "no folder " + FsText(host));
        if (!isFolder) {
            if (!stdfs::is_regular_file(host, ec)) throw Exception(where + "no payload file " + FsText(host));
            CheckStoredName(line.Path, line.LineNumber);
            entries.push_back({FsText(host), line.Path, ListLine(line.Fields, drive + line.Path)});
            continue;
        }
        // Every file below the folder; empty folders become folder lines so
        // that setup creates them.
        struct Found {
            std::string rel;  // UTF-8, "\" separated
            stdfs::path path;
        };
        std::vector<Found> found;
        // increment(ec) is used in place of ++ so that a folder that cannot be read ends the loop
        // with ec set instead of throwing; the error is reported after the loop.
        for (auto it = stdfs::recursive_directory_iterator(host, ec); !ec && it != stdfs::recursive_directory_iterator();
             it.increment(ec)) {
            // A folder with content needs no entry of its own, as the paths of the files below it
            // already carry its name.
            if (it->is_regular_file(ec) || (it->is_directory(ec) && stdfs::is_empty(it->path(), ec))) {
                // Lexical: every path found lies below host as written, and
                // stdfs::relative would resolve both paths on disk for each file.
                std::string rel = ToBackslashes(FsText(it->path().lexically_relative(host)));
                if (!text::IsValidUtf8(rel)) {
                    throw Exception(where + "the payload name " + FsText(it->path()) + " is not UTF-8 text; rename it");
                }
                found.push_back({std::move(rel), it->path()});
            }
        }
        if (ec) throw Exception(where + "cannot read the folder " + FsText(host) + ": " + ec.message());
        // In the order of the names' UTF-8 bytes, folder by folder, whatever
        // order (or UTF-16 order) the system lists them in.
        const auto key = [](std::string rel) {
            // With "\" turned into a zero byte, the lowest value, a folder's content stays
            // together. "a\z" then sorts before "a-b", where the plain "\" (5C) would have come
            // after "-" (2D).
            std::replace(rel.begin(), rel.end(), '\\', '\0');
            return rel;
        };
        std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) { return key(a.rel) < key(b.rel); });
        for (const auto& [rel, p] : found) {
            // The path on the map line is part of the stored name: docs and en\a.txt give
            // docs\en\a.txt.
            const std::string stored = line.Path.empty() ? rel : line.Path + "\\" + rel;
            CheckStoredName(stored, line.LineNumber);
            std::vector<std::string> fields = line.Fields;
            std::string rest = rel;
            std::string part;
            const bool folder = stdfs::is_directory(p, ec);
            // Folders below the one on the map line become fields, but that folder itself does
            // not. For Installation Directory<TAB>docs/ the file docs/en/a.txt gives Installation
            // Directory<TAB>en<TAB>C:\docs\en\a.txt.
            while (rest.find('\\') != std::string::npos) {
                SplitAtFirst(rest, '\\', part);
                fields.push_back(part);
            }
            // For an empty folder the last name is a field too, and the recorded path ends in "\".
            // The empty source path tells BuildMedium to write the list line without adding a
            // member.
            if (folder) {
                fields.push_back(rest);
                entries.push_back({"", stored + "\\", ListLine(fields, drive + stored + "\\")});
            } else {
                entries.push_back({FsText(p), stored, ListLine(fields, drive + stored)});
            }
        }
    }
    return entries;
}

// The one-file setup needs a setup.exe and may neither lie among the
// payload nor take the place of a file of the folder medium.
void CheckOneFileTarget(const PackOptions& options) {
    if (options.OneFile.empty()) return;
    if (options.SetupExe.empty()) throw Exception("a one-file setup needs setup.exe");
    const stdfs::path target = FsPath(options.OneFile);
    // Inside the payload folder the output could be gathered as a payload file by a later build.
    if (IsInside(target, FsPath(options.PayloadDir))) {
        throw Exception("the one-file setup " + options.OneFile + " lies inside the payload folder");
    }
    const std::string name = Lower(FsText(target.filename()));
    // Beside the fixed names, any name made of the segment base name and a dot is taken, since the
    // number of segments is not known yet.
    const bool mediumName = std::find(std::begin(medium::kOwnFiles), std::end(medium::kOwnFiles), name) != std::end(medium::kOwnFiles) ||
                            name.rfind(std::string(medium::kSegmentBaseName) + ".", 0) == 0;
    std::error_code ec;
    // Such a name is allowed in any other folder. Both paths are resolved first, so two spellings
    // of the same folder still compare equal.
    if (mediumName && stdfs::weakly_canonical(target.parent_path(), ec) == stdfs::weakly_canonical(FsPath(options.OutputDir), ec)) {
        throw Exception("the one-file setup " + options.OneFile + " would replace a file of the medium");
    }
}

PackResult BuildMedium(const PackOptions& options, const PackProgress& progress) {
    // An empty std::function throws when called, so the test here lets callers leave out the
    // progress function.
    const auto report = [&](const std::string& phase, double done) {
        if (progress) progress(phase, done);
    };
    std::error_code ec;
    if (!stdfs::is_directory(FsPath(options.PayloadDir), ec)) {
        throw Exception("no payload folder " + options.PayloadDir);
    }
    const std::string installCfg =
        InstallCfgForMedium(ReadInput(options.InstallCfg, "install.cfg"), options.InstallCfg, options.CodePage);
    const std::vector<FileMapLine> map = ParseFileMap(ReadInput(options.FileMap, "file map"));
    if (!options.SetupExe.empty() && !stdfs::is_regular_file(FsPath(options.SetupExe), ec)) {
        throw Exception("no setup.exe at " + options.SetupExe);
    }
    // A folder line would otherwise gather the files of a medium built there earlier as payload.
    // The payload folder itself is refused as output too.
    if (IsInside(FsPath(options.OutputDir), FsPath(options.PayloadDir))) {
        throw Exception("the output folder " + options.OutputDir + " lies inside the payload folder");
    }
    CheckOneFileTarget(options);
    // Names are checked and split as UTF-8 (in code page 932 a trail byte
    // may be "\") and stored in the medium's code page.
    std::vector<PackEntry> entries = ResolveFileMap(map, options);
    // Keeps the UTF-8 names under the same index as entries, because the loop below overwrites
    // StoredName and the member loop still has to compare names as UTF-8.
    std::vector<std::string> textNames;
    // A Windows folder holds one of two names that differ only in case: two
    // such payload files would become one member, the second file lost.
    std::map<std::string, const PackEntry*> byFoldedName;
    for (const auto& e : entries) {
        // A folder line adds no member, so it cannot clash with one.
        if (e.SourcePath.empty()) continue;
        const auto [known, added] = byFoldedName.emplace(NameLowerCase(e.StoredName), &e);
        // A map may name one file twice, for two destinations. The source path is then the same,
        // which is no clash: the file becomes one member with two list lines.
        if (!added && known->second->SourcePath != e.SourcePath) {
            throw Exception("payload files " + known->second->StoredName + " and " + e.StoredName +
                            " differ only in case; a Windows folder holds one of them");
        }
    }
    for (auto& e : entries) {
        textNames.push_back(e.StoredName);
        // Put together before StoredName is converted, so that messages show the name in UTF-8.
        const std::string what = "payload path " + e.StoredName;
        e.StoredName = InMediumCodePage(e.StoredName, options.CodePage, what);
        e.ListLine = InMediumCodePage(e.ListLine, options.CodePage, "the finstall.cfg line of " + what);
    }

    stdfs::create_directories(FsPath(options.OutputDir), ec);
    // The outcome is judged by whether the folder is there, which also covers one that existed
    // before.
    if (!stdfs::is_directory(FsPath(options.OutputDir))) {
        throw Exception("cannot create the output folder " + options.OutputDir);
    }

    // One member per distinct file, in the order the map first names it.
    TArchiveWriter writer;
    writer.SetMethod(options.Method);
    writer.SetKey(options.Key);
    writer.SetThreads(options.Threads);
    writer.SetNameCodePage(options.CodePage);
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& e = entries[i];
        // Folder lines are passed over before the name goes into seen. A file the map names again
        // fails the insert and is not added a second time.
        if (e.SourcePath.empty() || !seen.insert(NameLowerCase(textNames[i])).second) continue;
        AddDatedFile(writer, e.SourcePath, e.StoredName, options.Dating);
        // Kept in step with the members added to the writer, as the segment writer is given this
        // list together with the archive.
        names.push_back(e.StoredName);
    }

    writer.SetOnProgress([&](int64_t done, int64_t total) {
        // The lower limit of 1 avoids a division by zero when there is nothing to compress.
        report("Compressing", static_cast<double>(done) / static_cast<double>(std::max<int64_t>(1, total)));
    });
    TempFile archive(files::JoinPath(options.OutputDir, "pellmark-pack.$tmp$"));
    writer.WriteFile(archive.Path());
    report("Compressing", 1);
    PackResult result;
    result.Files = names.size();
    // Read after WriteFile, and counted once per member, so a file with two list lines adds its
    // size once.
    for (const auto& m : writer.Written()) result.PayloadBytes += m.ExpandedSize;

    SegmentSetWriter set(options.OutputDir);
    set.SetSegBaseName(medium::kSegmentBaseName);
    set.SetSegSize(options.SegSize);
    set.SetOneSegment(options.OneSegment);
    set.SetNameListMethod(options.Method);
    set.SetOnProgress([&](int64_t done, int64_t total) {
        report("Writing", static_cast<double>(done) / static_cast<double>(std::max<int64_t>(1, total)));
    });
    SetArchiveInput in;
    // Uses the same drive as the list lines from ResolveFileMap. With drive C, the member
    // bin\app.exe belongs to the recorded path C:\bin\app.exe, and the two have to agree.
    in.Template = std::string(1, options.Drive) + ":\\*.*";
    in.Names = names;
    in.ArchivePath = archive.Path();
    // The highest code page used, 65001 for UTF-8, still fits in 16 bits.
    in.CodePage = static_cast<uint16_t>(options.CodePage);
    result.Segments = set.Write({in});

    {
        // Binary mode keeps the line ends as given on Windows too. The surrounding block closes
        // both files before WriteOneFile is called with their paths.
        std::ofstream cfg(FsPath(files::JoinPath(options.OutputDir, medium::kInstallConfig)), std::ios::binary | std::ios::trunc);
        cfg << installCfg;
        std::ofstream list(FsPath(files::JoinPath(options.OutputDir, medium::kFileList)), std::ios::binary | std::ios::trunc);
        // Goes over all entries, not just the members, so repeated files and empty folders get
        // their lines as well.
        for (const auto& e : entries) list << e.ListLine << "\r\n";
        if (!cfg || !list) throw Exception("cannot write install.cfg or finstall.cfg in " + options.OutputDir);
    }
    if (!options.SetupExe.empty()) CopyInto(options.SetupExe, files::JoinPath(options.OutputDir, medium::kSetupProgram), medium::kSetupProgram);
    if (!options.OneFile.empty()) {
        // The vector shares its name with the namespace medium. That compiles because a name
        // before :: is looked up among namespaces and types, not variables.
        std::vector<std::string> medium = {files::JoinPath(options.OutputDir, medium::kInstallConfig),
                                           files::JoinPath(options.OutputDir, medium::kFileList)};
        // The segments follow the two configuration files in the order the segment writer returned
        // them.
        medium.insert(medium.end(), result.Segments.begin(), result.Segments.end());
        report("One file", 0);
        WriteOneFile(options.SetupExe, medium, options.OneFile);
        report("One file", 1);
    }
    return result;
}

// A usage error returns 2 before anything is read or written. From the environment lookup onward,
// failures return 1.
int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar,
            const std::vector<std::string>& builtSetupExes) {
    PackOptions options;
    bool quiet = false;
    bool noSetupExe = false;
    std::vector<std::string> operands;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Steps i past the value, so the loop does not read it again as an option or operand.
            // The reference a still names the option afterwards, which the number messages rely
            // on.
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
                return args[++i];
            };
            // Returns at once, so what follows on the command line is not examined.
            if (a == "-h" || a == "--help") {
                out << HelpText(builtSetupExes);
                return 0;
            } else if (a == "-m" || a == "--method") {
                options.Method = ParseMethod(value());
            } else if (a == "--key") {
                options.Key = static_cast<int32_t>(ParseNumber(a, value(), 1, 2147483647));
            } else if (a == "--segment-size") {
                options.SegSize = static_cast<int32_t>(ParseNumber(a, value(), kMinSegSize, 2147483647));
            } else if (a == "--one-segment") {
                options.OneSegment = true;
            } else if (a == "--setup-exe") {
                options.SetupExe = value();
            } else if (a == "--no-setup-exe") {
                noSetupExe = true;
            } else if (a == "--one-file") {
                options.OneFile = value();
            } else if (a == "--drive") {
                const std::string& d = value();
                // The character functions are undefined for a negative char, so bytes of 0x80 and
                // above are made unsigned first.
                if (d.size() != 1 || !std::isalpha(static_cast<unsigned char>(d[0]))) throw UsageError{"--drive needs one letter"};
                options.Drive = static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])));
            } else if (a == "--code-page") {
                // A UTF-8 medium is the default, not a legacy one to ask for.
                const std::optional<int> page = ParseMediumCodePage(value());
                if (!page || *page == text::kUtf8CodePage) {
                    throw UsageError{"--code-page needs a Windows code page a medium may be written in: 874, 932, 936, 949, "
                                     "950 or 1250 to 1258 (without it the medium is UTF-8)"};
                }
                options.CodePage = *page;
            } else if (a == "--fixed-time") {
                options.Dating.FixedTime = true;
            } else if (a == "--threads") {
                options.Threads = static_cast<int>(ParseNumber(a, value(), 1, 256));
            } else if (a == "-q" || a == "--quiet") {
                quiet = true;
            } else if (a.size() > 1 && a[0] == '-' && a != "--") {
                // A lone "-" or "--" is not taken as an option and counts as an operand.
                throw UsageError{"unknown option " + a};
            } else {
                operands.push_back(a);
            }
        }
        if (operands.size() != 4) throw UsageError{"expected PAYLOAD_DIR INSTALL_CFG FILE_MAP OUTPUT_DIR"};
        // These combinations are tested after the loop, so the options may come in any order.
        if (noSetupExe && !options.SetupExe.empty()) throw UsageError{"--setup-exe and --no-setup-exe exclude each other"};
        if (noSetupExe && !options.OneFile.empty()) throw UsageError{"--one-file needs setup.exe, not --no-setup-exe"};
    } catch (const UsageError& e) {
        err << kPrefix << e.message << "\n" << kUsage << "Try 'pellmark-pack --help'.\n";
        return 2;
    }
    options.PayloadDir = operands[0];
    options.InstallCfg = operands[1];
    options.FileMap = operands[2];
    options.OutputDir = operands[3];

    // No percentage is -1, so the first report is drawn even when it is 0. The bar holds
    // references to these variables, which live until BuildMedium has returned.
    int lastShown = -1;
    std::string lastPhase;
    PackProgress bar;
    if (progressBar && !quiet) {
        bar = [&](const std::string& phase, double done) {
            const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
            // Progress can be reported far more often than the percentage changes; redrawing for a
            // new number or phase alone keeps the terminal output small.
            if (percent == lastShown && phase == lastPhase) return;
            // A new phase starts a new line and leaves the finished bar of the last one standing.
            if (phase != lastPhase && !lastPhase.empty()) err << "\n";
            lastShown = percent;
            lastPhase = phase;
            // Rounded down to 30 places: 50 percent fills 15 and 99 percent fills 29, so the bar
            // is full at 100 and not before.
            const int filled = percent * 30 / 100;
            // The carriage return goes back to the start of the line, and the fixed widths make
            // the new text cover the old one.
            err << "\r" << std::left << std::setw(12) << phase << std::right << " [" << std::string(static_cast<size_t>(filled), '#')
                << std::string(static_cast<size_t>(30 - filled), '.') << "] " << std::setw(3) << percent << "%" << std::flush;
        };
    }
    try {
        // Called inside the try, so an exception raised here ends as an error line and exit code
        // 1.
        options.Dating.SourceDateEpoch = SourceDateEpochFromEnvironment();
        // With --no-setup-exe the path stays empty, which BuildMedium takes as a medium without
        // setup.exe.
        if (!noSetupExe) options.SetupExe = ChooseSetupExe(options.SetupExe, builtSetupExes);
        const PackResult r = BuildMedium(options, bar);
        if (bar) err << "\n";
        if (!quiet) {
            out << r.Files << " files, " << r.PayloadBytes << " bytes, in " << r.Segments.size()
                << (r.Segments.size() == 1 ? " segment" : " segments") << " in " << options.OutputDir << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        // Ends the line the bar was drawn on, so the error message starts on one of its own.
        if (bar) err << "\n";
        // Other standard exceptions, such as those of the filesystem library, have no FullText and
        // give their what() text.
        const auto* ours = dynamic_cast<const Exception*>(&e);
        std::string message = ours ? ours->FullText() : e.what();
        // A message may span several lines, while the help text promises one line on stderr.
        std::replace(message.begin(), message.end(), '\n', ' ');
        err << kPrefix << message << "\n";
        return 1;
    }
}

}  // namespace pellmark
