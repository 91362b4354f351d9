/*
 * Turns a command line into Options and carries out one of four archive commands: list, test,
 * extract or create. RunArc is the entry: it parses, answers a usage error with 2, and hands a
 * path that names a segmented set to RunSetCommand when set support is compiled in. For a plain
 * archive, List, Test and Extract build their request with ArchiveRequest, run it through
 * RunExpansion and let Report turn an unfinished session into an exception; Create drives a
 * TArchiveWriter instead. Exceptions that leave a command end in RunArc, which prints them and
 * returns 1.
 */
#include "tools/arc/arc_cli.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/archive/archive_writer.h"
#include "engine/archive/archiver.h"
#include "engine/core/medium_names.h"
#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "tools/common/member_dating.h"
#include "tools/common/tool_code_pages.h"

#ifdef PELLMARK_ARC_SETS
#include "tools/arc/set_commands.h"
#endif

namespace pellmark {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPrefix = "pellmark-arc: ";

constexpr const char* kHelp =
    "Usage: pellmark-arc COMMAND [OPTIONS] ARCHIVE [FILES...]\n"
    "\n"
    "Commands:\n"
    "  l ARCHIVE            list the members: size, packed size, method, checksum,\n"
    "                       locked flag and name\n"
    "  t ARCHIVE            decode and verify every member; writes nothing\n"
    "  x ARCHIVE [NAMES]    extract every member (or the named ones) below -o DIR\n"
    "  c ARCHIVE FILES      create an archive from files; a folder adds every file\n"
    "                       below it, named relative to that folder\n"
    "\n"
    "ARCHIVE may also be a segmented set: a folder holding disk.001 (or\n"
    "NAME.001 with --base NAME), or the .001 file itself (l, t and x only).\n"
    "\n"
    "Options:\n"
    "  --key N              key of locked members (c: lock every member with it)\n"
    "  --base NAME          base name of a set's segment files (default disk)\n"
    "  --code-page N        l, t, x: the Windows code page the names of an archive\n"
    "                       file or of an unmarked set are in (65001 for UTF-8,\n"
    "                       or 874, 932, 936, 949, 950, 1250 to 1258)\n"
    "  -o DIR               x: the folder to extract into (default: current folder)\n"
    "  -m none|rle|lzh|lh5  c: method (default lh5; members that do not shrink are\n"
    "                       stored)\n"
    "  --fixed-time         c: give every member 1980-01-01 00:00 and the archive\n"
    "                       attribute, for reproducible archives\n"
    "  --threads N          c: compress on N threads (default: one per processor);\n"
    "                       the archive is the same for any N\n"
    "  -v                   x: name every file written\n"
    "  -h, --help           this text\n"
    "\n"
    "Names are shown and written in this program's code page (UTF-8 on Linux and,\n"
    "through its manifest, on Windows). A set written by pellmark-pack carries\n"
    "the code page of its names and that one is used; an archive file or a set\n"
    "without that mark is read in the system's ANSI code page on Windows and in\n"
    "code page 1252 on Linux, unless --code-page says otherwise. A name that is\n"
    "not valid text of its code page, or that this program's code page cannot\n"
    "hold, is an error naming it.\n"
    "\n"
    "SOURCE_DATE_EPOCH, when set, makes c reproducible: it is a count of seconds\n"
    "since 1970-01-01 00:00 UTC, and a member whose file is newer gets that date\n"
    "instead. Member dates are then taken in UTC, never in local time, and of\n"
    "the file attributes only read-only is kept, so the Linux and the Windows\n"
    "pellmark-arc write the same bytes from the same files. A value that is no\n"
    "such count is an error.\n"
    "\n"
    "Exit codes: 0 done, 1 data, format or I/O error, 2 usage error.\n";

// The command stays 0 until its letter has been read, which is how Parse tells the command from
// the operands. operands[0] is the archive; the rest are member names for x and input files or
// folders for c.
struct Options {
    char command = 0;
    std::vector<std::string> operands;
    // The commands read this with value_or(0), so leaving --key out and giving --key 0 have the
    // same effect.
    std::optional<int32_t> key;
    std::string base = medium::kSegmentBaseName;
    // Tells an explicit "--base disk" from the default of the same name; SetPath looks for a set
    // differently in the two cases.
    bool baseGiven = false;
    std::optional<int> codePage;
    std::string outputDir;
    TCompressionMethod method = coLZH5;
    bool fixedTime = false;
    int threads = 0;  // 0: one per processor
    bool verbose = false;
    bool help = false;
};

// Not derived from std::exception, so a handler for that type does not catch it; RunArc catches it
// around Parse alone.
struct UsageError {
    std::string message;
};

// Accepts -2147483648 to 4294967295, so a key may be written signed or unsigned: -1, 4294967295
// and 0xFFFFFFFF all give the same 32 bits. Base 0 lets the prefix choose the radix, so 010 is
// read as 8. On failure key is left untouched.
bool ParseKey(const std::string& text, int32_t& key) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good key. The check of *end refuses trailing characters as in "12x", and also text
    // with no number at all, where end stays at the start.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
    key = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    bool endOfOptions = false;
    // Advances the loop's own index, so the value is not read again as an option or operand. The
    // next argument is taken whatever it looks like: "-o -v" names a folder "-v".
    auto value = [&](size_t& i, const std::string& name) -> std::string {
        if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and counts as an operand. After "--" this branch
        // is skipped, so names that begin with a dash can be given.
        if (!endOfOptions && a.size() > 1 && a[0] == '-') {
            std::string name = a, inlineValue;
            bool hasInline = false;
            // Only long options are split, at the first '=': "--key=5" becomes the name "--key"
            // and the value "5". A short form such as "-o=dir" stays whole and ends as an unknown
            // option.
            if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
                name = a.substr(0, a.find('='));
                inlineValue = a.substr(a.find('=') + 1);
                hasInline = true;
            }
            // Called only in the branches that need a value, so a flag such as -v does not swallow
            // the argument after it.
            auto take = [&]() { return hasInline ? inlineValue : value(i, name); };
            if (name == "--") {
                endOfOptions = true;
            } else if (name == "-h" || name == "--help") {
                o.help = true;
            } else if (name == "--key") {
                int32_t k = 0;
                const std::string v = take();
                if (!ParseKey(v, k)) throw UsageError{"bad key: " + v};
                o.key = k;
            } else if (name == "--base") {
                o.base = take();
                o.baseGiven = true;
                if (o.base.empty()) throw UsageError{"empty base name"};
            } else if (name == "--code-page") {
                const std::string v = take();
                o.codePage = ParseMediumCodePage(v);
                if (!o.codePage)
                    throw UsageError{"--code-page needs 65001 or one of 874, 932, 936, 949, 950, 1250 to 1258: " + v};
            } else if (name == "-o") {
                o.outputDir = take();
                if (o.outputDir.empty()) throw UsageError{"empty output folder"};
            } else if (name == "-m") {
                const std::string m = take();
                if (m == "none") o.method = coNone;
                else if (m == "rle") o.method = coRLE;
                else if (m == "lzh") o.method = coLZH;
                else if (m == "lh5") o.method = coLZH5;
                else throw UsageError{"unknown method: " + m + " (none, rle, lzh or lh5)"};
            } else if (name == "--fixed-time") {
                o.fixedTime = true;
            } else if (name == "--threads") {
                const std::string v = take();
                // Three digits at most keep std::stoi from overflowing. Anything else becomes 0
                // and fails the range check below: "1000" and "4x" both end as 0, while "300" is
                // converted and then refused as above 256. An explicit 0 is refused too, although
                // 0 is the field's default.
                const bool digits = !v.empty() && v.size() <= 3 &&
                                    std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
                o.threads = digits ? std::stoi(v) : 0;
                if (o.threads < 1 || o.threads > 256) throw UsageError{"--threads needs a number from 1 to 256: " + v};
            } else if (name == "-v") {
                o.verbose = true;
            } else {
                throw UsageError{"unknown option: " + a};
            }
            continue;
        }
        // The first argument that is not an option is the command, so options may stand before it
        // as well as after.
        if (o.command == 0) {
            if (a.size() != 1 || std::string("ltxc").find(a[0]) == std::string::npos)
                throw UsageError{"unknown command: " + a};
            o.command = a[0];
        } else {
            o.operands.push_back(a);
        }
    }
    // Help is settled before the operand checks, so "--help" works without a command. A bad option
    // anywhere on the line has already thrown by then.
    if (o.help) return o;
    if (o.command == 0) throw UsageError{"no command given"};
    if (o.operands.empty()) throw UsageError{"no archive given"};
    if ((o.command == 'l' || o.command == 't') && o.operands.size() > 1)
        throw UsageError{"too many arguments"};
    if (o.command == 'c' && o.operands.size() < 2) throw UsageError{"no files to add"};
    return o;
}

