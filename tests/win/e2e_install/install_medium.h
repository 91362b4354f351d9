// Products for the installation scenarios, built by each test into a scratch
// folder as a setup medium (setup.exe, install.cfg, finstall.cfg, segments),
// and setup.exe walked through its wizard to "&Install" and "&Finished".
#pragma once

#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "tests/win/driver/driver.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {

// One payload member: stored below C:\ on the build machine under name
// ("docs\readme.txt" is C:\docs\readme.txt to finstall.cfg).
struct PayloadFile {
    std::string name;
    std::string bytes;
};

struct Product {
    std::string title = "Acme Suite";
    std::string mainDirectory = "Acme Suite";  // proposed below Program Files
    bool rebootOption = false;                  // "ReStart Windows" offered
    std::string launchApplication;              // "Launch Application"
    std::vector<std::string> desktop;           // [Desktop] lines
    std::vector<std::string> iniRegistry;       // "INIREG n" values
    std::vector<std::string> launchApplications;  // [Launch Applications] lines
    std::vector<std::string> fileList;          // finstall.cfg lines
    std::vector<std::string> productKeys;       // [Product] lines, "Publisher=Acme Corp."
    std::vector<PayloadFile> payload;           // license.txt among them shows the licence page
    int segmentSize = 64 * 1024;
    TCompressionMethod method = coNone;  // of the payload members (those that do not shrink are stored)
    uint16_t codePage = 0;               // the set's mark of its names and texts (0: none)
    std::string setupProgram;            // copied as setup.exe; "" the built setup.exe

    std::string InstallCfg() const;
    const PayloadFile& Member(const std::string& name) const;  // throws DriverError when missing
};

// Text that does not compress, size bytes.
std::string Filler(size_t size, unsigned seed);
// setup.exe built without the manifest's UTF-8 code page, as older Windows
// run it: its "...A" calls speak the system's code page.
std::string SystemCodePageSetupExe();
// The bytes of a test helper program built beside the tests.
std::string HelperProgram(const std::string& exeName);

// The rich product: a licence, files in sub-folders, an empty file, a
// System-folder file, a folder entry, two shortcuts in nested groups with
// all three places, an INI value and HKLM and HKCU values, a launch
// application and two follow-up programs (witness copies, like app.exe),
// and every [Product] key for its uninstall entry.
Product RichProduct();
// A small product: one program, one shortcut, nothing else.
Product SmallProduct(const std::string& title);

// The Windows directory's INI file, the registry keys and the shortcut
// names the rich product writes.
inline constexpr const char* kAcmeIni = "acme.ini";
inline constexpr const char* kAcmeKey = "Software\\Acme";
inline constexpr const char* kAcmeSuiteKey = "Software\\Acme\\Suite";
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class InstallMedium {
public:
    explicit InstallMedium(const Product& product);
    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
    int Segments() const { return segments_; }
    bool HasLicence() const { return hasLicence_; }

private:
    test::ScratchDir scratch_;
    std::string folder_;
    int segments_ = 0;
    bool hasLicence_ = false;
};

// What to choose on the way to "&Install".
struct WizardChoices {
    std::string installFolder;  // typed on the destination page; "" keeps the proposed one
    bool folderOnStartMenu = false;
    bool folderOnDesktop = false;
    // Rows of the shortcut list to set (row, checked); the others keep their defaults.
    std::vector<std::pair<int, bool>> rows;
};

// setup.exe started from the medium, with arguments after the program when
// given; a run still going at the end of the scenario is terminated
// (TargetProcess).
class InstallRun {
public:
    explicit InstallRun(const InstallMedium& medium, const std::string& arguments = "");
    // setup.exe of a medium built elsewhere (by pellmark-pack), started from its folder.
    InstallRun(const std::string& mediumFolder, bool hasLicence, const std::string& arguments = "");
    // Another setup.exe for that medium's product (a one-file setup), started in its own folder.
    static InstallRun OfProgram(const InstallMedium& medium, const std::string& program);
    TargetProcess& Target() { return target_; }
    HWND Form() const { return form_; }
    HWND WaitForPage(const std::string& name, Milliseconds timeout = kPageTimeout) {
        return e2e::WaitForPage(target_, form_, name, timeout);
    }

    // From the welcome page to the destination page; returns the folder its
    // edit box proposes.
    std::string WalkToDestination();
    // From the welcome page to pressing "&Install" on the summary page.
    void WalkToInstall(const WizardChoices& choices);
    // Waits for the Finished page; a message box meanwhile fails with its text.
    HWND WaitForFinishedPage();
    // Chooses a finish radio button by caption, presses "&Finished" and
    // returns setup's exit code.
    DWORD Finish(const std::string& choice);

    // The expansion, or an installation run with payload files, may take a while.
    static constexpr Milliseconds kPageTimeout{60000};

private:
    struct ProgramTag {};
    InstallRun(const InstallMedium& medium, const std::string& program, ProgramTag);

    TargetProcess target_;
    HWND form_;
    bool hasLicence_;
};

}  // namespace pellmark::e2e
