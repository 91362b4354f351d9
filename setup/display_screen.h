// The main form "TDisplayScreen": the full-screen gradient setup screen with
// its four text lines and logo, and the wizard panel in its middle with the
// eight-page notebook and the navigation bar. Setup mode: a second after it
// is shown the expansion box runs, then the wizard leads from the first page
// to the summary. Uninstall mode: it opens on the "Uninstaller" page.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/install/action_log.h"
#include "engine/install/install_run.h"
#include "engine/setup/page_flow.h"
#include "engine/setup/setup_config.h"
#include "setup/install_view.h"
#include "setup/run_state.h"
#include "setup/uninstall_view.h"
#include "win32/ui/animated_image.h"
#include "win32/ui/button.h"
#include "win32/ui/folder_edit.h"
#include "win32/ui/form.h"
#include "win32/ui/gradient_panel.h"
#include "win32/ui/image.h"
#include "win32/ui/label.h"
#include "win32/ui/list_view.h"
#include "win32/ui/memo.h"
#include "win32/ui/notebook.h"
#include "win32/ui/panel.h"
#include "win32/ui/progress_bar.h"
#include "win32/ui/timer.h"
#include "win32/ui/ui_calls.h"

namespace pellmark::setupexe {

// The pages' controls (the pages after the summary are controls only here).
struct WelcomePage {
    explicit WelcomePage(ui::Page& page);
    ui::GradientPanel side;
    ui::Label label14, label15, label16;
};

struct LicencePage {
    explicit LicencePage(ui::Page& page);
    ui::Label label3;
    ui::Memo licence;
    ui::Label label4;
};

struct DestinationPage {
    explicit DestinationPage(ui::Page& page);
    ui::GradientPanel side;
    ui::Label label6;
    ui::Label group;
    ui::FolderEdit mainDir;
};

struct ShortcutPage {
    explicit ShortcutPage(ui::Page& page);
    ui::ShadowLabel createFolder;
    ui::CheckListView list;
    ui::CheckBox folderOnStartMenu;  // CheckBox1
    ui::CheckBox folderOnDesktop;    // CheckBox2
};

struct ReadyPage {
    explicit ReadyPage(ui::Page& page);
    ui::GradientPanel side;
    ui::ShadowLabel heading;
    ui::Memo summary;
};

struct InstallPage {
    explicit InstallPage(ui::Page& page);
    ui::Label source, dest, icons, registry;
    ui::ProgressBar progress;
    ui::Image mark1, mark2, mark3;  // Image1, InstallStepMark2, InstallStepMark3
    ui::Button cancel;              // stops the run and undoes it
};

struct FinishedPage {
    explicit FinishedPage(ui::Page& page);
    ui::GradientPanel side;
    ui::ShadowLabel completed, title;
    ui::RadioButton reboot, launch, returnToWindows;
    ui::Label launchIt;
    ui::Button finished;
};

struct UninstallerPage {
    explicit UninstallerPage(ui::Page& page);
    ui::Label start1, start2, start3, start4, status;
    ui::ProgressBar progress;
    ui::Button remove, cancel;
    ui::Image mark1, mark2, mark3, mark4;  // UninstallStepMark1 .. 4
};

class DisplayScreen {
public:
    // Every action of the run is written to log.
    DisplayScreen(const RunFolders& folders, RunMode mode, install::ActionLog& log);
    ~DisplayScreen();
    DisplayScreen(const DisplayScreen&) = delete;
    DisplayScreen& operator=(const DisplayScreen&) = delete;
    ui::Form& Form() { return form_; }
    // What setup.exe returns once the form is gone (setup::ExitCode).
    int ExitCode() const { return exitCode_; }

private:
    // Start of the run.
    void OnShow();
    void OnStartTimer();
    bool OnCloseQuery();
    // The configuration and the looks.
    void ReadSetupConfig(const std::string& folder);
    void ApplyTextLines();
    void LoadLogo();
    void LoadLicence();
    void Relayout();
    // The pages.
    void OnPageChanged();
    void ShowPage(int page);
    void OnNext();
    void OnBack();
    bool DestinationAccepted();
    void BuildShortcutPage();
    void BuildSummary();
    // Shows the wizard on the page it has been laid out for, painted at once.
    void ShowWizard();
    void CentreWizard(int width, int height);  // device pixels
    void ApplyFinishChoices();
    // The run's work goes on a worker thread while this one paints and
    // answers; what work returns runs here once the worker has ended (and
    // been joined). Closing and the end of the session wait meanwhile.
    using AfterWork = std::function<void()>;
    void RunOnWorker(std::function<AfterWork()> work);
    // Installing and finishing.
    install::InstallRequest BuildInstallRequest() const;
    void StartInstallation();
    // On the worker: prepares and runs the installation.
    AfterWork Install(const install::InstallRequest& request);
    // Here, once the run has ended: keeps it or has it undone.
    void InstallationEnded(const install::InstallResult& result);
    void BeginInstallPage();
    void OnInstallCancel();
    // Takes the run back on the worker and says so; the form then closes with exitCode.
    void UndoInstallation(const install::Journal& journal, const std::string& why, int exitCode);
    void LayOutInstallPage();
    void LayOutFinishedPage();
    void OnFinished();
    // On the worker: the follow-up programs, each waited for, and the work folder.
    void RunFollowUpPrograms();
    // Uninstalling.
    void PrepareUninstall();
    void OnRemove();

    RunFolders folders_;
    RunMode mode_;
    install::ActionLog& log_;
    setup::SetupConfig config_;
    std::vector<std::string> installFileLines_;  // finstall.cfg
    setup::PageFlow flow_;
    bool expanding_ = false;
    bool busy_ = false;            // the install run or the Finished page's work is under way
    bool systemIconsSet_ = false;  // the shortcut list shows the system's small icons
    bool installComplete_ = false; // the run ended without a fatal error
    std::atomic<bool> cancelInstall_{false};  // the install page's "&Cancel" was confirmed
    uint64_t payloadBytes_ = 0;    // the expanded payload, for the free-space check
    std::string uninstallTitle_;   // the title the log names
    bool removalDone_ = false;     // "&Start" has become "Close"
    int exitCode_;                 // what the process returns, set by the handlers as the run goes

    ui::UiCalls calls_;  // the worker's way to this thread
    std::thread worker_;
    std::unique_ptr<InstallPageView> installView_;
    std::unique_ptr<UninstallPageView> uninstallView_;

    ui::Form form_;
    ui::GradientPanel screen_;  // SetupScreen
    ui::ShadowLabel textInfo1_, textInfo2_, textInfo3_, textInfo4_;
    ui::Image stillLogo_;        // LogoImage2
    ui::Panel logoFrame_;        // ImageHolder1
    ui::AnimatedImage animatedLogo_;  // LogoImage
    ui::Panel wizard_;
    ui::Notebook notebook_;
    ui::Panel bar_;              // Panel1
    ui::Button cancel_, decline_, accept_, back_, next_;
    WelcomePage welcome_;
    LicencePage licence_;
    DestinationPage destination_;
    ShortcutPage shortcuts_;
    ReadyPage ready_;
    InstallPage install_;
    FinishedPage finished_;
    UninstallerPage uninstaller_;
    ui::OneShotTimer startTimer_;
};

}  // namespace pellmark::setupexe
