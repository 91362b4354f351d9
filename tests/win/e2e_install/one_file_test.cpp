// The one-file setup: a setup.exe carrying its medium, started alone in a
// folder, installs exactly what the folder medium installs, with the program
// alone as the uninstaller; a damaged copy writes nothing at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/onefile/one_file_writer.h"
#include "engine/segment/seg_names.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/support/ended_runs.h"
#include "tests/win/support/folder_dacl.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Acme One";
// The closing "\" is needed: file names are appended directly to this constant.
constexpr const char* kFolder = "C:\\Program Files\\Acme One\\";

// A small product whose payload spans several segments.
Product OneFileProduct() {
    Product product = SmallProduct(kTitle);
    // 150 * 1024 is 153600 bytes of filler. The file list entry places it in the subfolder data,
    // where the first test reads it back as data\data.bin.
    product.payload.push_back({"data.bin", Filler(150 * 1024, 4)});
    product.fileList.push_back("Installation Directory\tdata\tC:\\data.bin");
    return product;
}

// The medium's files appended to its setup.exe, written as setup.exe in a
// folder of its own.
std::string WriteOneFileSetup(const InstallMedium& medium, const std::string& folder) {
    std::vector<std::string> files = {medium.Path("install.cfg"), medium.Path("finstall.cfg")};
    // Segments are numbered from 1, so the loop includes medium.Segments() itself.
    for (int n = 1; n <= medium.Segments(); ++n) files.push_back(medium.Path(SegmentFileName("disk", "", n)));
    test::MakeDir(folder);
    const std::string program = folder + "\\setup.exe";
    WriteOneFile(medium.Path("setup.exe"), files, program);
    return program;
}

// Lists everything in the Windows Temp folder, whoever made it, so a comparison of two results
// also notices entries that have nothing to do with setup.exe.
std::set<std::string> WorkFolders() {
    const std::vector<std::string> entries = FolderEntries(WindowsDir() + "\\Temp", "*");
    return {entries.begin(), entries.end()};
}

// Names the product's traces to a restorer, whose destructor clears them when the test ends,
// including when an ASSERT leaves it early.
class ProductTraces {
public:
    ProductTraces() {
        restorer_.Path(kFolder);
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);
        const ShellFolders shell = CurrentShellFolders();
        for (const std::string& folder : {shell.desktop, shell.programs, shell.startMenu}) restorer_.Path(folder + "Kit");
    }

private:
    MachineRestorer restorer_;
};

// Clears the traces directly, without running the product's uninstaller, so that an installation
// starts from a machine without the product. The list has to match the one in ProductTraces. A
// missing key does no harm, as the result of RegDeleteTreeA is ignored.
void Uninstalled() {
    RemovePath(kFolder);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + kTitle).c_str());
    const ShellFolders shell = CurrentShellFolders();
    for (const std::string& folder : {shell.desktop, shell.programs, shell.startMenu}) RemovePath(folder + "Kit");
}

// Goes through the wizard with default choices and returns the exit code. An empty screenshot name
// skips the picture.
DWORD InstallWith(InstallRun& run, const std::string& screenshot) {
    run.WalkToInstall({});
    run.WaitForFinishedPage();
    if (!screenshot.empty()) Screenshot::OfSettledScreen().SaveArtefact(screenshot);
    return run.Finish("Return to Windows ");
}

