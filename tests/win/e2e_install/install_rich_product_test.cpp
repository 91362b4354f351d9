// A full installation of the rich product, checked from outside setup.exe:
// files, shortcuts, INI and registry values (and what was there before them),
// the uninstall entry, the uninstall log, the follow-up programs and the
// launched program, and the work folder gone at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "engine/core/sha256.h"
#include "engine/install/log_digest.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/support/ended_runs.h"

namespace pellmark::e2e {
namespace {

bool SameNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Cuts at CR LF. An empty line in the middle stays as an empty string, a closing CR LF adds no
// further line, and unterminated text at the end still counts: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Unlike SplitLines, this keeps an empty last field, so the count is the number of bars plus one:
// "x|y|" gives "x", "y" and "".
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Holds the machine state around one full installation. restorer_ is a member, so it is destroyed
// after TearDown, when the run and the medium, locals of the test body, are already gone.
class RichProductInstall : public testing::Test {
protected:
    // The restorer is told of the paths and keys before the writes further down, while acme.ini
    // and the Acme keys are still as the machine had them. A new seed needs its path or key named
    // here first.
    void SetUp() override {
        windows_ = WindowsDir();
        shell_ = CurrentShellFolders();
        // Whatever this scenario adds to the machine goes again at its end.
        restorer_.Path(kFolder);
        restorer_.Path(windows_ + "\\" + kAcmeIni);
        restorer_.Path(windows_ + "\\system");
        restorer_.Path(windows_ + "\\system\\acmesys.dll");
        for (const char* part : {"\\Application Data", "\\Application Data\\Microsoft",
                                 "\\Application Data\\Microsoft\\Internet Explorer",
                                 "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch",
                                 "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\Acme App.lnk"})
            restorer_.Path(windows_ + part);
        // The shell folders end in a backslash, so names are appended directly; the same holds for
        // the shortcut and log paths in the test.
        for (const std::string& folder : {shell_.desktop, shell_.programs, shell_.startMenu}) restorer_.Path(folder + "Acme");
        for (const std::string& link : {shell_.desktop + "Acme App.lnk", shell_.startMenu + "Acme App.lnk",
                                        shell_.startMenu + "Acme Readme.lnk"})
            restorer_.Path(link);
        restorer_.Key(HKEY_LOCAL_MACHINE, kAcmeKey);
        restorer_.Key(HKEY_CURRENT_USER, kAcmeKey);
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Acme Suite");

        // What was there before and must survive: another INI section and
        // key, a sibling value in the key written, sibling keys.
        test::WriteFile(windows_ + "\\" + kAcmeIni, "[Other]\r\nKeep=yes\r\n\r\n[Options]\r\nColour=blue\r\n");
        WriteRegistryString(HKEY_LOCAL_MACHINE, kAcmeSuiteKey, "Existing", "keep");
        WriteRegistryString(HKEY_LOCAL_MACHINE, "Software\\Acme\\Other", "Keep", "1");
        // Only HKEY_LOCAL_MACHINE gets a Suite key from these seeds. Setup therefore has to create
        // the one in HKEY_CURRENT_USER, which is why the log's [Created] section names that key
        // and not the other.
        WriteRegistryString(HKEY_CURRENT_USER, "Software\\Acme\\Other", "Keep", "1");

        witnessLog_ = scratch_ / "witness.log";
        // Set in the test's own environment, for setup.exe and the programs it starts to inherit,
        // so it has to happen before the run begins.
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", witnessLog_.c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", nullptr); }

    // Joins three parts of the registry into one map. merge keeps the entry already present when
    // two names are equal, so each part has its own label in front to keep them apart.
    RegistryTree RegistryNow() const {
        RegistryTree tree = ReadRegistryTree(HKEY_CURRENT_USER, "Software", "HKCU\\Software");
        tree.merge(ReadRegistryTree(HKEY_LOCAL_MACHINE, kAcmeKey, "HKLM\\Software\\Acme"));
        tree.merge(ReadRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey, "HKLM\\Uninstall"));
        // Entries under Wine's own key are dropped, so that a change there during the run is not
        // counted against setup.
        std::erase_if(tree, [](const auto& entry) { return entry.first.find("\\Software\\Wine") != std::string::npos; });
        return tree;
    }

