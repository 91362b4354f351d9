// Names outside ASCII, end to end: a medium built on Linux by the Linux
// pellmark-pack (names/run.sh) from a payload named in Latin, Polish, Greek,
// Cyrillic, Japanese and emoji, with a UTF-8 install.cfg, installed silently
// and through the wizard into C:\Программы\Ça Va by a user whose profile is
// C:\users\Юзер Ωmega; every name read back through the W calls (this program
// runs in code page 1252) and compared as UTF-8; the quiet uninstall leaves
// the machine as before. Then the legacy media: one packed in code page 1252,
// and one unmarked as every earlier pack wrote it.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/setup/run_switches.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Ça Va Ünïcode Ωmega 1.0";
constexpr const char* kFolder = "C:\\Программы\\Ça Va";
constexpr const char* kProposedFolder = "C:\\Program Files\\Ça Va\\";
constexpr const char* kUserName = "Юзер Ωmega";
constexpr const char* kShortcut = "Ωmega Читать.lnk";
constexpr const char* kGroup = "Ça Va\\Инструменты";
constexpr const char* kVendorKey = "Software\\Ça Va\\Ωmega";
constexpr DWORD kDone = setup::kExitDone;

// Payload members every medium of names/run.sh holds, each file's bytes its own name.
const std::vector<std::string> kNamedMembers = {
    "café.txt", "Łódź\\Żółć.txt", "Ελληνικά\\αλφάβητο.txt", "Кириллица\\Файл данных.txt",
    "日本語\\ファイル.txt", "絵文字 😀\\笑顔😀.txt",
};

std::string Environment(const wchar_t* name) {
    wchar_t value[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length && length < 4096 ? Utf8Of(std::wstring(value, length)) : "";
}

bool ExistsW(const std::string& path) { return GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFileW(const std::string& path) {
    HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw DriverError("cannot read " + path);
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// A medium names/run.sh built, by its folder name below PELLMARK_NAMES_MEDIA;
// throws with the pack's own message when it could not be built.
std::string LinuxMedium(const std::string& name) {
    const std::string root = Environment(L"PELLMARK_NAMES_MEDIA");
    if (root.empty()) throw DriverError("PELLMARK_NAMES_MEDIA is not set: run this program through names/run.sh");
    if (ExistsW(root + "\\" + name + ".failed")) throw DriverError(ReadFileW(root + "\\" + name + ".failed"));
    return root + "\\" + name;
}
std::string LinuxPayload() { return Environment(L"PELLMARK_NAMES_MEDIA") + "\\payload"; }

// The names of the uninstall entries' keys, as stored.
std::set<std::string> UninstallKeyNames() {
    std::set<std::string> names;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WideOf(kUninstallKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.insert(Utf8Of(std::wstring(name, size)));
    }
    RegCloseKey(key);
    return names;
}

std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        throw DriverError("no shell folder " + std::to_string(csidl));
    return Utf8Of(path);
}

struct LinkW {
    std::string target, arguments, workingFolder, iconFile;
    int iconIndex = 0;
};
// The .lnk file read back through IShellLinkW.
LinkW ReadLinkW(const std::string& linkFile) {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    LinkW info;
    std::string failure;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        failure = "cannot create a shell link object";
    else if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        failure = "the shell link object has no IPersistFile";
    else if (FAILED(file->Load(WideOf(linkFile).c_str(), STGM_READ)))
        failure = "cannot load the shortcut " + linkFile;
    else {
        wchar_t text[MAX_PATH] = {};
        // The target as the shell starts it: from the link's item list. The
        // raw path (GetPath) comes from the link's ANSI location, which Wine
        // decodes in the reader's code page: a link a UTF-8 process saved reads
        // back garbled in this code page 1252 program, though the link is right.
        PIDLIST_ABSOLUTE items = nullptr;
        if (SUCCEEDED(link->GetIDList(&items)) && items && SHGetPathFromIDListW(items, text)) info.target = Utf8Of(text);
        else if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) info.target = Utf8Of(text);
        CoTaskMemFree(items);
        text[0] = 0;
        if (SUCCEEDED(link->GetArguments(text, MAX_PATH))) info.arguments = Utf8Of(text);
        text[0] = 0;
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) info.workingFolder = Utf8Of(text);
        text[0] = 0;
        if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &info.iconIndex))) info.iconFile = Utf8Of(text);
    }
    if (file) file->Release();
    if (link) link->Release();
    if (com) CoUninitialize();
    if (!failure.empty()) throw DriverError(failure);
    return info;
}