TEST(OneFileSetup, InstallsLikeTheFolderMediumWithTheProgramAloneAsUninstaller) {
    const Product product = OneFileProduct();
    InstallMedium medium(product);
    ASSERT_GE(medium.Segments(), 2);
    test::ScratchDir scratch;
    const std::string oneFile = WriteOneFileSetup(medium, scratch / "download");
    ProductTraces traces;
    Uninstalled();
    const std::set<std::string> workFoldersBefore = test::WithoutEndedRuns(WindowsDir() + "\\Temp", WorkFolders());

    {
        InstallRun run(medium);
        EXPECT_EQ(InstallWith(run, ""), 0u);
    }
    const FileTree fromFolder = ReadFileTree(kFolder);
    const RegistryTree entryFromFolder =
        ReadRegistryTree(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle, "entry");
    ASSERT_FALSE(fromFolder.empty());
    ASSERT_FALSE(entryFromFolder.empty());
    Uninstalled();

    {
        InstallRun run = InstallRun::OfProgram(medium, oneFile);
        // On the welcome page the medium is expanded: the work folder and the
        // medium folder in it are private, and so is what lies inside.
        run.WaitForPage("page1");
        std::vector<std::string> made;
        for (const std::string& name : WorkFolders())
            if (!workFoldersBefore.count(name)) made.push_back(WindowsDir() + "\\Temp\\" + name);
        ASSERT_EQ(made.size(), 1u) << "one work folder for the run";
        EXPECT_EQ(test::NotPrivateBecause(made[0], test::PrivateAcl::Own), "");
        EXPECT_EQ(test::NotPrivateBecause(made[0] + "\\p2000_medium", test::PrivateAcl::Own), "");
        if (test::DescriptorsKept()) {
            EXPECT_EQ(test::NotPrivateBecause(made[0] + "\\p2000_medium\\install.cfg", test::PrivateAcl::Inherited),
                      "");
        }
        EXPECT_EQ(InstallWith(run, "one-file-finished"), 0u);
    }
    // Installed files take the permissions of their destination.
    EXPECT_FALSE(test::HasPrivateTrustees(std::string(kFolder) + "data\\data.bin"))
        << test::DaclText(std::string(kFolder) + "data\\data.bin");
    EXPECT_EQ(ReadFileTree(kFolder), fromFolder);
    EXPECT_EQ(ReadRegistryTree(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle, "entry"), entryFromFolder);
    const std::string installed = test::ReadFile(std::string(kFolder) + "setup.exe");
    EXPECT_EQ(installed.size(), test::ReadFile(medium.Path("setup.exe")).size());
    EXPECT_EQ(installed, test::ReadFile(medium.Path("setup.exe")));
    EXPECT_LT(installed.size(), test::ReadFile(oneFile).size());
    EXPECT_EQ(test::ReadFile(std::string(kFolder) + "data\\data.bin"), product.Member("data.bin").bytes);
    EXPECT_EQ(WorkFolders(), workFoldersBefore) << "a work folder was left behind";
    EXPECT_EQ(FolderEntries(scratch / "download", "*").size(), 3u) << "only . .. and setup.exe";
}

// The folder medium's own files (install.cfg, finstall.cfg, the segments)
// copied into folder: another medium a damaged download may lie beside.
void CopyFolderMedium(const InstallMedium& medium, const std::string& folder) {
    std::vector<std::string> names = {"install.cfg", "finstall.cfg"};
    for (int n = 1; n <= medium.Segments(); ++n) names.push_back(SegmentFileName("disk", "", n));
    for (const std::string& name : names) test::WriteFile(folder + "\\" + name, test::ReadFile(medium.Path(name)));
}