    static constexpr const char* kFolder = "C:\\Program Files\\Acme Suite\\";
    std::string windows_;
    ShellFolders shell_;
    MachineRestorer restorer_;
    test::ScratchDir scratch_;
    std::string witnessLog_;
};

// Takes its snapshots, runs setup once, and then compares the machine with them. Most checks are
// EXPECTs, so one slow run reports several differences together; an ASSERT stands where later
// lines would read something that is not there.
TEST_F(RichProductInstall, InstallsEverythingAndLeavesWhatWasThere) {
    const Product product = RichProduct();
    InstallMedium medium(product);
    // Makes sure the scenario covers a set of several segments: table.bin alone has 153600 bytes,
    // stored uncompressed, against 65536 a segment.
    ASSERT_GE(medium.Segments(), 3);
    const std::string windowsTemp = windows_ + "\\Temp";
    const std::vector<std::string> workFoldersBefore =
        test::WithoutEndedRuns(windowsTemp, FolderEntries(windowsTemp, "p2000_*"));
    const std::set<std::string> shortcutsBefore = ShortcutsBelowShellFolders(shell_);
    // Taken after SetUp has written its seeds and before setup starts, so the seeds count among
    // the things that must survive.
    const RegistryTree registryBefore = RegistryNow();

    InstallRun run(medium);
    WizardChoices choices;
    choices.folderOnStartMenu = choices.folderOnDesktop = true;
    run.WalkToInstall(choices);
    HWND finished = run.WaitForFinishedPage();
    EXPECT_TRUE(FindVisibleChild(finished, "Static", std::string(kFolder) + "app.exe"))
        << "the Finished page names the program to launch";
    Screenshot::OfSettledScreen().SaveArtefact("install-rich-finished");
    // Setup has exited once this returns, so the files and registry values below are final. The
    // launched program may still be starting; its line in the witness log is waited for further
    // down.
    EXPECT_EQ(run.Finish("Launch Program"), 0u);

    // Files: every payload file byte-identical, the empty one too; setup's
    // own three files; nothing else but the log.
    FileTree expected;
    // acmesys.dll is missing from this list because it goes to the System folder, and the two
    // follow-up programs because they run from the work folder and are not installed.
    for (const char* name : {"license.txt", "app.exe", "docs\\readme.txt", "data\\empty.dat", "data\\table.bin"})
        expected[name] = FileTreeEntry(product.Member(name).bytes);
    for (const char* folder : {"docs\\", "data\\", "logs\\"}) expected[folder] = "<dir>";
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
        expected[own] = FileTreeEntry(test::ReadFile(medium.Path(own)));
    FileTree installed = ReadFileTree(kFolder);
    // Read before the entry is erased from the tree. A missing log becomes an empty string, so the
    // comparison with expectedLog fails and the checks in between still run.
    const std::string log = installed.count("uninstaller.cfg") ? test::ReadFile(std::string(kFolder) + "uninstaller.cfg") : "";
    installed.erase("uninstaller.cfg");
    EXPECT_EQ(installed, expected);
    const std::string systemFile = windows_ + "\\System\\acmesys.dll";
    ASSERT_TRUE(test::Exists(systemFile));
    EXPECT_EQ(test::ReadFile(systemFile), product.Member("acmesys.dll").bytes);

    // Shortcuts: both group folders ticked, Acme App in all three places,
    // Acme Readme in the Start menu; each pointing at its installed file.
    std::set<std::string> added;
    // set_difference needs both ranges sorted, which std::set provides. What remains are the links
    // this run added, so shortcuts already on the machine do not matter.
    std::ranges::set_difference(ShortcutsBelowShellFolders(shell_), shortcutsBefore, std::inserter(added, added.end()));
    // Ten links: Acme App in its three places and in Acme\Tools below three folders makes six;
    // Acme Readme in the Start menu and in Acme below the same three folders makes four.
    const std::set<std::string> expectedShortcuts = {
        "Desktop\\Acme App.lnk",           "Desktop\\Acme\\Acme Readme.lnk", "Desktop\\Acme\\Tools\\Acme App.lnk",
        "Programs\\Acme\\Acme Readme.lnk", "Programs\\Acme\\Tools\\Acme App.lnk",
        "Quick Launch\\Acme App.lnk",      "Start Menu\\Acme App.lnk",       "Start Menu\\Acme Readme.lnk",
        "Start Menu\\Acme\\Acme Readme.lnk", "Start Menu\\Acme\\Tools\\Acme App.lnk"};
    EXPECT_EQ(added, expectedShortcuts);
    // Turns a label back into a path: "Desktop\Acme App.lnk" becomes shell_.desktop followed by
    // "Acme App.lnk".
    const auto folderOf = [&](const std::string& label) {
        const std::pair<const char*, std::string> places[] = {{"Desktop\\", shell_.desktop},
                                                              {"Programs\\", shell_.programs},
                                                              {"Quick Launch\\", shell_.quickLaunch},
                                                              {"Start Menu\\", shell_.startMenu}};
        for (const auto& [prefix, folder] : places)
            if (label.rfind(prefix, 0) == 0) return folder + label.substr(std::string(prefix).size());
        return label;
    };
    for (const std::string& label : expectedShortcuts) {
        SCOPED_TRACE(label);
        // The set comparison above has already reported a missing link, so it is not opened here.
        if (!added.count(label)) continue;
        const ShortcutInfo link = ReadShortcut(folderOf(label));
        const bool app = label.find("Acme App") != std::string::npos;
        EXPECT_PRED2(SameNoCase, link.target, std::string(kFolder) + (app ? "app.exe" : "docs\\readme.txt"));
        std::string working = link.workingFolder;
        // Accepts the working folder with or without its last backslash; an empty one stays empty
        // and fails the comparison.
        if (!working.empty() && working.back() != '\\') working += '\\';
        EXPECT_PRED2(SameNoCase, working, std::string(kFolder) + (app ? "" : "docs\\"));
        EXPECT_PRED2(SameNoCase, link.iconFile, app ? std::string(kFolder) + "app.exe" : std::string());
        EXPECT_EQ(link.iconIndex, 0);
    }

    // INI and registry values, and everything that was there before.
    const std::string ini = windows_ + "\\" + kAcmeIni;
    EXPECT_EQ(ReadIniValue(ini, "Options", "Path"), "C:\\App");
    EXPECT_EQ(ReadIniValue(ini, "Options", "Colour"), "blue");
    EXPECT_EQ(ReadIniValue(ini, "Other", "Keep"), "yes");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kAcmeSuiteKey, "Dir"), "C:\\App");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kAcmeSuiteKey, "User"), "Tester");
    // Additions do not count here: setup is meant to add Dir, User and the uninstall entry. What
    // was in the first snapshot must still be there with the same value.
    EXPECT_EQ(RemovedOrChanged(registryBefore, RegistryNow()), std::vector<std::string>{});

    // The uninstall entry: every value with its type, and no other value.
    const std::string entry = std::string(kUninstallKey) + "Acme Suite";
    const std::string setupExe = "\"" + std::string(kFolder) + "setup.exe\"";
    const std::pair<const char*, std::string> texts[] = {
        {"DisplayName", "Acme Suite"},
        {"UninstallString", setupExe + " Acme Suite"},
        {"QuietUninstallString", setupExe + " /S Acme Suite"},
        {"InstallLocation", kFolder},
        {"DisplayIcon", std::string(kFolder) + "app.exe,0"},
        {"Publisher", "Acme Corp."},
        {"DisplayVersion", "2.0.1"},
        {"URLInfoAbout", "https://acme.example/suite"},
        {"Contact", "support@acme.example"},
    };
    // Begins with the names that are not strings; the loops below add the others as they check
    // them. The full set is compared at the end, so an unexpected value in the entry fails too.
    std::set<std::string> expectedNames = {"EstimatedSize", "NoModify", "NoRepair"};
    for (const auto& [name, text] : texts) {
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, name), text) << name << " is REG_SZ";
        expectedNames.insert(name);
    }
    for (const char* flag : {"NoModify", "NoRepair"})
        EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, entry, flag), 1u) << flag << " is REG_DWORD";
    // The digests of the log and the configuration, as the files are now.
    for (const install::DigestedFile& file : install::kDigestedFiles) {
        // Hashes the installed files as they are after setup has exited, so a file written again
        // after its digest was stored would show up.
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, file.valueName),
                  Sha256Hex(test::ReadFile(std::string(kFolder) + file.fileName)))
            << file.valueName;
        expectedNames.insert(file.valueName);
    }
    // Adds up the sizes in front of the space in each expected entry; folders have none.
    // acmesys.dll lies outside the tree and is added by hand, and the log is not in the sum. The
    // division rounds down, so 10000 bytes would allow an EstimatedSize of 9 to 11.
    uint64_t bytes = 0;
    for (const auto& [name, value] : expected)
        if (value != "<dir>") bytes += std::stoull(value.substr(0, value.find(' ')));
    bytes += product.Member("acmesys.dll").bytes.size();
    const std::optional<DWORD> size = ReadRegistryDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize");
    ASSERT_TRUE(size) << "EstimatedSize is a DWORD";
    EXPECT_GE(*size, bytes / 1024);
    EXPECT_LE(*size, bytes / 1024 + 2);
    std::set<std::string> names;
    for (const auto& [path, value] : ReadRegistryTree(HKEY_LOCAL_MACHINE, entry, "entry")) {
        // Values appear as "entry|name", and the prefix is 6 characters long, so "entry|Publisher"
        // gives "Publisher". The key itself appears as plain "entry"; a sub-key would have a
        // longer path and fail.
        if (path.rfind("entry|", 0) == 0)
            names.insert(path.substr(6));
        else
            EXPECT_EQ(path, "entry") << "the entry has no sub-keys";
    }
    EXPECT_EQ(names, expectedNames);

    // The uninstall log, exactly.
    const std::string I = kFolder, W = windows_ + "\\", D = shell_.desktop, P = shell_.programs,
                      S = shell_.startMenu, Q = shell_.quickLaunch;
    const std::string quickLaunchRoot = W + "Application Data\\";
    // Order is part of the check, since whole vectors are compared. [Created] lists an outer
    // folder before the folders in it, [Folder] the inner ones first: Acme\Tools comes before Acme
    // there, so a reader going from top to bottom meets a folder after its contents. Except for
    // logs\, the [Folder] lines have no closing backslash.
    const std::vector<std::string> expectedLog = {
        "[Created]",
        I + "=", I + "docs\\=", I + "data\\=", W + "System\\=", W + "System\\acmesys.dll=", I + "logs\\=",
        D + "Acme\\=", D + "Acme\\Tools\\=", P + "Acme\\=", P + "Acme\\Tools\\=",
        S + "Acme\\=", S + "Acme\\Tools\\=",
        quickLaunchRoot + "=", quickLaunchRoot + "Microsoft\\=", quickLaunchRoot + "Microsoft\\Internet Explorer\\=",
        Q + "=",
        "HKEY_CURRENT_USER\\Software\\Acme\\Suite=",
        "[Files]",
        I + "license.txt=", I + "app.exe=", I + "docs\\readme.txt=", I + "data\\empty.dat=", I + "data\\table.bin=",
        W + "System\\acmesys.dll=", I + "setup.exe=", I + "install.cfg=", I + "finstall.cfg=",
        S + "Acme App.lnk=", D + "Acme App.lnk=", Q + "Acme App.lnk=",
        D + "Acme\\Tools\\Acme App.lnk=", S + "Acme\\Tools\\Acme App.lnk=", P + "Acme\\Tools\\Acme App.lnk=",
        S + "Acme Readme.lnk=", D + "Acme\\Acme Readme.lnk=", S + "Acme\\Acme Readme.lnk=",
        P + "Acme\\Acme Readme.lnk=",
        W + "acme.ini=",
        "[Folder]",
        I + "logs\\=",
        Q.substr(0, Q.size() - 1) + "=", quickLaunchRoot + "Microsoft\\Internet Explorer=",
        quickLaunchRoot + "Microsoft=", quickLaunchRoot.substr(0, quickLaunchRoot.size() - 1) + "=",
        S + "Acme\\Tools=", S + "Acme=", D + "Acme\\Tools=", D + "Acme=", P + "Acme\\Tools=", P + "Acme=",
        "[Registry]",
        "HKEY_LOCAL_MACHINE\\Software\\Acme\\Suite=", "HKEY_CURRENT_USER\\Software\\Acme\\Suite=",
        // Each value the entries wrote, none of them there before: the
        // registry ones as the type and the bytes the system stores (REG_SZ
        // "C:\App" and "Tester", each with its ending NUL).
        "[Values]",
        "1=INI,new," + W + "acme.ini,Options,Path,C:\\App",
        "2=REG,new,HKEY_LOCAL_MACHINE\\Software\\Acme\\Suite,Dir,1,433a5c41707000",
        "3=REG,new,HKEY_CURRENT_USER\\Software\\Acme\\Suite,User,1,54657374657200",
        "[Name]",
        "Title=Acme Suite",
        "Code Page=65001",  // setup.exe runs with the UTF-8 code page
    };
    EXPECT_EQ(SplitLines(log), expectedLog) << log;

    // The follow-up programs ran one after the other from the work folder,
    // then the launched program from the installation folder.
    WaitUntil("the launched program's line", kDefaultTimeout,
              [&] { return test::Exists(witnessLog_) && SplitLines(test::ReadFile(witnessLog_)).size() >= 3; });
    const std::vector<std::string> ran = SplitLines(test::ReadFile(witnessLog_));
    // The wait above ends at three lines or more; this demands exactly three, so a program that
    // ran twice by now fails here.
    ASSERT_EQ(ran.size(), 3u) << test::ReadFile(witnessLog_);
    const std::vector<std::string> first = Fields(ran[0]), second = Fields(ran[1]), launched = Fields(ran[2]);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(first[0], "followup1.exe");
    EXPECT_EQ(second[0], "followup2.exe");
    EXPECT_EQ(launched[0], "app.exe");
    const std::string workPrefix = windowsTemp + "\\p2000_";
    // Only the start of the work folder's name is known in advance, so the prefix is compared; the
    // next check requires both follow-up programs to report the same folder.
    EXPECT_PRED2(SameNoCase, first[2].substr(0, workPrefix.size()), workPrefix);
    EXPECT_PRED2(SameNoCase, second[2], first[2]);
    const std::string installFolder = std::string(kFolder).substr(0, std::string(kFolder).size() - 1);
    EXPECT_PRED2(SameNoCase, launched[1], installFolder);
    EXPECT_PRED2(SameNoCase, launched[2], installFolder);
    // Compared with the list taken before the run, so work folders that were already there do not
    // fail the test.
    EXPECT_EQ(FolderEntries(windowsTemp, "p2000_*"), workFoldersBefore) << "the work folder is gone";
}

}  // namespace
}  // namespace pellmark::e2e
