/*
 * Backs session tests with a host whose state lives in memory, so a test can script the answers,
 * run a session and look at what is left. Sessions get small objects holding references back to
 * the host: run folders write into its map of runs, and the uninstall machine forwards to the one
 * the host keeps. The host must therefore outlive what it hands out. File reads go to the
 * uninstall machine's content first, then to real files found through the current file system's
 * mapping.
 */
#include "tests/native/session/session_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/install/install_plan.h"
#include "engine/setup/memory_ini.h"
#include "tests/native/install/forwarding_machine.h"

namespace pellmark::session::testing {
namespace {

// The uninstall machine of the host, passed through: the session owns the
// one it is handed, the test keeps looking at the host's.
class ForwardingUninstallMachine : public install::testing::ForwardingMachine, public install::UninstallMachine {
public:
    explicit ForwardingUninstallMachine(install::UninstallMachine& inner) : ForwardingMachine(inner), m_(inner) {}
    void DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) override {
        m_.DeleteRegistryKeyTree(root, keyPath);
    }
    void PutFileBack(const std::string& replacement, const std::string& path) override {
        m_.PutFileBack(replacement, path);
    }
    void WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                 const std::string& text) override {
        m_.WriteValueInExistingKey(root, keyPath, name, text);
    }

private:
    install::UninstallMachine& m_;
};

// Holds only a path and looks the run up in the host on each call, so a run's text survives this
// object and a second object for the same path sees it.
class MemoryRunFolder : public RunFolder {
public:
    MemoryRunFolder(FakeHost& host, std::string path) : host_(host), path_(std::move(path)) {}
    std::string Path() const override { return path_; }
    void AppendLine(const std::string& line, bool toDisk) override {
        // The count is the host's, shared by all its run folders. The throw comes before the
        // append: with killAtLine 3, two lines are stored and the third is lost.
        if (++host_.linesWritten == host_.killAtLine) throw Killed{};
        FakeHost::StoredRun& run = host_.runs[path_];
        run.journal += line;
        // Marks the whole journal so far as on disk, including earlier lines appended without
        // toDisk.
        if (toDisk) run.onDisk = run.journal.size();
    }
    void Keep(const std::string& journalText, const std::string& restoreList) override {
        FakeHost::StoredRun& run = host_.runs[path_];
        run.journal = journalText;
        run.restoreList = restoreList;
        run.kept = true;
    }
    void Remove() override { host_.runs.erase(path_); }

private:
    FakeHost& host_;
    std::string path_;
};

// Binary mode keeps line endings as they are. An empty file gives an empty string; only one that
// can't be opened gives nullopt.
std::optional<std::string> ReadHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string DriveCFileSystem::Map(const std::string& path) const {
    // Drops the drive and colon: with root T:\r, C:\Temp\a becomes T:\r\C\Temp\a. Other paths pass
    // unchanged.
    if (path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':') return root_ + "\\C" + path.substr(2);
    return path;
}

std::optional<InstallChoices> ScriptedView::ChooseInstallation(const ChoiceQuestion& question) {
    shown.push_back(std::string(question.askedAgain ? "choose again " : "choose ") + question.folder);
    if (script_.folders.empty()) return std::nullopt;
    // Copied, because pop_front destroys the entry. An entry without a folder is used up and
    // declines, as does an exhausted script.
    const std::optional<std::string> folder = script_.folders.front();
    script_.folders.pop_front();
    if (!folder) return std::nullopt;
    return InstallChoices{*folder, question.shortcuts};
}

std::unique_ptr<setup::IniSource> FakeHost::OpenIni(const std::string& path) {
    return std::make_unique<setup::MemoryIni>(ReadWholeFile(path).value_or(""));
}

std::optional<std::string> FakeHost::ReadWholeFile(const std::string& path) {
    std::optional<std::string> content = uninstaller.Content(path);
    if (!content) content = ReadHostFile(CurrentFileSystem().HostPath(path));
    // Runs after the content is taken, so a file the hook changes shows only in the next read.
    // OpenIni triggers it too.
    if (afterRead) afterRead(path);
    return content;
}

std::unique_ptr<install::InstallMachine> FakeHost::MakeInstallMachine() {
    ++installMachinesMade;
    // The work files go into a copy, leaving the host's machine without them at this point.
    install::testing::FakeMachine start = machine;
    const std::filesystem::path work = CurrentFileSystem().HostPath(workDir);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = std::filesystem::relative(entry.path(), work).string();
        for (char& c : relative)
            if (c == '/') c = '\\';
        // Plain joining, so workDir must end in a backslash; sub/a.txt is added as workDir
        // followed by sub\a.txt.
        start.AddFile(workDir + relative, ReadHostFile(entry.path().string()).value_or(""));
    }
    return std::make_unique<KeptMachine>(start, machine, liveMachine);
}

std::unique_ptr<install::UninstallMachine> FakeHost::MakeUninstallMachine() {
    ++uninstallMachinesMade;
    return std::make_unique<ForwardingUninstallMachine>(uninstaller);
}

install::ShortcutFolders FakeHost::ShellFolders() {
    return {"C:\\Users\\u\\Desktop\\", "C:\\Users\\u\\Start Menu\\Programs\\", "C:\\Users\\u\\Start Menu\\",
            install::QuickLaunchFolder("C:\\Windows")};
}

setup::MachineFolders FakeHost::OwnFolders() {
    return {"C:\\Windows",
            {"C:\\Program Files"},
            {"C:\\Users\\u\\Desktop", "C:\\Users\\u\\Start Menu", "C:\\Users\\u\\Start Menu\\Programs"}};
}

std::string FakeHost::LongFormOfFolder(const std::string& folder) {
    for (const auto& [shortName, longForm] : longForms)
        if (shortName == folder) return longForm;
    return folder;
}

std::unique_ptr<RunFolder> FakeHost::CreateRunFolder() {
    if (!keepsRunFolders) return nullptr;
    std::string path;
    // Takes the lowest free number: with r1 and r2 present it gives r3, and a removed run's number
    // is used again.
    for (int n = 1; path.empty() || runs.count(path); ++n) path = "C:\\Temp\\runs\\r" + std::to_string(n) + "\\";
    // Creates the empty entry at once, which reserves the name and lets EndedRuns list a run that
    // has no lines yet.
    runs[path];
    return std::make_unique<MemoryRunFolder>(*this, path);
}

std::vector<EndedRun> FakeHost::EndedRuns() {
    std::vector<EndedRun> ended;
    // Hands over the full journal, not just the part up to onDisk.
    for (const auto& [path, run] : runs) ended.push_back({std::make_unique<MemoryRunFolder>(*this, path), run.journal});
    return ended;
}

bool FakeHost::ReportRemovalResult(int exitCode) {
    reported.push_back(exitCode);
    // Looked up at the moment of the report, since later removals would change the answer; entries
    // pair by index with reported.
    programPresentAtReport.push_back(uninstaller.FileExists(installFolder + "setup.exe"));
    return true;
}

// These folders match the ones ShellFolders and OwnFolders name, so change them together.
void PrepareMachine(install::testing::FakeMachine& machine) {
    machine.AddFolder("C:\\Program Files");
    machine.AddFolder("C:\\Windows\\System");
    for (const char* shell : {"C:\\Users\\u\\Desktop", "C:\\Users\\u\\Start Menu\\Programs"}) machine.AddFolder(shell);
    machine.SetRegistry(setup::RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\currentversion\\uninstall",
                        "", "");
    machine.SetRegistry(setup::RegistryRoot::CurrentUser, "Software", "", "");
}

}  // namespace pellmark::session::testing
