/*
 * Builds a setup medium on disk from a Product description and drives the setup.exe on it through
 * its wizard pages. The medium's constructor packs the payload into one archive, cuts that into
 * segments and puts the two configuration files and setup.exe beside them. A run starts the
 * program, waits for its main window and keeps that handle for the button presses that follow.
 * Page order is fixed: WalkToInstall goes through WalkToDestination itself, and
 * WaitForFinishedPage and Finish come after "&Install". A license.txt in the payload decides
 * whether the licence page is waited for.
 */
#include "tests/win/e2e_install/install_medium.h"

#include <windows.h>

#include "engine/segment/set_writer.h"

namespace pellmark::e2e {
namespace {

// setup.exe is built in build/<config>/setup, the tests in build/<config>/tests/win.
std::string BuiltSetupExe() { return test::ProgramDir() + "\\..\\..\\setup\\setup.exe"; }

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace

std::string Product::InstallCfg() const {
    // The title quoted, as a publisher keeps a title's outer spaces.
    std::string text = "[Setup Screen]\r\n"
                       "Text Line 1=\"" + title + "\"\r\n"
                       "Text Line 2=Version 2.0\r\n"
                       "Main Directory=" + mainDirectory + "\r\n"
                       "Under Program Files=1\r\n"
                       "ReStart Option=1\r\n"
                       "ReBoot Option=" + (rebootOption ? "1" : "0") + "\r\n"
                       "Launch Application=" + launchApplication + "\r\n"
                       "Desktop Folder=Acme Programs\r\n"
                       "Display Desktop Options=1\r\n";
    // INIREG numbers start at 0 and end at Count - 1: three values give Count=3 with INIREG 0,
    // INIREG 1 and INIREG 2.
    text += "[INI\\Registry]\r\nCount=" + std::to_string(iniRegistry.size()) + "\r\n";
    for (size_t i = 0; i < iniRegistry.size(); ++i) text += "INIREG " + std::to_string(i) + "=" + iniRegistry[i] + "\r\n";
    text += "[Launch Applications]\r\n" + Lines(launchApplications);
    text += "[Desktop]\r\n" + Lines(desktop);
    if (!productKeys.empty()) text += "[Product]\r\n" + Lines(productKeys);
    return text;
}

// Names are compared exactly, case and backslashes included, and the first match wins. The
// reference points into payload, so the Product must outlive it and payload must not change
// meanwhile.
const PayloadFile& Product::Member(const std::string& name) const {
    for (const PayloadFile& file : payload) {
        if (file.name == name) return file;
    }
    throw DriverError("no payload member " + name);
}

std::string Filler(size_t size, unsigned seed) {
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 2^32, and bits 16 to 23 of the state become the byte, so
        // size and seed alone fix the text. With seed 3 the first state is 3310558080 and the
        // first byte 0x53, 'S'.
        seed = seed * 1103515245u + 12345u;
        text += static_cast<char>(seed >> 16);
    }
    return text;
}

std::string SystemCodePageSetupExe() { return test::ProgramDir() + "\\..\\setup-system-code-page.exe"; }

std::string HelperProgram(const std::string& exeName) { return test::ReadFile(test::ProgramDir() + "\\" + exeName); }

Product RichProduct() {
    Product product;
    product.launchApplication = "<InstallDir>\\app.exe";
    // Three X marks put Acme App in all three places; the readme's single X, in the first
    // position, means the Start menu alone. Acme\Tools and Acme become shortcut folders.
    product.desktop = {
        "Acme App,<InstallDir>\\app.exe,X,X,X,C:\\app.exe,Acme\\Tools,C:\\app.exe",
        "Acme Readme,<InstallDir>\\docs\\readme.txt,X,,,C:\\docs\\readme.txt,Acme,",
    };
    product.iniRegistry = {
        "acme.ini,Options,Path,C:\\App",
        "HKEY_LOCAL_MACHINE\\Software\\Acme,Suite,Dir,C:\\App",
        "HKEY_CURRENT_USER\\Software\\Acme,Suite,User,Tester",
    };
    product.launchApplications = {"C:\\followup1.exe", "C:\\followup2.exe"};
    product.productKeys = {"Publisher=Acme Corp.", "Version=2.0.1", "URL=https://acme.example/suite",
                           "Contact=support@acme.example", "Icon=app.exe,0"};
    product.fileList = {
        "Installation Directory,C:\\license.txt",
        "Installation Directory,C:\\app.exe",
        "Installation Directory\tdocs\tC:\\docs\\readme.txt",
        "Installation Directory\tdata\tC:\\data\\empty.dat",
        "Installation Directory\tdata\tC:\\data\\table.bin",
        "System,C:\\acmesys.dll",
        "Installation Directory\tlogs\tC:\\logs\\",
    };
    const std::string witness = HelperProgram("followup_witness.exe");
    // One helper program under three names: the first field of its line in the witness log tells
    // the copies apart. table.bin, at 153600 bytes, is larger than two segments of 65536.
    product.payload = {
        {"license.txt", "ACME LICENCE\r\n\r\nUse it well.\r\n"},
        {"app.exe", witness},
        {"docs\\readme.txt", "Read me first.\r\n"},
        {"data\\empty.dat", ""},
        {"data\\table.bin", Filler(150 * 1024, 7)},
        {"acmesys.dll", Filler(5000, 8)},
        {"followup1.exe", witness},
        {"followup2.exe", witness},
    };
    return product;
}

Product SmallProduct(const std::string& title) {
    Product product;
    product.title = title;
    product.mainDirectory = title;
    product.desktop = {"Tool,<InstallDir>\\tool.exe,,,,C:\\tool.exe,Kit\\Tools,"};
    product.fileList = {"Installation Directory,C:\\tool.exe"};
    product.payload = {{"tool.exe", Filler(3000, 3)}};
    return product;
}

// scratch_ must stay declared ahead of folder_ in the class, since folder_'s initializer uses it.
InstallMedium::InstallMedium(const Product& product) : folder_(scratch_ / "medium") {
    test::MakeDir(folder_);
    const std::string payload = scratch_ / "payload";
    test::MakeDir(payload);
    std::vector<SetMemberInput> members;
    for (const PayloadFile& file : product.payload) {
        const size_t slash = file.name.rfind('\\');
        // "docs\readme.txt" needs the folder "docs" first. One level is made per call and the
        // result is ignored, which lets data\table.bin reuse the folder made for data\empty.dat; a
        // deeper name works only if an earlier member made its parent.
        if (slash != std::string::npos) CreateDirectoryA((payload + "\\" + file.name.substr(0, slash)).c_str(), nullptr);
        test::WriteFile(payload + "\\" + file.name, file.bytes);
        members.push_back({payload + "\\" + file.name, file.name});
        if (file.name == "license.txt") hasLicence_ = true;
    }
    const std::string archive = scratch_ / "payload.arc";
    BuildArchive(members, archive, product.method, 0);

    SetArchiveInput input;
    // Stored names are relative to the template's C:\, so the member docs\readme.txt is the file
    // finstall.cfg calls C:\docs\readme.txt.
    input.Template = "C:\\*.*";
    for (const auto& member : members) input.Names.push_back(member.StoredName);
    input.ArchivePath = archive;
    input.CodePage = product.codePage;
    SegmentSetWriter writer(folder_);
    writer.SetSegSizeUnchecked(product.segmentSize);
    segments_ = static_cast<int>(writer.Write({input}).size());

    test::WriteFile(Path("install.cfg"), product.InstallCfg());
    std::string fileList;
    for (const std::string& line : product.fileList) fileList += line + "\r\n";
    test::WriteFile(Path("finstall.cfg"), fileList);
    const std::string program = product.setupProgram.empty() ? BuiltSetupExe() : product.setupProgram;
    if (!CopyFileA(program.c_str(), Path("setup.exe").c_str(), FALSE)) throw DriverError("cannot copy " + program);
}

// target_ is declared before form_, so the process is started before its window is awaited. The
// quotes keep a path with spaces in one piece.
InstallRun::InstallRun(const InstallMedium& medium, const std::string& arguments)
    : target_("\"" + medium.Path("setup.exe") + "\"" + (arguments.empty() ? "" : " " + arguments), medium.Folder()),
      form_(WaitForTopLevelWindow(target_, "TDisplayScreen")),
      hasLicence_(medium.HasLicence()) {}

// The caller has to know about the licence, as the folder is not searched for one: a wrong true
// makes WalkToDestination wait for Page2 until it times out.
InstallRun::InstallRun(const std::string& mediumFolder, bool hasLicence, const std::string& arguments)
    : target_("\"" + mediumFolder + "\\setup.exe\"" + (arguments.empty() ? "" : " " + arguments), mediumFolder),
      form_(WaitForTopLevelWindow(target_, "TDisplayScreen")),
      hasLicence_(hasLicence) {}

// The tag selects the private constructor; without it, program would be taken as arguments for the
// medium's own setup.exe.
InstallRun InstallRun::OfProgram(const InstallMedium& medium, const std::string& program) {
    return InstallRun(medium, program, ProgramTag{});
}

// program must be a full path, because the part before its last backslash becomes the start
// folder. The medium supplies only the licence flag.
InstallRun::InstallRun(const InstallMedium& medium, const std::string& program, ProgramTag)
    : target_("\"" + program + "\"", program.substr(0, program.rfind('\\'))),
      form_(WaitForTopLevelWindow(target_, "TDisplayScreen")),
      hasLicence_(medium.HasLicence()) {}

namespace {

void Tick(TargetProcess& target, HWND page, const std::string& caption) {
    HWND box = PressButton(target, page, caption);
    WaitUntil(caption + " ticked", kDefaultTimeout, [&] { return IsChecked(box); });
}

}  // namespace

std::string InstallRun::WalkToDestination() {
    // Every product starts on the welcome page ("ReStart Option") and shows
    // the shortcut page; the licence page only with a license.txt. A page
    // passed over may flash up on the way, so each page is awaited by name.
    WaitForPage("page1");
    PressButton(target_, form_, "&Next >>");
    if (hasLicence_) {
        WaitForPage("Page2", kDefaultTimeout);
        PressButton(target_, form_, "&Accept");
    }
    HWND destination = WaitForPage("Page3", kDefaultTimeout);
    return TextOf(WaitForControlOfClass(target_, destination, "Edit"));
}

void InstallRun::WalkToInstall(const WizardChoices& choices) {
    WalkToDestination();
    if (!choices.installFolder.empty())
        SetText(WaitForControlOfClass(target_, WaitForPage("Page3"), "Edit"), choices.installFolder);
    PressButton(target_, form_, "&Next >>");
    HWND shortcuts = WaitForPage("Page4", kDefaultTimeout);
    HWND list = WaitForControlOfClass(target_, shortcuts, "SysListView32");
    for (const auto& [row, checked] : choices.rows) SetListRowChecked(list, row, checked);
    if (choices.folderOnStartMenu) Tick(target_, shortcuts, "Add Folder to Start Menu");
    if (choices.folderOnDesktop) Tick(target_, shortcuts, "Add Folder to Desktop");
    PressButton(target_, form_, "&Next >>");
    WaitForPage("ReadyToInstall", kDefaultTimeout);
    // Returns right after the press. The caller waits for what comes next: the Finished page or,
    // where setup refuses, a message box.
    PressButton(target_, form_, "&Install");
}

HWND InstallRun::WaitForFinishedPage() {
    WaitForTarget(target_, "page \"Finished\"", kPageTimeout, [&] {
        // Checked on each poll ahead of the page, so a message box ends the wait at once with its
        // text in the error, not after 60 seconds without a reason.
        if (HasMessageBox(target_)) throw DriverError("message box before the Finished page: " + WaitForMessageBox(target_).text);
        return VisiblePage(form_) == "Finished";
    });
    return WaitForPage("Finished");
}

DWORD InstallRun::Finish(const std::string& choice) {
    HWND page = WaitForPage("Finished");
    Tick(target_, page, choice);
    PressButton(target_, form_, "&Finished");
    return target_.WaitForExit(kPageTimeout);
}

}  // namespace pellmark::e2e