// This program's own scratch folders (made with ANSI calls) lie in the
// Windows Temp folder, since the user's Temp lies in the profile, outside
// code page 1252; the programs it starts while this lives get the user's.
class UserTempForPrograms {
public:
    UserTempForPrograms() { Point(UserTemp()); }
    ~UserTempForPrograms() { Point(L"C:\\windows\\temp"); }
    UserTempForPrograms(const UserTempForPrograms&) = delete;
    UserTempForPrograms& operator=(const UserTempForPrograms&) = delete;

    static std::wstring& UserTemp() {
        static std::wstring folder;
        return folder;
    }
    static void Point(const std::wstring& folder) {
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
};

// setup.exe started as the user starts it, with the user's Temp folder.
TargetProcess StartSetup(const std::string& commandLine, const std::string& currentDir = "") {
    const UserTempForPrograms userTemp;
    return TargetProcess(commandLine, currentDir);
}

class NamesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        UserTempForPrograms::UserTemp() = WideOf(Environment(L"TEMP"));
        UserTempForPrograms::Point(L"C:\\windows\\temp");
    }
    static void TearDownTestSuite() { UserTempForPrograms::Point(UserTempForPrograms::UserTemp()); }
    void SetUp() override {
        desktop_ = ShellFolder(CSIDL_DESKTOPDIRECTORY);
        programs_ = ShellFolder(CSIDL_PROGRAMS);
        startMenu_ = ShellFolder(CSIDL_STARTMENU);
        quickLaunch_ = WindowsDir() + "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
    }
    void TearDown() override { EndProcessesNamed("setup.exe"); }

    // A file of the user's own on the Desktop, named outside code page 1252:
    // the installation and the uninstall must leave it as it is.
    void PlaceUsersOwnFile(MachineRestorer& restorer) const {
        const std::string path = desktop_ + "\\Заметки Ωmega.txt";
        restorer.Path(path);
        HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        const std::string notes = "мои заметки\r\n";
        DWORD written = 0;
        WriteFile(file, notes.data(), static_cast<DWORD>(notes.size()), &written, nullptr);
        CloseHandle(file);
    }

    // What the product adds, named so that a failed scenario leaves nothing.
    void NameProductTraces(MachineRestorer& restorer) const {
        restorer.Path(kFolder);
        restorer.Path("C:\\Программы");
        restorer.Path(WindowsDir() + "\\çava.ini");
        restorer.Path(WindowsDir() + "\\Application Data");
        for (const std::string& folder : {desktop_, programs_, startMenu_, quickLaunch_}) {
            restorer.Path(folder + "\\Ça Va");
            restorer.Path(folder + "\\" + kShortcut);
        }
        restorer.Key(HKEY_LOCAL_MACHINE, "Software\\Ça Va");
        restorer.Key(HKEY_CURRENT_USER, "Software\\Ça Va");
        restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);
    }

    // Every .lnk below the shell folders, "Desktop\..." etc., read in UTF-16.
    std::set<std::string> Shortcuts() const {
        std::set<std::string> found;
        const std::pair<std::string, std::string> places[] = {
            {"Desktop\\", desktop_}, {"Start Menu\\", startMenu_}, {"Quick Launch\\", quickLaunch_}};
        for (const auto& [label, folder] : places)
            for (const auto& [relative, entry] : ReadFileTree(folder))
                if (Upper(relative).ends_with(".LNK")) found.insert(label + relative);
        return found;
    }
    std::string PathOf(const std::string& label) const {
        for (const auto& [prefix, folder] : {std::pair<std::string, std::string>{"Desktop\\", desktop_},
                                             {"Start Menu\\", startMenu_}, {"Quick Launch\\", quickLaunch_}})
            if (label.rfind(prefix, 0) == 0) return folder + "\\" + label.substr(prefix.size());
        return label;
    }

    // The product as configured, read back from outside.
    void ExpectInstalled(const std::set<std::string>& shortcutsBefore) const {
        // The profile is the one with the name outside code page 1252.
        EXPECT_NE(desktop_.find(std::string("\\users\\") + kUserName + "\\"), std::string::npos) << desktop_;

        // Files: every payload file byte-exact under its own UTF-16 name.
        const FileTree payload = ReadFileTree(LinuxPayload());
        for (const std::string& name : kNamedMembers) EXPECT_TRUE(payload.count(name)) << "payload lacks " << name;
        const FileTree installed = ReadFileTree(kFolder);
        for (const auto& [name, entry] : payload)
            EXPECT_EQ(installed.count(name) ? installed.at(name) : "(missing)", entry) << name;
        // Nothing else but setup's own files: no name written twice in two spellings.
        const std::set<std::string> setupsOwn = {"setup.exe", "install.cfg", "finstall.cfg", "uninstaller.cfg"};
        std::vector<std::string> others;
        for (const auto& [name, entry] : installed)
            if (!payload.count(name) && !setupsOwn.count(name)) others.push_back(name);
        EXPECT_EQ(others, std::vector<std::string>{});

        // The uninstall entry: its key is named after the title, exactly as
        // written (the key names as stored, not a lookup ignoring case), and
        // so is DisplayName.
        EXPECT_TRUE(UninstallKeyNames().count(kTitle)) << "no uninstall key " << kTitle;
        const std::string entry = std::string(kUninstallKey) + kTitle;
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "DisplayName"), kTitle);
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "Publisher"), "Ça Va Ωmega s.à r.l.");
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "UninstallString"),
                  "\"" + std::string(kFolder) + "\\setup.exe\" " + kTitle);

        // INI (the profile functions' W side) and registry values as configured.
        EXPECT_EQ(ReadIniValue(WindowsDir() + "\\çava.ini", "Réglages", "Chemin"), "C:\\Программы\\Ça Va");
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kVendorKey, "Dossier"), "Łódź 日本語");
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kVendorKey, "Benutzer"), "Юзер 😀");

        // Shortcuts: on the Desktop and in Quick Launch and the Start menu
        // under their own names, each pointing at the Cyrillic file.
        std::set<std::string> added;
        for (const std::string& link : Shortcuts())
            if (!shortcutsBefore.count(link)) added.insert(link);
        // The Start-menu group lies in Programs, inside the Start Menu folder.
        const std::set<std::string> expected = {
            std::string("Desktop\\") + kShortcut, std::string("Quick Launch\\") + kShortcut,
            std::string("Start Menu\\") + kShortcut, std::string("Start Menu\\Programs\\") + kGroup + "\\" + kShortcut};
        EXPECT_EQ(added, expected);
        for (const std::string& label : added) {
            SCOPED_TRACE(label);
            const LinkW link = ReadLinkW(PathOf(label));
            EXPECT_EQ(link.target, std::string(kFolder) + "\\Кириллица\\Файл данных.txt");
            EXPECT_EQ(link.arguments, "");
            std::string working = link.workingFolder;
            if (!working.empty() && working.back() == '\\') working.pop_back();
            EXPECT_EQ(working, std::string(kFolder) + "\\Кириллица");
            EXPECT_EQ(link.iconFile, std::string(kFolder) + "\\tool.exe");
            EXPECT_EQ(link.iconIndex, 0);
        }
    }

    // The quiet uninstall, started as the entry's QuietUninstallString would be.
    void UninstallQuietly() const {
        TargetProcess uninstall = StartSetup("\"" + std::string(kFolder) + "\\setup.exe\" /S " + kTitle);
        EXPECT_EQ(uninstall.WaitForExit(InstallRun::kPageTimeout), kDone);
        WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
    }

    std::string desktop_, programs_, startMenu_, quickLaunch_;
};

