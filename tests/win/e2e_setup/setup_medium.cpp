/*
 * Builds a throwaway setup medium in a scratch folder and starts setup.exe from it. The
 * constructor writes the payload files, packs them into one archive, cuts that into segments in
 * the medium folder, then adds the two cfg files and a copy of the built setup.exe. A run takes
 * its command line and folder from a finished medium, so the medium must be constructed first.
 */
#include "tests/win/e2e_setup/setup_medium.h"

#include <windows.h>

#include "engine/segment/set_writer.h"
#include "tests/win/support/gif_maker.h"

namespace pellmark::e2e {
namespace {

// setup.exe is built in build/<config>/setup, the tests in build/<config>/tests/win.
std::string BuiltSetupExe() { return test::ProgramDir() + "\\..\\..\\setup\\setup.exe"; }

// Adjacent literals join before any + is applied, so each option value lands between the text
// ending one line and the key starting the next. Without a logo an empty string is added, leaving
// no blank line.
std::string InstallCfg(const MediumOptions& options) {
    return "[Setup Screen]\r\n"
           "Text Line 1=  Demo Product  \r\n"
           "Text Line 2=Version 1.0\r\n"
           "Text Line 3=Made for the tests\r\n"
           "Main Directory=" + options.mainDirectory + "\r\n"
           "Display Style=" + options.displayStyle + "\r\n"
           "From Color=$00FF0000\r\n"
           "To Color=0\r\n"
           "ReStart Option=" + (options.welcome ? "1" : "0") + "\r\n"
           "Display Desktop Options=" + (options.shortcutPage ? "1" : "0") + "\r\n"
           "Desktop Folder=Demo Folder\r\n" +
           (options.animatedLogo ? "Logo File=C:\\logo.gif\r\nLogo Pos=Upper Right\r\n" : "") +
           "[Desktop]\r\n"
           "Demo App,<InstallDir>\\app.exe,X,,X,C:\\app.exe,Demo Group,C:\\app.exe\r\n"
           "Demo Help,<InstallDir>\\help.txt,,X,,C:\\help.txt,Demo Group\\Help,\r\n";
}

// Text that does not compress, so the payload needs several segments.
std::string Filler(size_t size, unsigned seed) {
    std::string text;
    text.reserve(size);
    // Only letters count towards size: 6000 gives 93 line breaks, so 6186 bytes. The same seed
    // always yields the same text.
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += static_cast<char>('a' + (seed >> 16) % 26);
        if (i % 64 == 63) text += "\r\n";
    }
    return text;
}

}  // namespace

// folder_ is built from scratch_, which must therefore stay declared before it. The payload folder
// lies beside the medium, not in it, so setup.exe meets these files only through the segments.
SetupMedium::SetupMedium(const MediumOptions& options) : folder_(scratch_ / "medium") {
    test::MakeDir(folder_);
    const std::string payload = scratch_ / "payload";
    test::MakeDir(payload);
    std::vector<SetMemberInput> members;
    if (options.licence) {
        test::WriteFile(payload + "\\license.txt", "DEMO LICENCE\r\n\r\nUse it well.\r\n" + Filler(3000, 1));
        members.push_back({payload + "\\license.txt", "license.txt"});
    }
    test::WriteFile(payload + "\\app.exe", Filler(6000, 2));
    members.push_back({payload + "\\app.exe", "app.exe"});
    if (options.animatedLogo) {
        const test::Bytes gif = test::MakeGif(kLogoSide, {0, 1}, 20);
        test::WriteFile(payload + "\\logo.gif", std::string(gif.begin(), gif.end()));
        members.push_back({payload + "\\logo.gif", "logo.gif"});
    }
    const std::string archive = scratch_ / "payload.arc";
    BuildArchive(members, archive, coNone, 0);

    SetArchiveInput input;
    input.Template = "C:\\*.*";
    for (const auto& member : members) input.Names.push_back(member.StoredName);
    input.ArchivePath = archive;
    input.CodePage = options.codePage;
    SegmentSetWriter writer(folder_);
    // The program alone is over 6000 bytes, more than one segment of this size holds if stored
    // uncompressed.
    writer.SetSegSizeUnchecked(4096);
    segments_ = static_cast<int>(writer.Write({input}).size());

    if (options.installCfg) RewriteInstallCfg(options);
    // The program is the product's one file; the licence and the logo are used by the wizard itself.
    test::WriteFile(Path("finstall.cfg"), "Installation Directory,C:\\app.exe\r\n");
    if (!CopyFileA(BuiltSetupExe().c_str(), Path("setup.exe").c_str(), FALSE))
        throw DriverError("cannot copy " + BuiltSetupExe());
}

// A non-empty installCfgText wins outright, and the other options then have no effect on the file.
void SetupMedium::RewriteInstallCfg(const MediumOptions& options) {
    test::WriteFile(Path("install.cfg"), options.installCfgText.empty() ? InstallCfg(options) : options.installCfgText);
}

std::vector<std::string> WorkFolders() {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    // No match also gives an invalid handle, hence an empty list. Otherwise the first entry is
    // already in data, so the loop stores before it advances.
    HANDLE search = FindFirstFileA((std::string(windows) + "\\Temp\\p2000_*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do found.push_back(data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

// The form is searched for in the started process, so target_ must stay declared before form_.
SetupRun::SetupRun(const SetupMedium& medium)
    : target_("\"" + medium.Path("setup.exe") + "\"", medium.Folder()),
      form_(WaitForTopLevelWindow(target_, "TDisplayScreen")) {}

}  // namespace pellmark::e2e
