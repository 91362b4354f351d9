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
#include "engine/session/session.h"
#include "engine/setup/setup_config.h"
#include "setup/install_view.h"
#include "setup/run_state.h"
#include "setup/session_host.h"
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

class ExpansionBox;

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
    class SessionView;  // the session's observer: every call marshalled to this thread

    // Start of the run.
    void OnShow();
    void OnStartTimer();
    bool OnCloseQuery();
    // The configuration's looks: colours, pictures from folder, text lines, logo.
    void ApplyLooks(const std::string& folder);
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
    // The session runs on a worker thread while this one paints and
    // answers. Closing and the end of the session wait while it works; a
    // close while it waits for the person's answer gives the answer "no".
    void StartSession();
    void SessionEnded(const session::SessionResult& result);
    bool SessionWorking() const;
    void AnswerOpenQuestionsNo();
    // The session's questions, answered from the pages.
    void ChooseInstallation(const session::ChoiceQuestion& question,
                            std::function<void(std::optional<session::InstallChoices>)> reply);
    void ApplyConfiguration(const session::SetupMedium& medium);
    void ShowFirstPage();
    session::InstallChoices ChoicesOnThePages() const;
    void ChooseFinish(const session::FinishQuestion& question, std::function<void(session::FinishAnswer)> reply);
    void ConfirmRemoval(const session::UninstallInfo& info, std::function<void(bool)> reply);
    void ShowRemoved(const std::string& summary);
    // "&Install" on the summary page answers the choices.
    void StartInstallation();
    void BeginInstallPage();
    void BeginUninstallPage();
    void OnInstallCancel();
    void LayOutInstallPage();
    void LayOutFinishedPage();
    void OnFinished();
    // Uninstalling.
    void OnRemove();

    RunFolders folders_;
    RunMode mode_;
    install::ActionLog& log_;
    setup::SetupConfig config_;
    std::vector<std::string> installFileLines_;  // finstall.cfg
    setup::PageFlow flow_;
    session::Phase phase_ = session::Phase::Expanding;  // as the session last entered it
    bool sessionRunning_ = false;  // the worker runs the session
    bool wizardShown_ = false;     // the first page has been shown
    bool quitting_ = false;        // the loop has ended: every question is answered "no"
    bool systemIconsSet_ = false;  // the shortcut list shows the system's small icons
    std::atomic<bool> cancelInstall_{false};  // the install page's "&Cancel" was confirmed
    bool removalDone_ = false;     // "&Start" has become "Close"
    int exitCode_;                 // what the process returns: the session's exit code once it has ended

    ui::UiCalls calls_;  // the worker's way to this thread
    std::unique_ptr<Win32SessionHost> host_;
    std::unique_ptr<SessionView> sessionView_;
    std::thread worker_;
    // The question the pages answer, while the session waits for it.
    session::ChoiceQuestion choiceQuestion_;
    std::function<void(std::optional<session::InstallChoices>)> choiceReply_;
    std::function<void(session::FinishAnswer)> finishReply_;
    std::function<void(bool)> removalReply_;
    std::unique_ptr<ExpansionBox> expansionBox_;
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
    std::optional<std::string> licenceText_;  // the medium's licence in the process code page
    DestinationPage destination_;
    ShortcutPage shortcuts_;
    ReadyPage ready_;
    InstallPage install_;
    FinishedPage finished_;
    UninstallerPage uninstaller_;
    ui::OneShotTimer startTimer_;
};

}  // namespace pellmark::setupexe