TEST(OneFileSetup, DamagedCopyWritesNothing) {
    // Half of the one-file setup lies beyond the program: its payload is larger.
    const size_t programSize = test::ReadFile(test::ProgramDir() + "\\..\\..\\setup\\setup.exe").size();
    Product product = OneFileProduct();
    product.payload.push_back({"big.bin", Filler(programSize + 64 * 1024, 5)});
    product.fileList.push_back("Installation Directory\tC:\\big.bin");
    product.segmentSize = 16 * 1024 * 1024;
    InstallMedium medium(product);
    ASSERT_EQ(test::ReadFile(medium.Path("setup.exe")).size(), programSize);
    test::ScratchDir scratch;
    const std::string sound = test::ReadFile(WriteOneFileSetup(medium, scratch / "sound"));
    ASSERT_GT(sound.size() / 2, programSize);
    ProductTraces traces;
    Uninstalled();
    const struct {
        const char* name;
        const char* screenshot;
        std::function<void(std::string&)> damage;
    } damages[] = {
        {"one byte of the payload", "one-file-damaged-payload-box", [&](std::string& b) { b[programSize + (b.size() - programSize) / 2] ^= 0x20; }},
        {"the trailer cut short", "one-file-cut-trailer-box", [](std::string& b) { b.resize(b.size() - 10); }},
        {"cut by 1,000 bytes", "one-file-cut-1000-box", [](std::string& b) { b.resize(b.size() - 1000); }},
        {"cut to half", "", [](std::string& b) { b.resize(b.size() / 2); }},
    };
    // A download cut short may lie in a folder with another medium, which
    // the program must not take for its own.
    for (const bool besideAMedium : {false, true}) {
        for (const auto& c : damages) {
            SCOPED_TRACE(std::string(c.name) + (besideAMedium ? ", beside a folder medium" : ", alone"));
            const std::string folder = scratch / "damaged";
            RemovePath(folder);
            test::MakeDir(folder);
            if (besideAMedium) CopyFolderMedium(medium, folder);
            std::string bytes = sound;
            c.damage(bytes);
            test::WriteFile(folder + "\\setup.exe", bytes);
            const std::vector<std::string> entriesBefore = FolderEntries(folder, "*");
            const std::set<std::string> workFoldersBefore = test::WithoutEndedRuns(WindowsDir() + "\\Temp", WorkFolders());
            const std::string log = scratch / "damaged.log";
            DeleteFileA(log.c_str());

            TargetProcess target("\"" + folder + "\\setup.exe\" /LOG=\"" + log + "\"", folder);
            const MessageBoxInfo box = WaitForMessageBox(target, InstallRun::kPageTimeout);
            EXPECT_EQ(box.text, "Error Expanding Files!!");
            if (!besideAMedium && *c.screenshot) Screenshot::OfSettledScreen().SaveArtefact(c.screenshot);
            AnswerMessageBox(box, IDOK);
            EXPECT_EQ(target.WaitForExit(InstallRun::kPageTimeout), 1u);

            EXPECT_FALSE(test::Exists(kFolder));
            EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle));
            EXPECT_EQ(WorkFolders(), workFoldersBefore) << "a work folder was left behind";
            EXPECT_EQ(FolderEntries(folder, "*"), entriesBefore);
            EXPECT_EQ(test::ReadFile(folder + "\\setup.exe"), bytes);
            const std::string logged = test::ReadFile(log);
            EXPECT_NE(logged.find("Error: the setup program's own medium is damaged: The setup file is damaged: " +
                                  folder + "\\setup.exe"),
                      std::string::npos)
                << logged;
            EXPECT_EQ(logged.find("Created work folder"), std::string::npos) << logged;
        }
    }
}

TEST(OneFileSetup, DamagedCopyRunSilentlyBesideAMediumFailsWithoutWriting) {
    const Product product = OneFileProduct();
    InstallMedium medium(product);
    test::ScratchDir scratch;
    std::string bytes = test::ReadFile(WriteOneFileSetup(medium, scratch / "sound"));
    bytes.resize(bytes.size() - 1000);
    const std::string folder = scratch / "download";
    test::MakeDir(folder);
    CopyFolderMedium(medium, folder);
    test::WriteFile(folder + "\\setup.exe", bytes);
    ProductTraces traces;
    Uninstalled();
    const std::vector<std::string> entriesBefore = FolderEntries(folder, "*");
    const std::set<std::string> workFoldersBefore = test::WithoutEndedRuns(WindowsDir() + "\\Temp", WorkFolders());
    const std::string log = scratch / "silent.log";

    TargetProcess target("\"" + folder + "\\setup.exe\" /S /LOG=\"" + log + "\"", folder);
    EXPECT_EQ(target.WaitForExit(InstallRun::kPageTimeout), 1u);
    EXPECT_FALSE(test::Exists(kFolder));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle));
    EXPECT_EQ(WorkFolders(), workFoldersBefore) << "a work folder was left behind";
    EXPECT_EQ(FolderEntries(folder, "*"), entriesBefore);
    const std::string logged = test::ReadFile(log);
    EXPECT_NE(logged.find("Error: the setup program's own medium is damaged: The setup file is damaged: " + folder +
                          "\\setup.exe: it ends neither where the program does nor with a whole medium"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Ended with exit code 1"), std::string::npos) << logged;
}

}  // namespace
}  // namespace pellmark::e2e