TEST_F(NamesTest, SilentInstallKeepsEveryNameAndTheQuietUninstallTakesItAllBack) {
    const std::string medium = LinuxMedium("utf8");
    MachineRestorer restorer;
    PlaceUsersOwnFile(restorer);
    NameProductTraces(restorer);
    const MachineSnapshot before = SnapshotMachine();
    const std::set<std::string> shortcutsBefore = Shortcuts();

    TargetProcess install = StartSetup("\"" + medium + "\\setup.exe\" /S /D=" + kFolder, medium);
    ASSERT_EQ(install.WaitForExit(InstallRun::kPageTimeout), kDone);
    ExpectInstalled(shortcutsBefore);

    UninstallQuietly();
    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_FALSE(ExistsW(kFolder));
    EXPECT_FALSE(ExistsW(desktop_ + "\\" + kShortcut));
    EXPECT_FALSE(ExistsW(quickLaunch_ + "\\" + kShortcut));
}

TEST_F(NamesTest, WizardShowsAndInstallsEveryNameAndTheQuietUninstallTakesItAllBack) {
    const std::string medium = LinuxMedium("utf8");
    MachineRestorer restorer;
    PlaceUsersOwnFile(restorer);
    NameProductTraces(restorer);
    const MachineSnapshot before = SnapshotMachine();
    const std::set<std::string> shortcutsBefore = Shortcuts();

    InstallRun run = [&] {
        const UserTempForPrograms userTemp;
        return InstallRun(medium, false);
    }();
    EXPECT_EQ(run.WalkToDestination(), kProposedFolder);
    HWND destination = run.WaitForPage("Page3");
    SetText(WaitForControlOfClass(run.Target(), destination, "Edit"), kFolder);
    Screenshot::OfSettledScreen().SaveArtefact("install-names-folder");
    PressButton(run.Target(), run.Form(), "&Next >>");
    HWND shortcuts = run.WaitForPage("Page4", kDefaultTimeout);
    // The shortcut list as offered: each place of the one entry, under its own name.
    HWND list = WaitForControlOfClass(run.Target(), shortcuts, "SysListView32");
    std::vector<std::string> rows;
    for (int row = 0; row < ListRowCount(list); ++row)
        rows.push_back(ListRowText(list, row, 0) + " | " + ListRowText(list, row, 1));
    EXPECT_EQ(rows, (std::vector<std::string>{"Ωmega Читать | StartMenu", "Ωmega Читать | Desktop",
                                              "Ωmega Читать | Quick Launch"}));
    Screenshot::OfSettledScreen().SaveArtefact("install-names-shortcuts");
    PressButton(run.Target(), run.Form(), "&Next >>");
    run.WaitForPage("ReadyToInstall", kDefaultTimeout);
    PressButton(run.Target(), run.Form(), "&Install");
    run.WaitForFinishedPage();
    ASSERT_EQ(run.Finish("Return to Windows "), kDone);
    ExpectInstalled(shortcutsBefore);

    UninstallQuietly();
    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_FALSE(ExistsW(kFolder));
}

