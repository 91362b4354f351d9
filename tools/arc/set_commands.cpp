#include "tools/arc/set_commands.h"

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>

#include "engine/core/medium_names.h"
#include "engine/fs/files.h"
#include "engine/expand/expansion.h"
#include "engine/segment/seg_names.h"
#include "engine/segment/segment.h"
#include "tools/common/terminal.h"

namespace pellmark {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPrefix = "pellmark-arc: ";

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

bool LocateSet(const std::string& path, SetLocation& where) {
    std::error_code ec;
    const stdfs::path p(files::HostPath(path));
    if (stdfs::is_directory(p, ec)) {
        if (!stdfs::is_regular_file(p / SegmentFileName(medium::kSegmentBaseName, "", 1), ec)) return false;
        where = {p.string(), medium::kSegmentBaseName};
        return true;
    }
    if (!stdfs::is_regular_file(p, ec) || p.extension() != ".001" || !StartsWithSegmentId(p)) return false;
    const stdfs::path parent = p.parent_path().empty() ? stdfs::path(".") : p.parent_path();
    where = {parent.string(), p.stem().string()};
    return true;
}

// Answers for a tool: on a terminal the person names the folder that holds
// a missing segment; otherwise the first question fails the command.
class ToolObserver : public ExpansionObserver {
public:
    ToolObserver(const SetCommandOptions& options, std::ostream& out)
        : options_(options), out_(out), interactive_(IsTerminal(stdin) && IsTerminal(stderr)) {}

    MountAnswer SegmentNeeded(uint16_t number, const std::string& path, MountProblem problem,
                              std::string& folder) override {
        problem_ = problem == MountProblem::WrongSegment
                       ? "segment file " + files::HostPath(path) + " is not segment " + std::to_string(number)
                       : "missing segment file " + files::HostPath(path);
        if (options_.OnSegmentNeeded) return options_.OnSegmentNeeded(number, path, problem, folder);
        if (!interactive_) return MountAnswer::Cancel;
        std::cerr << "\n" << problem_ << "\nFolder that holds it (Enter: look again in " << files::HostPath(folder)
                  << ", q: cancel): " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer) || answer == "q" || answer == "Q") return MountAnswer::Cancel;
        if (answer.empty()) return MountAnswer::Retry;
        folder = answer;
        return MountAnswer::OtherFolder;
    }

    void MemberDone(const ExpansionMember&, const std::string& outputPath) override {
        if (options_.Verbose && !outputPath.empty()) out_ << files::HostPath(outputPath) << "\n";
    }

    const std::string& Problem() const { return problem_; }

private:
    const SetCommandOptions& options_;
    std::ostream& out_;
    bool interactive_;
    std::string problem_;
};

void ListArchives(const ExpansionResult& result, std::ostream& out) {
    for (const ArchiveContents& a : result.Archives) {
        out << "Archive " << a.Sequence << "  " << a.Template << "  (" << a.Members.size() << " members, "
            << a.Names.size() << " named, " << a.Size << " bytes)\n";
        out << "        Size      Packed  Method  Name\n";
        const CaseBlindNames names(a.Names);
        for (const auto& m : a.Members) {
            const bool named = names.Contains(m.Name);
            out << std::setw(12) << m.Info.ExpandedSize << std::setw(12) << m.Info.CompressedSize << "  "
                << std::left << std::setw(6) << MethodIdentifier(m.Info.Method) << std::right
                << (named ? "  " : "- ") << m.Name << (m.Info.Locked ? "  (locked)" : "") << "\n";
        }
    }
}

std::string Segments(int n) { return std::to_string(n) + (n == 1 ? " segment" : " segments"); }

int RunSet(char command, const SetLocation& where, const SetCommandOptions& options, std::ostream& out,
           std::ostream& err) {
    ExpansionRequest request;
    request.Source = ExpansionSource::SegmentSet;
    request.SetFolder = where.Dir;
    request.SetBaseName = where.Base;
    request.Key = options.Key;
    request.CodePages = options.CodePages;
    request.Action = command == 'l' ? ExpansionAction::List
                     : command == 't' ? ExpansionAction::Test
                                      : ExpansionAction::Extract;
    if (command == 'x') {
        // An absolute, existing folder: the members land below it.
        const std::string outDir = files::FullPath(options.OutputDir.empty() ? std::string(".") : options.OutputDir);
        std::error_code ec;
        stdfs::create_directories(files::HostPath(outDir), ec);
        if (!stdfs::is_directory(files::HostPath(outDir))) throw Exception("cannot create the output folder " + outDir);
        request.TargetRoot = outDir;
    }
    ToolObserver observer(options, out);
    const ExpansionResult result = RunExpansion(request, observer);
    if (result.Outcome == ExpansionOutcome::Cancelled) {
        err << kPrefix << (observer.Problem().empty() ? std::string("cancelled") : observer.Problem()) << "\n";
        return 1;
    }
    if (result.Outcome == ExpansionOutcome::Failed) {
        if (!result.Problems.empty()) {
            const MemberProblem& first = result.Problems.front();
            err << kPrefix << first.Member << ": " << first.Text;
            if (result.Problems.size() > 1) err << " (" << result.Problems.size() << " members failed)";
            err << "\n";
        } else {
            err << kPrefix << result.Error << "\n";
        }
        return 1;
    }
    const size_t archives = result.Archives.size();
    switch (command) {
        case 'l':
            ListArchives(result, out);
            out << archives << " archives, " << result.Members << " members, " << Segments(result.Segments) << "\n";
            break;
        case 't':
            for (const ArchiveContents& a : result.Archives)
                out << "Archive " << a.Sequence << "  " << a.Template << "  " << a.Members.size() << " members OK\n";
            out << "OK: " << archives << " archives, " << result.Members << " members, " << result.Bytes << " bytes, "
                << Segments(result.Segments) << "\n";
            break;
        default:
            out << result.Written.size() << " files extracted from " << archives << " archives ("
                << Segments(result.Segments) << ")\n";
    }
    return 0;
}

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
    try {
        return RunSet(command, where, options, out, err);
    } catch (const Exception& e) {
        err << kPrefix << e.FullText() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << kPrefix << e.what() << "\n";
        return 1;
    }
}

}  // namespace pellmark
