/*
 * Lists, tests or extracts archives that are spread over numbered segment files. RunSetCommand
 * resolves the path to a folder and base name, then a SetCommand drives one TSegArchiver pass,
 * doing its own work in callbacks installed beforehand. For x a callback moves each output path
 * below the output folder. For l and t the name lists are set aside, and a second archiver,
 * checker_, reads each archive's temporary copy. ToolQuestions handles requests for segments and
 * remembers what was wrong, so that an aborted run can report it.
 */
#include "tools/arc/set_commands.h"

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "engine/fs/files.h"
#include "engine/segment/segment.h"
#include "tools/common/terminal.h"

namespace pellmark {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPrefix = "pellmark-arc: ";


std::string Lower(std::string s) { return AnsiLowerCase(std::move(s)); }

// Where a set lies: its folder and base name.
struct SetLocation {
    std::string Dir;
    std::string Base;
};

bool StartsWithSegmentId(const stdfs::path& file) {
    FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return false;
    char id[4] = {};
    const bool ok = std::fread(id, 1, 4, f) == 4 && std::string(id, 4) == "SSeg";
    std::fclose(f);
    return ok;
}

// A folder qualifies by holding disk.001, whose content is not looked at here; a file needs the
// extension .001 and the segment id. GAME.001 without a folder part gives Dir "." and Base "GAME".
// On false, where is left unchanged.
bool LocateSet(const std::string& path, SetLocation& where) {
    std::error_code ec;
    const stdfs::path p(files::HostPath(path));
    if (stdfs::is_directory(p, ec)) {
        if (!stdfs::is_regular_file(p / "disk.001", ec)) return false;
        where = {p.string(), "disk"};
        return true;
    }
    if (!stdfs::is_regular_file(p, ec) || p.extension() != ".001" || !StartsWithSegmentId(p)) return false;
    const stdfs::path parent = p.parent_path().empty() ? stdfs::path(".") : p.parent_path();
    where = {parent.string(), p.stem().string()};
    return true;
}

// A private folder for the reader's temporary files, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        const stdfs::path base = stdfs::temp_directory_path();
        for (int i = 0; i < 100 && path_.empty(); ++i) {
            const stdfs::path p = base / ("pellmark-arc-" + std::to_string(rd()));
            std::error_code ec;
            // create_directory returns false for a folder that already exists, so only one made by
            // this call is adopted and later deleted. A name clash just tries another number, up
            // to 100 times.
            if (stdfs::create_directory(p, ec)) path_ = p.string();
        }
        if (path_.empty()) throw Exception("cannot create a temporary folder in " + base.string());
    }
    ~TempFolder() {
        std::error_code ec;
        stdfs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Answers for a tool: on a terminal the person names the folder that holds
// the segment; otherwise the first question fails the command.
class ToolQuestions : public SegmentQuestions {
public:
    // Prompts go to stderr and answers come from stdin, so both must be terminals; stdout may be
    // redirected without losing the questions.
    explicit ToolQuestions(TSegArchiver& reader) : reader_(reader), interactive_(IsTerminal(stdin) && IsTerminal(stderr)) {}

    bool ConfirmMount(const std::string& message) override {
        // Recorded before anything is asked, so the reason is known even when the answer is no.
        // RunSetCommand prints it in place of the plain abort message.
        problem_ = message.rfind("Incorrect", 0) == 0 ? "segment file " + files::HostPath(reader_.SegPath()) +
                                                            " is not segment " + std::to_string(reader_.SegNumber())
                                                      : "missing segment file " + files::HostPath(reader_.SegPath());
        if (!interactive_) return false;
        std::string text = message;
        // A carriage return after the line feed is dropped. The search restarts from the beginning
        // each time, and every replacement shortens the text by one, so the loop ends.
        for (size_t at; (at = text.find("\n\r")) != std::string::npos;) text.replace(at, 2, "\n");
        std::cerr << "\n" << text << "\nFolder that holds " << reader_.SegName() << " (Enter: look again in "
                  << files::HostPath(reader_.SegDir()) << ", q: cancel): " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer) || answer == "q" || answer == "Q") return false;
        if (!answer.empty()) reader_.SetSegDir(answer);
        return true;
    }

    // folder is both the suggestion shown in brackets and the result; an empty answer keeps it,
    // and end of input cancels.
    bool AskFolder(const std::string& caption, const std::string& prompt, std::string& folder) override {
        if (!interactive_) return false;
        std::cerr << caption << "\n" << prompt << " [" << folder << "] " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer)) return false;
        if (!answer.empty()) folder = answer;
        return true;
    }

    const std::string& Problem() const { return problem_; }

