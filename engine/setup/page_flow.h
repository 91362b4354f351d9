// The wizard's page flow: which page a setup run starts on, where Next and
// Back lead, which page is really shown when one is entered (the licence
// page passes straight on without a licence text), and which navigation
// buttons each page shows with which Next caption.
#pragma once

namespace pellmark::setup {

// Notebook page indices, in notebook order.
enum WizardPage : int {
    kWelcomePage = 0,      // "page1"
    kLicencePage = 1,      // "Page2"
    kDestinationPage = 2,  // "Page3"
    kShortcutPage = 3,     // "Page4"
    kReadyPage = 4,        // "ReadyToInstall"
    kInstallPage = 5,      // "install"
    kFinishedPage = 6,     // "Finished"
    kUninstallerPage = 7,  // "Uninstaller"
    kNoPage = -1,
};

inline constexpr const char* kNextCaption = "&Next >>";
inline constexpr const char* kInstallCaption = "&Install";

struct PageFlow {
    int firstPage = kLicencePage;       // see FirstPage
    bool skipLicence = false;           // no license.txt
    bool displayDesktopOptions = true;  // the shortcut page is shown
};

// The welcome page when "ReStart Option" is set, else the licence page.
int FirstPage(bool restartOption);
// The page that is shown when `page` is entered: the licence page without a
// licence text passes on to the destination page.
int ShownPage(int page, const PageFlow& flow);
// Where Next leads from `page` (kNoPage: nowhere). From the destination page
// it skips the shortcut page when that is switched off.
int NextPage(int page, const PageFlow& flow);
// Where Back leads (kNoPage on the first page or before it).
int PreviousPage(int page, const PageFlow& flow);

struct NavigationBar {
    bool shown = true;  // the bar is gone from the install page on
    bool back = false;
    bool next = false;
    bool accept = false;
    bool decline = false;
    const char* nextCaption = kNextCaption;
};
NavigationBar NavigationFor(int page, const PageFlow& flow);

}  // namespace pellmark::setup