// The cast keeps a negative checksum at eight digits: -1 prints as FFFFFFFF and 255 as 000000FF.
std::string Hex8(int32_t v) {
    std::ostringstream s;
    s << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(v);
    return s.str();
}

// A method without an identifier is shown by its number after '#', so its row can still be listed.
std::string MethodName(uint8_t m) {
    const std::string id = MethodIdentifier(m);
    return id.empty() ? "#" + std::to_string(m) : id;
}

// Draws "[#####.....]  45% name" over itself on a terminal.
class ProgressBar {
public:
    // When disabled, Show returns before it sets drawn_, so Finish and the destructor write
    // nothing either. The stream is held by reference and must outlive the bar.
    ProgressBar(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
    ~ProgressBar() { Finish(); }
    void SetName(const std::string& name) { name_ = name; }
    void Show(int32_t percent) {
        if (!enabled_) return;
        percent = std::clamp(percent, 0, 100);
        // Integer division rounds down: 45 percent gives 45 * 30 / 100 = 13 marks and 17 dots, and
        // the bar is full only at 100.
        const int filled = percent * 30 / 100;
        // A long name keeps its end, the part that tells files in one folder apart: "..." and the
        // last 37 bytes make 40.
        std::string label = name_.size() > 40 ? "..." + name_.substr(name_.size() - 37) : name_;
        // The label is padded to 40 so a short name covers the rest of a longer one drawn before.
        // std::left would stick to the stream, so std::right puts back the alignment for later
        // output.
        out_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
             << std::string(static_cast<size_t>(30 - filled), '.') << "] " << std::setw(3) << percent << "% "
             << std::left << std::setw(40) << label << std::right << std::flush;
        drawn_ = true;
    }
    // Blanks the line and returns to its start; 80 spaces cover the 78 columns Show draws for an
    // ASCII name. Clearing drawn_ makes repeated calls harmless, so commands call it before
    // printing and the destructor covers an exception.
    void Finish() {
        if (drawn_) out_ << "\r" << std::string(80, ' ') << "\r" << std::flush;
        drawn_ = false;
    }

private:
    std::ostream& out_;
    bool enabled_;
    bool drawn_ = false;
    std::string name_;
};

// Shows a session's progress on the bar.
class BarObserver : public ExpansionObserver {
public:
    explicit BarObserver(ProgressBar& bar) : bar_(bar) {}
    bool Progress(const std::string& member, int32_t percent) override {
        bar_.SetName(member);
        bar_.Show(percent);
        return true;
    }
    // Wipes the bar after each member; the next Progress call draws it afresh.
    void MemberDone(const ExpansionMember&, const std::string&) override { bar_.Finish(); }

private:
    ProgressBar& bar_;
};

// Relies on Parse having refused a command line without operands, since operands[0] is read
// unchecked.
ExpansionRequest ArchiveRequest(const Options& o, ExpansionAction action) {
    ExpansionRequest r;
    r.Action = action;
    r.Source = ExpansionSource::Archive;
    r.ArchivePath = o.operands[0];
    r.Key = o.key.value_or(0);
    r.CodePages = ToolCodePages(o.codePage);
    return r;
}

// The session's failure as the tool reports it; 0 when it is done.
int Report(const ExpansionResult& result) {
    if (result.Outcome == ExpansionOutcome::Done) return 0;
    // A captured exception is rethrown first, so its own type and text reach RunArc; the plain
    // error text serves only when there is none.
    if (result.Failure) std::rethrow_exception(result.Failure);
    throw Exception(result.Outcome == ExpansionOutcome::Cancelled ? "cancelled" : result.Error);
}

int List(const Options& o, std::ostream& out) {
    ExpansionObserver quiet;
    const ExpansionResult result = RunExpansion(ArchiveRequest(o, ExpansionAction::List), quiet);
    // Comes before the header and before Archives.front(), so a failed session throws without
    // printing a table or touching a list that may be empty.
    Report(result);
    out << "      Size     Packed Method Checksum Locked Name\n";
    int64_t size = 0, packed = 0;
    const TArchiveList& list = result.Archives.front().Members;
    for (const auto& e : list) {
        const auto& i = e.Info;
        out << std::setw(10) << i.ExpandedSize << ' ' << std::setw(10) << i.CompressedSize << ' ' << std::setw(6)
            << MethodName(i.Method) << ' ' << Hex8(i.Checksum) << ' ' << std::setw(6) << (i.Locked ? "yes" : "no")
            << ' ' << e.Name << '\n';
        size += i.ExpandedSize;
        packed += i.CompressedSize;
    }
    // The totals stand under the Size and Packed columns, with the member count after them.
    out << std::setw(10) << size << ' ' << std::setw(10) << packed << ' ' << list.size()
        << (list.size() == 1 ? " member\n" : " members\n");
    return 0;
}

// Every member is decoded and checked; a failing member is reported and the
// test goes on with the next.
int Test(const Options& o, std::ostream& out, std::ostream& err, bool progress) {
    ProgressBar bar(out, progress);
    BarObserver observer(bar);
    const ExpansionResult result = RunExpansion(ArchiveRequest(o, ExpansionAction::Test), observer);
    // The bar is wiped before anything else is printed, so a message does not land on a half-drawn
    // line.
    bar.Finish();
    // Handled ahead of Report, which would throw instead of naming the member. Only the first
    // problem is printed in full; with more, a count follows, such as "(3 of 10 members failed)".
    // A failure without member problems falls through to Report.
    if (result.Outcome == ExpansionOutcome::Failed && !result.Problems.empty()) {
        const MemberProblem& first = result.Problems.front();
        err << kPrefix << first.Member << ": " << first.Text;
        const size_t members = result.Archives.empty() ? 0 : result.Archives.front().Members.size();
        if (result.Problems.size() > 1) err << " (" << result.Problems.size() << " of " << members << " members failed)";
        err << '\n';
        return 1;
    }
    Report(result);
    out << result.Members << (result.Members == 1 ? " member" : " members") << " OK\n";
    return 0;
}

int Extract(const Options& o, std::ostream& out, bool progress) {
    const std::string dir = o.outputDir.empty() ? std::string(".") : o.outputDir;
    if (!files::FolderExists(dir)) {
        // create_directories makes missing parents too. The error_code form lets the failure be
        // reported with the folder's name as the user gave it.
        std::error_code ec;
        stdfs::create_directories(files::HostPath(dir), ec);
        if (ec) throw Exception("cannot create folder " + dir + ": " + ec.message());
    }
    ExpansionRequest request = ArchiveRequest(o, ExpansionAction::Extract);
    request.TargetRoot = files::FullPath(dir);
    // Operands after the archive are the names to extract; with none the list is empty, which
    // stands for every member.
    request.Only.assign(o.operands.begin() + 1, o.operands.end());
    ProgressBar bar(out, progress);
    BarObserver observer(bar);
    const ExpansionResult result = RunExpansion(request, observer);
    bar.Finish();
    Report(result);
    if (o.verbose)
        for (const auto& f : result.Written) out << files::HostPath(f) << '\n';
    out << result.Written.size() << (result.Written.size() == 1 ? " file" : " files") << " extracted\n";
    return 0;
}

// generic_string separates with '/' on both platforms, so one replacement gives the same stored
// name on each: sub/dir/a.txt becomes sub\dir\a.txt.
std::string StoredName(const stdfs::path& relative) {
    std::string s = relative.generic_string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

int Create(const Options& o, std::ostream& out) {
    TArchiveWriter w;
    w.SetMethod(o.method);
    w.SetKey(o.key.value_or(0));
    w.SetThreads(o.threads);
    MemberDating dating;
    dating.FixedTime = o.fixedTime;
    dating.SourceDateEpoch = SourceDateEpochFromEnvironment();
    // Starts at 1 because operand 0 is the archive to write. Every input is looked up before
    // WriteFile is called, so a missing one throws before any output file is begun.
    for (size_t i = 1; i < o.operands.size(); ++i) {
        const stdfs::path p(files::HostPath(o.operands[i]));
        // With an error_code the two checks answer false for a missing path instead of throwing,
        // so it reaches the message below that names the operand.
        std::error_code ec;
        if (stdfs::is_directory(p, ec)) {
            std::vector<stdfs::path> found;
            // Only regular files are gathered, so an empty folder adds no member. The iterator
            // itself may throw; RunArc reports that as a std::exception.
            for (auto it = stdfs::recursive_directory_iterator(p); it != stdfs::recursive_directory_iterator(); ++it)
                if (it->is_regular_file()) found.push_back(it->path());
            // Directory iteration has no specified order; sorting gives the same member order for
            // the same tree. Each folder is sorted on its own, and operands keep their order on
            // the command line.
            std::sort(found.begin(), found.end());
            // Names are relative to the folder given, which is itself left out: for the operand
            // docs, docs/sub/a.txt is stored as sub\a.txt. A file given directly keeps only its
            // last part.
            for (const auto& f : found) AddDatedFile(w, f.string(), StoredName(f.lexically_relative(p)), dating);
        } else if (stdfs::is_regular_file(p, ec)) {
            AddDatedFile(w, p.string(), StoredName(p.filename()), dating);
        } else {
            throw Exception("no such file or folder: " + o.operands[i]);
        }
    }
    // Written to a temporary name first so a failure leaves no half archive.
    const std::string target = o.operands[0];
    const std::string temp = target + ".tmp";
    try {
        w.WriteFile(temp);
        std::error_code ec;
        stdfs::rename(files::HostPath(temp), files::HostPath(target), ec);
        if (ec) throw Exception("cannot write " + target + ": " + ec.message());
    } catch (...) {
        // Reached when either the write or the rename fails. The temporary file is removed and the
        // same exception goes on to RunArc; the rename is the only step that touches the target.
        files::RemoveFile(temp);
        throw;
    }
    int64_t size = 0, packed = 0;
    for (const auto& m : w.Written()) {
        size += m.ExpandedSize;
        packed += m.CompressedSize;
    }
    out << w.Written().size() << (w.Written().size() == 1 ? " member" : " members") << ", " << size << " bytes packed to "
        << packed << '\n';
    return 0;
}

// The set a path names: a folder holding BASE.001, or a .001 file.
std::optional<std::string> SetPath(const Options& o) {
#ifdef PELLMARK_ARC_SETS
    // An empty result means the path is not a set, and RunArc then goes on to treat it as a single
    // archive. Without PELLMARK_ARC_SETS that is the answer for every path.
    const std::string& path = o.operands[0];
    if (files::FolderExists(path)) {
        const std::string first = files::JoinPath(path, o.base + ".001");
        // With an explicit base only that exact first segment counts: "--base game" needs game.001
        // in the folder. Otherwise IsSegmentSetPath decides. The base plays no part when the path
        // is not a folder.
        if (o.baseGiven) return files::FileExists(first) ? std::optional<std::string>(first) : std::nullopt;
        if (IsSegmentSetPath(path)) return path;
        return std::nullopt;
    }
    if (IsSegmentSetPath(path)) return path;
#else
    (void)o;
#endif
    return std::nullopt;
}

}  // namespace

int RunArc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
    Options o;
    // Parsing has a try of its own, so a usage error returns 2 while failures of the command
    // itself return 1 below.
    try {
        o = Parse(args);
    } catch (const UsageError& e) {
        err << kPrefix << e.message << "\nTry 'pellmark-arc --help'.\n";
        return 2;
    }
    if (o.help) {
        out << kHelp;
        return 0;
    }
    try {
        // For c the first operand is the file to be written, so it is not examined as a set or a
        // folder.
        if (o.command != 'c') {
            if (const auto set = SetPath(o)) {
#ifdef PELLMARK_ARC_SETS
                // A set is handled whole, so names after it are refused as a usage error rather
                // than ignored.
                if (o.operands.size() > 1) {
                    err << kPrefix << "member names cannot be chosen from a set\n";
                    return 2;
                }
                SetCommandOptions so;
                so.OutputDir = o.outputDir;
                so.Key = o.key.value_or(0);
                so.Verbose = o.verbose;
                so.CodePages = ToolCodePages(o.codePage);
                return RunSetCommand(o.command, *set, so, out, err);
#endif
            }
            // A folder that SetPath turned down cannot be read as a single archive either; the
            // message names the segment looked for, disk.001 by default.
            if (files::FolderExists(o.operands[0])) {
                err << kPrefix << o.operands[0] << ": no " << o.base << ".001 in this folder\n";
                return 1;
            }
        }
        switch (o.command) {
            case 'l': return List(o, out);
            case 't': return Test(o, out, err, progress);
            case 'x': return Extract(o, out, progress);
            // Only c is left here, since Parse admits no letters but l, t, x and c.
            default: return Create(o, out);
        }
    } catch (const Exception& e) {
        // Flushing first puts the output so far ahead of the error when both streams go to one
        // terminal.
        out << std::flush;
        err << kPrefix << e.FullText() << '\n';
        return 1;
    } catch (const std::exception& e) {
        out << std::flush;
        err << kPrefix << e.what() << '\n';
        return 1;
    }
}

}  // namespace pellmark