private:
    TSegArchiver& reader_;
    bool interactive_;
    std::string problem_;
};

// Counts what a member decodes to and keeps nothing.
class NullStream : public Stream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        written_ += count;
        return count;
    }
    int64_t Seek(int64_t, SeekOrigin) override { return written_; }
    int64_t Written() const { return written_; }

private:
    int64_t written_ = 0;
};

// The part of an output path below its drive root, refused when it could
// leave the output folder.
std::string BelowDriveRoot(const std::string& path) {
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
    while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    if (rest.empty() || !IsContainedName(rest)) throw Exception("refusing to write outside the output folder: " + path);
    return rest;
}

struct ArchiveReport {
    std::string Template;
    std::vector<std::string> Names;
};

class SetCommand {
public:
    SetCommand(char command, const SetLocation& where, const SetCommandOptions& options, std::ostream& out)
        : command_(command), options_(options), out_(out), toolQuestions_(reader_) {
        reader_.SetSegBaseName(where.Base);
        reader_.SetSegDir(where.Dir);
        reader_.SetSegTmpDir(temp_.Path());
        reader_.SetSegPopUp(false);
        reader_.SetKey(options.Key);
        checker_.SetKey(options.Key);
        reader_.SetQuestions(options.Questions ? options.Questions : &toolQuestions_);
        reader_.SetOnSegAfter([this](TSegMode, const std::string&, uint16_t) { ++segments_; });
    }

    void Run() {
        if (command_ == 'x') {
            PrepareExtract();
        } else {
            // Keep the names aside and expand nothing; each archive is looked
            // at while its temporary copy exists.
            reader_.SetOnSegBeforeExpand([this](TSegArcList& list) {
                for (int i = 0; i < list.Count(); ++i) {
                    // The names must be copied before the clear below. Sequence is the key under
                    // which ListArchive and TestArchive find them again.
                    reports_[list[i].Sequence] = {list[i].Template, list[i].Files};
                    list[i].Files.clear();
                }
            });
            reader_.SetOnSegAfterArchive([this](const TSegArcHeader& h, const std::string&) {
                if (command_ == 'l') ListArchive(h); else TestArchive(h);
            });
        }
        TSegArcList list;
        // The callbacks run inside this call, so they must be set by now. An exception from one of
        // them skips the summary.
        reader_.SegExpandList(list);
        Summary(list);
    }

    const ToolQuestions& Questions() const { return toolQuestions_; }

private:
    void PrepareExtract() {
        // An absolute, existing folder: the archive reader creates missing
        // folders only below a drive or root.
        const std::string outDir = files::FullPath(options_.OutputDir.empty() ? std::string(".") : options_.OutputDir);
        std::error_code ec;
        stdfs::create_directories(files::HostPath(outDir), ec);
        // This test decides, not ec: a folder that already existed is fine, while a file of that
        // name is an error.
        if (!stdfs::is_directory(files::HostPath(outDir))) throw Exception("cannot create the output folder " + outDir);
        // outDir is captured by value because the callback runs during SegExpandList, after this
        // method has returned. Changing path through the reference is what redirects the output.
        reader_.SetOnCheckFile([this, outDir](std::string& path, TCProcessMode) {
            path = files::JoinPath(outDir, BelowDriveRoot(path));
            ++files_;
            if (options_.Verbose) out_ << files::HostPath(path) << "\n";
        });
    }

    void ListArchive(const TSegArcHeader& h) {
        const ArchiveReport& r = reports_[h.Sequence];
        TArchiveList members;
        checker_.ListArchiveFile(reader_.TempArchiveName(), members);
        out_ << "Archive " << h.Sequence << "  " << r.Template << "  (" << members.size() << " members, "
             << r.Names.size() << " named, " << h.ArcSize << " bytes)\n";
        out_ << "        Size      Packed  Method  Name\n";
        for (const auto& m : members) {
            // A member missing from the set's name list is still shown, marked with "- " before
            // its name.
            const bool named = IsNamed(r, m.Name);
            out_ << std::setw(12) << m.Info.ExpandedSize << std::setw(12) << m.Info.CompressedSize << "  "
                 << std::left << std::setw(6) << MethodIdentifier(m.Info.Method) << std::right
                 << (named ? "  " : "- ") << m.Name << (m.Info.Locked ? "  (locked)" : "") << "\n";
            ++files_;
        }
    }