// A medium in the legacy code page, packed with --code-page 1252 or written
// as every earlier pack wrote it (no mark: the system's code page), still
// installs café.txt as café.txt.
TEST_F(NamesTest, LegacyMediaStillInstallTheirNames) {
    Product unmarked;
    unmarked.codePage = 0;               // no mark, as every earlier set
    unmarked.title = "Caf\xe9 Old 1.0";  // code page 1252, as an old medium holds it
    unmarked.mainDirectory = "Caf\xe9 Old";
    unmarked.fileList = {"Installation Directory,C:\\caf\xe9.txt"};
    unmarked.payload = {{"caf\xe9.txt", "caf\xc3\xa9.txt\r\n"}};
    const InstallMedium unmarkedMedium(unmarked);

    const struct {
        const char* name;
        std::string title;  // UTF-8
        std::string medium;
    } cases[] = {
        {"packed with --code-page 1252", "Café Légère 1.0", ""},
        {"unmarked, as earlier packs wrote it", "Café Old 1.0", unmarkedMedium.Folder()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string medium = c.medium;
        if (medium.empty()) {
            try {
                medium = LinuxMedium("cp1252");
            } catch (const DriverError& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
        }
        const std::string folder = "C:\\Legacy Café";
        MachineRestorer restorer;
        restorer.Path(folder);
        restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + c.title);
        for (const std::string& place : {desktop_, startMenu_, programs_}) restorer.Path(place + "\\Tool.lnk");
        TargetProcess install = StartSetup("\"" + medium + "\\setup.exe\" /S /D=" + folder, medium);
        EXPECT_EQ(install.WaitForExit(InstallRun::kPageTimeout), kDone);
        std::string installed;
        for (const auto& [name, entry] : ReadFileTree(folder)) installed += name + "; ";
        EXPECT_TRUE(ExistsW(folder + "\\café.txt")) << "installed: " << installed;
        if (ExistsW(folder + "\\café.txt")) {
            EXPECT_EQ(ReadFileW(folder + "\\café.txt"), "café.txt\r\n");
        }
        std::string entries;
        for (const std::string& name : UninstallKeyNames()) entries += name + "; ";
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + c.title, "DisplayName"), c.title)
            << "uninstall entries: " << entries;
        EndProcessesNamed("setup.exe");
    }
}

}  // namespace
}  // namespace pellmark::e2e