    void TestArchive(const TSegArcHeader& h) {
        const ArchiveReport& r = reports_[h.Sequence];
        FileStream src(reader_.TempArchiveName(), FileMode::OpenReadExclusive);
        std::string methodID;
        int32_t total = 0;
        checker_.ReadArchiveHeader(src, methodID, total);
        std::vector<std::string> seen;
        TMemberHeader mh;
        std::string name;
        while (checker_.ReadMemberHeader(src, mh, name)) {
            // Remembered so the next header is found from the packed size, wherever decoding left
            // the stream: data at 100 with 40 packed bytes puts the next header at 140.
            const int64_t dataStart = src.Position();
            if (mh.Method == coCustom) throw Exception("archive " + std::to_string(h.Sequence) + ": member " + name +
                                                       " uses a method of the application's own");
            NullStream sink;
            try {
                // Decoding errors are rethrown with the archive number and member name added.
                // Unlike the test of a plain archive, this one stops at the first failure.
                checker_.ExpandMember(sink, src, mh, methodID);
            } catch (const Exception& e) {
                throw Exception("archive " + std::to_string(h.Sequence) + ", member " + name + ": " + e.FullText());
            }
            src.SetPosition(dataStart + mh.CompressedSize);
            seen.push_back(Lower(name));
            ++files_;
            bytes_ += mh.ExpandedSize;
        }
        // Each non-empty listed name must match a decoded member, ignoring case. The reverse is
        // not required: extra members pass.
        for (const auto& n : r.Names) {
            if (n.empty()) continue;
            bool found = false;
            for (const auto& s : seen) found = found || s == Lower(n);
            if (!found) throw Exception("archive " + std::to_string(h.Sequence) + ": the name list names " + n +
                                        ", which the archive does not hold");
        }
        out_ << "Archive " << h.Sequence << "  " << r.Template << "  " << seen.size() << " members OK\n";
    }

    bool IsNamed(const ArchiveReport& r, const std::string& name) const {
        for (const auto& n : r.Names)
            if (Lower(n) == Lower(name)) return true;
        return false;
    }

    void Summary(const TSegArcList& list) {
        const std::string segs = std::to_string(segments_) + (segments_ == 1 ? " segment" : " segments");
        switch (command_) {
            case 'l':
                out_ << list.Count() << " archives, " << files_ << " members, " << segs << "\n";
                break;
            case 't':
                out_ << "OK: " << list.Count() << " archives, " << files_ << " members, " << bytes_ << " bytes, "
                     << segs << "\n";
                break;
            default:
                out_ << files_ << " files extracted from " << list.Count() << " archives (" << segs << ")\n";
        }
    }

    char command_;
    const SetCommandOptions& options_;
    std::ostream& out_;
    // Declared before reader_ so that it is destroyed after it; the folder is deleted only when
    // the reader is gone.
    TempFolder temp_;
    TSegArchiver reader_;
    TArchiver checker_;
    ToolQuestions toolQuestions_;
    std::map<uint16_t, ArchiveReport> reports_;
    // Starts at 1 and grows with each OnSegAfter call, so two calls are reported as 3 segments.
    int segments_ = 1;
    // Counts members for l and t, but output files for x.
    int64_t files_ = 0;
    int64_t bytes_ = 0;
};

}  // namespace

bool IsSegmentSetPath(const std::string& path) {
    SetLocation where;
    return LocateSet(path, where);
}

int RunSetCommand(char command, const std::string& path, const SetCommandOptions& options, std::ostream& out,
                  std::ostream& err) {
    if (command != 'l' && command != 't' && command != 'x') {
        err << kPrefix << "unknown command for a segmented set: " << command << "\n";
        return 2;
    }
    SetLocation where;
    if (!LocateSet(path, where)) {
        err << kPrefix << path << ": no segmented set (a folder holding disk.001, or a <name>.001 file)\n";
        return 1;
    }
    // Declared outside the try block so the handler can still ask it for the recorded problem; it
    // is null if the constructor threw.
    std::unique_ptr<SetCommand> run;
    try {
        run = std::make_unique<SetCommand>(command, where, options, out);
        run->Run();
        return 0;
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Exception*>(&e);
        std::string message = ours ? ours->FullText() : e.what();
        // Only the plain abort text is replaced. Any other error keeps its own message, even if a
        // segment was asked for earlier in the run.
        if (run && message == segmsg::kAborted && !run->Questions().Problem().empty()) {
            message = run->Questions().Problem();
        }
        err << kPrefix << message << "\n";
        return 1;
    }
}

}  // namespace pellmark
