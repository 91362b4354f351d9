/*
 * Runs the setup or uninstall window while a worker thread does the session's work. The worker
 * speaks through SessionView, which brings what touches the form over to the UI thread. A question
 * that the wizard pages answer is parked as a reply function (choiceReply_, finishReply_ or
 * removalReply_), and the worker waits until a button or a close of the form uses it. A setup runs
 * from the start timer through StartSession, the configuration, the choice pages, the install page
 * and the finish page to SessionEnded. The form does not close while sessionRunning_ is set, so
 * the worker cannot outlive the controls it reports to.
 */
#include "setup/display_screen.h"

#include <objbase.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "engine/layout/dpi.h"
#include "engine/layout/setup_screen.h"
#include "engine/setup/desktop_entries.h"
#include "engine/setup/destinations.h"
#include "engine/setup/file_list.h"
#include "setup/check_mark.h"
#include "setup/expansion_box.h"
#include "win32/install/text_file.h"
#include "win32/os/routines.h"
#include "win32/ui/application.h"
#include "win32/ui/choice_box.h"
#include "win32/ui/dialogs.h"

namespace pellmark::setupexe {
namespace {

constexpr char kFormClass[] = "TDisplayScreen";
// Only a setup waits this long after the form is shown; an uninstall starts its session at once.
constexpr unsigned kStartDelayMs = 1000;
constexpr int kWizardWidth = 441, kWizardHeight = 273;
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

const char* const kDesignCaptions[4] = {"Initializing Wizard For PLM2000  .....",
                                        "De-Compressing .... Please Standby.", "",
                                        "Pellmark 2000 - a setup program of its own"};
// Font heights of the four text lines. ApplyTextLines falls back to them when the configuration
// gives a line neither a height nor a point size.
constexpr int kDesignHeights[4] = {32, 16, 16, 13};

ui::FontSpec TimesFont(int height, bool bold = false) { return ui::FontSpec{"Times New Roman", height, bold}; }

ui::FormOptions ScreenOptions() {
    ui::FormOptions options;
    options.fullScreen = true;
    return options;
}

// A side picture of a page: a small gradient panel with a single border.
void StyleSidePanel(ui::GradientPanel& side) {
    auto& props = side.Props();
    props.BackGroundEffect = layout::bdDown;
    props.ColorStart = RGB(0, 0, 255);
    props.ColorEnd = RGB(0, 0, 64);
    props.BevelOuter = layout::bvLowered;
    side.Changed();
}

// A system colour is looked up at the moment of the call, so the result is a fixed colour. For
// other values the mask drops the top byte, which a COLORREF needs to be zero: 0x02FF0000 becomes
// 0x00FF0000.
COLORREF ToColorRef(setup::TColor color) {
    if (setup::IsSystemColor(color)) return GetSysColor(setup::SystemColorIndex(color));
    return static_cast<COLORREF>(color) & 0xFFFFFF;
}

}  // namespace

// The session's observer. Every call comes from the worker and is handed to
// the UI thread: progress coalesced by the page views, everything else as a
// call the worker waits for; a question the pages answer later (the choices,
// the Finished page, "&Start") waits until they do.
class DisplayScreen::SessionView : public session::SessionObserver {
public:
    explicit SessionView(DisplayScreen& screen) : s_(screen), calls_(screen.calls_) {}

    // The expansion uses Ask instead of Call because the worker has to go on while the UI thread
    // is still inside the box's Run. The reply given from Run's callback releases the worker, and
    // the box is destroyed only after Run has returned.
    void PhaseEntered(session::Phase phase) override {
        if (phase == session::Phase::Expanding) {
            // The box is shown and up a second before the expansion begins.
            calls_.Ask<bool>([this](std::function<void(bool)> reply) {
                s_.phase_ = session::Phase::Expanding;
                s_.expansionBox_ = std::make_unique<ExpansionBox>(s_.form_.Handle(), calls_);
                s_.expansionBox_->Run([reply] { reply(true); });
                s_.expansionBox_.reset();
            });
            return;
        }
        calls_.Call([this, phase] {
            // Written on the UI thread, where SessionWorking reads it as well.
            s_.phase_ = phase;
            // Configured is left out here because the Configured call below closes the box itself,
            // just before it applies the new looks.
            if (s_.expansionBox_ && phase != session::Phase::Configured) s_.expansionBox_->Finish();
            if (phase == session::Phase::Installing) s_.BeginInstallPage();
            if (phase == session::Phase::Removing) s_.BeginUninstallPage();
        });
    }
    void ShowMessage(const std::string& text) override {
        // The text can be captured by reference because the worker waits in Call until the box is
        // closed, which keeps its argument alive.
        calls_.Call([this, &text] {
            // Brings the coalesced progress onto the page before the box opens. There is no view
            // before the install phase, nor in an uninstall.
            if (s_.installView_) s_.installView_->Flush();
            ui::ShowMessage(text);
        });
    }
    bool ConfirmRecovery(const std::string& question) override {
        return calls_.Call([&] {
            return ui::MessageDialog(question, ui::Application::Current().Title(), MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
    }
    MountReply ConfirmMount(const std::string& message) override {
        return calls_.Call([&] {
            return ui::MessageDialog(message, ui::Application::Current().Title(), MB_OKCANCEL | MB_ICONWARNING) ==
                           IDOK
                       ? MountReply::Ok
                       : MountReply::Cancel;
        });
    }
    void ExpansionProgress(int position, int maximum) override {
        // Without a box on screen the progress is dropped.
        if (ExpansionBox* box = s_.expansionBox_.get()) box->SetProgress(position, maximum);
    }
    void Configured(const session::SetupMedium& medium) override {
        calls_.Call([&] {
            if (s_.expansionBox_) s_.expansionBox_->Finish();
            s_.ApplyConfiguration(medium);
        });
    }
    // The question is captured by reference, as the worker waits in Ask until the reply is called.
    // The reply itself moves into the screen and may be called much later, from a button's
    // handler.
    std::optional<session::InstallChoices> ChooseInstallation(const session::ChoiceQuestion& question) override {
        return calls_.Ask<std::optional<session::InstallChoices>>(
            [this, &question](std::function<void(std::optional<session::InstallChoices>)> reply) {
                s_.ChooseInstallation(question, std::move(reply));
            });
    }
    // The box only informs, so the answer is true however it is closed.
    bool ChoicesRefused(const std::string& message) override {
        return calls_.Call([&] {
            ui::ShowMessage(message);
            return true;
        });
    }
    // This and the next four calls use installView_ directly, without a null check. They rely on
    // the Installing phase having been entered first, because BeginInstallPage creates the view
    // then.
    void InstallPhaseText(const std::string& text) override { s_.installView_->PhaseText(text); }
    void InstallFileText(const std::string& text) override { s_.installView_->FileText(text); }
    void InstallShortcutText(const std::string& text) override { s_.installView_->ShortcutText(text); }
    void InstallProgress(size_t position, size_t maximum) override { s_.installView_->Progress(position, maximum); }
    void InstallStepStarted(int step) override { s_.installView_->StepStarted(step); }
    // The worker polls this flag without waiting for the UI thread. OnInstallCancel sets it and
    // BeginInstallPage clears it for a new run.
    bool CancelRequested() override { return s_.cancelInstall_; }
    // An undo that follows is no longer the person's to cancel.
    void InstallRunEnded() override {
        calls_.Call([this] { s_.install_.cancel.SetEnabled(false); });
    }
    session::KeepOrUndo AskKeepOrUndo(const std::string& report) override {
        return calls_.Call([&] {
            s_.installView_->Flush();
            s_.install_.cancel.SetEnabled(false);
            // Some files are missing: the person decides whether the rest stays.
            constexpr int kUndo = 100;
            // Enter and closing the box both give IDOK, so the installation is undone only when
            // the person presses that button on purpose.
            ui::ChoiceQuestion box;
            box.text = report;
            box.caption = TitleFor(s_.mode_);
            box.buttons = {{IDOK, "&Keep the installation"}, {kUndo, "&Undo the installation"}};
            box.defaultId = box.closeId = IDOK;
            return ui::AskChoice(box) == kUndo ? session::KeepOrUndo::Undo : session::KeepOrUndo::Keep;
        });
    }
    session::FinishAnswer ChooseFinish(const session::FinishQuestion& question) override {
        return calls_.Ask<session::FinishAnswer>([this, &question](std::function<void(session::FinishAnswer)> reply) {
            s_.ChooseFinish(question, std::move(reply));
        });
    }
    void FinishText(const std::string& text) override {
        calls_.Call([&] { s_.finished_.completed.SetText(text); });
    }
    bool ConfirmRemoval(const session::UninstallInfo& info) override {
        return calls_.Ask<bool>([this, &info](std::function<void(bool)> reply) {
            s_.ConfirmRemoval(info, std::move(reply));
        });
    }
    // As with the install calls, the view must exist already: BeginUninstallPage creates it when
    // the Removing phase is entered.
    void UninstallStatusText(const std::string& text) override { s_.uninstallView_->StatusText(text); }
    void UninstallProgress(size_t position, size_t maximum) override {
        s_.uninstallView_->Progress(position, maximum);
    }
    void UninstallStepStarted(int step) override { s_.uninstallView_->StepStarted(step); }
    install::SystemFileAnswer AskSystemFile(const std::string& path) override {
        return s_.uninstallView_->AskSystemFile(path);
    }
    void Removed(const install::UninstallResult&, const std::string& summary) override {
        calls_.Call([&] { s_.ShowRemoved(summary); });
    }

private:
    DisplayScreen& s_;
    ui::UiCalls& calls_;
};

WelcomePage::WelcomePage(ui::Page& page)
    : side(page, 8, 8, 100, 208),
      label14(page,
              "It is strongly recommended that you exit all windows programs before running this Setup program. "
              "Click Cancel to quit Setup and then close any programs you have running ( Re-Boot if Necessary ). "
              "Click Next continue with Setup Program.",
              120, 16, 300, 120),
      label15(page, "", 120, 140, 300, 30),
      label16(page, "", 120, 175, 300, 30) {
    StyleSidePanel(side);
}

LicencePage::LicencePage(ui::Page& page)
    // Room for two lines: at higher DPI the text is a little wider than the
    // scaled label and wraps.
    : label3(page, "Click on Accept to continue with install process. pgdn/pgup to view License information.", 8,
             4, 415, 30),
      licence(page, 8, 36, 415, 149),
      label4(page,
             "You must select Accept or Decline to Continue with installation. if you accept License then click "
             "Accept!",
             8, 190, 415, 30) {}

// The folder shown here lasts until ApplyConfiguration puts in the one the session proposes.
DestinationPage::DestinationPage(ui::Page& page)
    : side(page, 8, 8, 100, 208),
      label6(page, "To change directory click on button on right hand side of  Destination  Directory.", 120, 16,
             300, 40, ui::TextAlign::Centre),
      group(page, " Destination  Directory ", 120, 90, 300, 16),
      mainDir(page, "C:\\Program Files\\", 120, 110, 300, 21) {
    StyleSidePanel(side);
    label6.SetFont(ui::FontSpec{"MS Shell Dlg", 11, true});
}

// The list stays empty until BuildShortcutPage fills it. Its row order matters, because
// ChoicesOnThePages reports the check marks by row number alone.
ShortcutPage::ShortcutPage(ui::Page& page)
    : createFolder(page, "Folder Name", 8, 2, TimesFont(19), kNavy, RGB(192, 192, 192)),
      list(page, 8, 30, 415, 152),
      folderOnStartMenu(page, "Add Folder to Start Menu", 8, 192, 200, 17),
      folderOnDesktop(page, "Add Folder to Desktop", 220, 192, 200, 17) {
    list.AddColumn("Program to Add", 205);
    list.AddColumn("Where to Add", 110);
    list.SetFont(ui::FontSpec{"Arial", 11});
    list.SetHint("if No Mouse the Use the SPACE Bar to Select/Unselect items.");
}

ReadyPage::ReadyPage(ui::Page& page)
    : side(page, 8, 8, 100, 208),
      heading(page, "Ready to Install Application:", 120, 4, TimesFont(19), kNavy, RGB(192, 192, 192)),
      summary(page, 120, 32, 305, 184) {
    StyleSidePanel(side);
}

// Three steps have a mark, paired by position: the marks' tops at 0, 32 and 64 lie 4 design pixels
// above the labels at 4, 36 and 68. Moving a label means moving its mark too.
InstallPage::InstallPage(ui::Page& page)
    : source(page, "Installing Files", 24, 4, 250, 16),
      dest(page, "FileName:", 24, 20, 270, 16),
      icons(page, "Create Icons and Folders", 24, 36, 250, 16),
      registry(page, "Process Registry Entires", 24, 68, 250, 16),
      progress(page, 8, 100, 280, 17),
      mark1(page, 0, 0, 16, 16),
      mark2(page, 0, 32, 16, 16),
      mark3(page, 0, 64, 16, 16),
      cancel(page, "&Cancel", 213, 124, 75, 25) {
    for (ui::Label* label : {&source, &icons, &registry}) label->SetFont(ui::FontSpec{"MS Shell Dlg", 11, true});
    for (ui::Image* mark : {&mark1, &mark2, &mark3}) {
        mark->SetTransparent(true);
        // The control's bounds are given in design pixels, but the bitmap is drawn in real ones,
        // so its side is scaled here.
        mark->SetBitmap(MakeCheckMarkBitmap(ui::Scale(16)));
        mark->SetVisible(false);
    }
}

// ApplyFinishChoices decides which of the three choices are visible and which one is checked.
// LayOutFinishedPage later fills in the product title and the path of the program to launch.
FinishedPage::FinishedPage(ui::Page& page)
    : side(page, 8, 8, 100, 208),
      completed(page, "Installation Completed:", 120, 8, TimesFont(19), kNavy, RGB(192, 192, 192)),
      title(page, "Installation Completed", 120, 36, TimesFont(16), kNavy, RGB(192, 192, 192)),
      reboot(page, "ReStart Windows", 120, 80, 200, 17, true),
      launch(page, "Launch Program", 120, 100, 200, 17),
      returnToWindows(page, "Return to Windows ", 120, 120, 200, 17),
      launchIt(page, "Program to Launch", 140, 140, 280, 16),
      finished(page, "&Finished", 330, 180, 75, 25) {
    StyleSidePanel(side);
}

// The four labels and four marks are matched by their order, here and in the control lists that
// BeginUninstallPage passes on. The page has its own buttons for starting and cancelling, apart
// from those of the wizard's bar.
UninstallerPage::UninstallerPage(ui::Page& page)
    : start1(page, "Remove Installed Files.", 24, 4, 300, 16),
      start2(page, "Remove Extra Directories Created.", 24, 36, 300, 16),
      start3(page, "Remove Folders.", 24, 68, 300, 16),
      start4(page, "Remove Register Information.", 24, 100, 300, 16),
      status(page, "Status:", 8, 120, 300, 16),
      progress(page, 8, 138, 160, 17),
      remove(page, "&Start", 176, 134, 75, 25),
      cancel(page, "&Cancel", 258, 134, 75, 25),
      mark1(page, 0, 0, 16, 16),
      mark2(page, 0, 32, 16, 16),
      mark3(page, 0, 64, 16, 16),
      mark4(page, 0, 96, 16, 16) {
    for (ui::Label* step : {&start1, &start2, &start3, &start4}) step->SetFont(ui::FontSpec{"MS Shell Dlg", 11, true});
    for (ui::Image* mark : {&mark1, &mark2, &mark3, &mark4}) {
        mark->SetTransparent(true);
        mark->SetBitmap(MakeCheckMarkBitmap(ui::Scale(16)));
        mark->SetVisible(false);
    }
}

// Initialisers run in the order the members are declared, and a control needs its parent built
// first: form, screen, wizard, notebook, then pages. The order of the AddPage calls counts as
// well, since the page constants of the setup namespace are used as notebook indices; a page added
// in between would shift those after it.
DisplayScreen::DisplayScreen(const RunFolders& folders, RunMode mode, install::ActionLog& log)
    : folders_(folders),
      mode_(mode),
      log_(log),
      // A setup that ends before its installation is done was cancelled.
      exitCode_(mode == RunMode::Setup ? setup::kExitCancelled : setup::kExitDone),
      form_(kFormClass, TitleFor(mode), ScreenOptions()),
      screen_(form_, 0, 0, 0, 0),
      textInfo1_(screen_, kDesignCaptions[0], 8, 8, TimesFont(kDesignHeights[0])),
      textInfo2_(screen_, kDesignCaptions[1], 8, 50, TimesFont(kDesignHeights[1])),
      textInfo3_(screen_, kDesignCaptions[2], 8, 72, TimesFont(kDesignHeights[2])),
      textInfo4_(screen_, kDesignCaptions[3], 0, 0, TimesFont(kDesignHeights[3])),
      stillLogo_(screen_, 0, 0, 0, 0),
      logoFrame_(screen_, 0, 0, 0, 0, ui::PanelStyle{ui::Bevel::None, ui::Bevel::Lowered, 2}),
      animatedLogo_(logoFrame_, 0, 0, 0, 0),
      wizard_(screen_, 0, 0, kWizardWidth, kWizardHeight, ui::PanelStyle{ui::Bevel::Raised, ui::Bevel::Lowered, 3}),
      notebook_(wizard_, 5, 5, 431, 222),
      bar_(wizard_, 5, 227, 431, 41, ui::PanelStyle{ui::Bevel::None, ui::Bevel::None, 0, true}),
      cancel_(bar_, "&Cancel", 8, 8, 75, 25),
      decline_(bar_, "&Decline", 120, 8, 75, 25),
      accept_(bar_, "&Accept", 208, 8, 75, 25),
      back_(bar_, "<< &Back", 296, 8, 60, 25),
      next_(bar_, setup::kNextCaption, 360, 8, 60, 25, true),
      welcome_(notebook_.AddPage("page1")),
      licence_(notebook_.AddPage("Page2")),
      destination_(notebook_.AddPage("Page3")),
      shortcuts_(notebook_.AddPage("Page4")),
      ready_(notebook_.AddPage("ReadyToInstall")),
      install_(notebook_.AddPage("install")),
      finished_(notebook_.AddPage("Finished")),
      uninstaller_(notebook_.AddPage("Uninstaller")) {
    auto& props = screen_.Props();
    props.ColorStart = RGB(0, 0, 255);
    props.ColorEnd = kBlack;
    props.BackGroundEffect = layout::bdHorzIn;
    props.BevelOuter = layout::bvNone;
    textInfo4_.SetAutoSize(false);
    textInfo4_.SetAlign(ui::TextAlign::Centre);
    wizard_.SetVisible(false);
    logoFrame_.SetVisible(false);
    stillLogo_.SetVisible(false);

    form_.AddDefaultButton(next_);
    // Two buttons act as Cancel because the uninstaller page has one of its own beside the one on
    // the bar.
    form_.AddCancelButton(cancel_);
    form_.AddCancelButton(uninstaller_.cancel);
    // The handler is attached after all pages have been added, so that adding them cannot run
    // OnPageChanged on a screen that is only half built.
    notebook_.onPageChanged = [this] { OnPageChanged(); };
    next_.onClick = [this] { OnNext(); };
    back_.onClick = [this] { OnBack(); };
    accept_.onClick = [this] { ShowPage(setup::NextPage(setup::kLicencePage, flow_)); };
    decline_.onClick = [this] { form_.Close(); };
    cancel_.onClick = [this] { form_.Close(); };
    uninstaller_.cancel.onClick = [this] { form_.Close(); };
    finished_.finished.onClick = [this] { OnFinished(); };
    uninstaller_.remove.onClick = [this] { OnRemove(); };
    install_.cancel.onClick = [this] { OnInstallCancel(); };
    form_.onShow = [this] { OnShow(); };
    form_.onResize = [this] { Relayout(); };
    form_.onCloseQuery = [this] { return OnCloseQuery(); };
    // Ending the session in the middle of the expansion or the installation
    // would leave half a work folder or half a product behind: refuse while
    // they run.
    form_.onQueryEndSession = [this] { return !SessionWorking(); };
    startTimer_.onTimer = [this] { OnStartTimer(); };
    Relayout();
}

DisplayScreen::~DisplayScreen() {
    // The form goes only once the session has ended, and its worker is joined
    // first. Should the loop have ended before (the application was told to
    // quit), the session's questions are answered "no" and its calls still
    // answered here until it has.
    if (!worker_.joinable()) return;
    // Set before the open questions are answered: the session may go on to ask another one, and
    // ChooseInstallation, ChooseFinish and ConfirmRemoval refuse at once when they see this flag.
    // It also keeps SessionEnded from closing the form during its destruction.
    quitting_ = true;
    AnswerOpenQuestionsNo();
    // The worker's calls and its final SessionEnded reach this thread through the messages
    // dispatched here. SessionEnded joins the worker and clears sessionRunning_, which ends the
    // loop; a plain join in this place would block for ever if the worker were waiting for such a
    // call.
    while (sessionRunning_) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
}

// Each reply may be called only once, so std::exchange empties the slot before the call. A button
// handler or a second close that comes later then finds nothing to answer.
void DisplayScreen::AnswerOpenQuestionsNo() {
    if (choiceReply_) std::exchange(choiceReply_, nullptr)(std::nullopt);
    if (finishReply_) std::exchange(finishReply_, nullptr)(session::FinishAnswer{false});
    if (removalReply_) std::exchange(removalReply_, nullptr)(false);
}

void DisplayScreen::OnShow() {
    form_.onShow = nullptr;  // runs once
    if (mode_ == RunMode::Setup) {
        startTimer_.Start(kStartDelayMs);
        return;
    }
    textInfo2_.SetText("Uninstall Software!");
    StartSession();
}

void DisplayScreen::OnStartTimer() { StartSession(); }

void DisplayScreen::StartSession() {
    // View and host belong to the screen and not to the thread, so they are still there for as
    // long as the worker uses them.
    sessionView_ = std::make_unique<SessionView>(*this);
    SessionHostOptions options;
    options.owner = form_.Handle();  // the shell's boxes for a launch belong to the form
    host_ = std::make_unique<Win32SessionHost>(options);
    // Set before the thread exists, so that a close arriving while it starts up is already held
    // back by OnCloseQuery.
    sessionRunning_ = true;
    worker_ = std::thread([this] {
        // Shell links are saved through COM, which each thread initialises for itself.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        session::SessionResult result;
        if (mode_ == RunMode::Setup) {
            session::SetupSessionRequest request;
            request.folders = {folders_.sourceDir, folders_.workDir, folders_.programPath,
                               folders_.ownsWorkDir};
            result = session::RunSetupSession(request, *host_, *sessionView_, log_);
        } else {
            session::UninstallSessionRequest request;
            // In an uninstall the run's work folder is the installation folder itself.
            request.installFolder = folders_.workDir;
            request.registeredTitle = folders_.registeredTitle;
            result = session::RunUninstallSession(request, *host_, *sessionView_, log_);
        }
        // Each successful CoInitializeEx needs its counterpart, including one that returns S_FALSE
        // because COM was already initialised on the thread. After a failure there is nothing to
        // undo.
        if (SUCCEEDED(com)) CoUninitialize();
        // This has to be a Post, which does not wait. SessionEnded joins this thread, so a waiting
        // call would leave both threads waiting for each other. The result is captured by value
        // because the thread's own copy is gone by the time the call runs.
        calls_.Post([this, result] { SessionEnded(result); });
    });
}

void DisplayScreen::SessionEnded(const session::SessionResult& result) {
    // The join is short, as posting this call was the worker's last act. Afterwards the thread is
    // no longer joinable, and the destructor returns at once.
    worker_.join();
    sessionRunning_ = false;
    exitCode_ = result.exitCode;
    // The destructor is waiting for this call, and the form is about to go with it.
    if (quitting_) return;
    // After a removal the page offers "Close"; everything else ends here.
    if (!removalDone_ || form_.CloseRequested()) form_.Close();
}

bool DisplayScreen::SessionWorking() const {
    // Ending the session in the middle of the expansion, the installation or
    // the finish would leave half a work folder or half a product behind;
    // while the session waits for the person, nothing is under way.
    if (!sessionRunning_) return false;
    switch (phase_) {
    case session::Phase::Choosing:
    case session::Phase::RolledBack:
    case session::Phase::Installed:
    case session::Phase::Confirming:
    case session::Phase::Removed:
    case session::Phase::Done:
        return false;
    // Expanding, Configured, Installing and Removing end up here. A phase added later counts as
    // work under way until it is listed above.
    default:
        return true;
    }
}

bool DisplayScreen::OnCloseQuery() {
    // A question the pages answer is answered "no"; work under way finishes
    // first. Either way the form closes when the session has ended.
    AnswerOpenQuestionsNo();
    // The close is only put off: SessionEnded clears the flag and calls Close again, and that
    // second query gets through to the end.
    if (sessionRunning_) return false;
    notebook_.onPageChanged = nullptr;  // the pages go with the form, no page is shown any more
    return true;
}

void DisplayScreen::ApplyConfiguration(const session::SetupMedium& medium) {
    // Configuration, file list and licence are copied because the pages use them long after the
    // worker's call has returned and its medium may have gone.
    config_ = medium.config;
    installFileLines_ = medium.fileListLines;
    licenceText_ = medium.licence;
    ApplyLooks(medium.workDir);
    if (mode_ == RunMode::Setup) destination_.mainDir.SetText(medium.proposedFolder);
}

void DisplayScreen::ShowFirstPage() {
    Relayout();
    InvalidateRect(form_.Handle(), nullptr, TRUE);
    animatedLogo_.Start();
    // Must come before the page index is set, since it decides flow_.skipLicence and OnPageChanged
    // hands flow_ to ShownPage to find the page that is really shown.
    LoadLicence();
    flow_.firstPage = setup::FirstPage(config_.settings.restartOption);
    flow_.displayDesktopOptions = config_.settings.displayDesktopOptions;
    // The first page is chosen (the licence passed over when there is none)
    // and laid out while the wizard is hidden: no other page is ever seen first.
    notebook_.SetPageIndex(flow_.firstPage);
    // Called directly as well, so that the bar and the page are prepared even if the index was
    // already the right one.
    OnPageChanged();
    ShowWizard();
    // From now on ChooseInstallation treats a further question as a repeat and returns to the
    // folder page instead of starting over.
    wizardShown_ = true;
}

void DisplayScreen::ChooseInstallation(const session::ChoiceQuestion& question,
                                       std::function<void(std::optional<session::InstallChoices>)> reply) {
    // A close asked for during the expansion could not take effect then, so it is honoured here
    // before any page appears.
    if (form_.CloseRequested() || quitting_) {
        reply(std::nullopt);
        return;
    }
    // Copied because DestinationAccepted calls its checkDestination function each time the person
    // leaves the folder page. The reply stays open until StartInstallation or a close uses it.
    choiceQuestion_ = question;
    choiceReply_ = std::move(reply);
    if (!wizardShown_) {
        ShowFirstPage();
        return;
    }
    // Asked again after a refusal: back to the folder choice, with the folder
    // the session proposes now.
    bar_.SetEnabled(true);
    destination_.mainDir.SetText(question.folder);
    ShowPage(setup::kDestinationPage);
    destination_.mainDir.Focus();
}

void DisplayScreen::ApplyLooks(const std::string& folder) {
    auto& props = screen_.Props();
    props.ColorStart = ToColorRef(config_.fromColor);
    props.ColorEnd = ToColorRef(config_.toColor);
    // A style that is not recognised gives no effect value, and the background keeps the one it
    // has.
    if (const auto effect = layout::DisplayStyleEffect(config_.settings.displayStyle))
        props.BackGroundEffect = *effect;
    // The loaded picture is a temporary that lasts until the end of this statement, so SetPicture
    // must have taken what it needs by the time it returns. Folder and name are joined without a
    // separator, which means the folder has to end with "\".
    screen_.SetPicture(config_.settings.backgroundBitmap.empty()
                           ? nullptr
                           : win32::LoadPictureFile(folder + config_.settings.backgroundBitmap).Get());
    logoFrame_.SetColor(ToColorRef(config_.imageBorderColor));

    shortcuts_.createFolder.SetText(config_.settings.desktopFolderName);
    ApplyFinishChoices();
    // Texts and logo come before Relayout, which places everything from the measured size of the
    // labels and of the loaded picture. In the other order the layout would use the old sizes.
    ApplyTextLines();
    LoadLogo();
    Relayout();
    screen_.Changed();
}

void DisplayScreen::ApplyTextLines() {
    ui::ShadowLabel* labels[4] = {&textInfo1_, &textInfo2_, &textInfo3_, &textInfo4_};
    for (int i = 0; i < 4; ++i) {
        const setup::TextLineConfig& line = config_.textLines[static_cast<size_t>(i)];
        // Each line starts again from its design font, so a key that is absent gives the design
        // value and not one left from an earlier call.
        ui::FontSpec font = TimesFont(kDesignHeights[i]);
        if (line.fontName) font.face = *line.fontName;
        // A height in pixels wins over a size in points. The sign only says whether internal
        // leading is included, and the font takes a positive height: -32 becomes 32, even if the
        // line also names a point size.
        if (line.fontHeight) {
            font.height = std::abs(*line.fontHeight);
        } else if (line.fontSize) {
            font.height = std::abs(layout::FontHeightForPoints(*line.fontSize, line.fontPitch.value_or(0)));
        }
        font.bold = (line.fontStyle & fsBold) != 0;
        font.italic = (line.fontStyle & fsItalic) != 0;
        font.underline = (line.fontStyle & fsUnderline) != 0;
        labels[i]->SetFont(font);
        labels[i]->SetColors(line.fontColor ? ToColorRef(*line.fontColor) : kWhite,
                             line.shadowColor ? ToColorRef(*line.shadowColor) : kBlack);
        // The first line shows the product title, which is trimmed and has a default, and not its
        // raw text. The other lines keep what they show when the configuration has no text for
        // them.
        if (i == 0) {
            labels[i]->SetText(config_.productTitle);
        } else if (line.text) {
            labels[i]->SetText(*line.text);
        }
    }
}

void DisplayScreen::LoadLogo() {
    // Both are hidden first and one is shown again only after its file has loaded, so a missing or
    // unreadable picture leaves no empty frame on the screen.
    logoFrame_.SetVisible(false);
    stillLogo_.SetVisible(false);
    const std::string& file = config_.settings.logoFile;
    switch (layout::LogoKindOf(file)) {
    case layout::LogoKind::None:
        break;
    case layout::LogoKind::Still:
        if (stillLogo_.LoadFromFile(folders_.workDir + file)) {
            stillLogo_.SetTransparent(true);
            stillLogo_.SetVisible(true);
        }
        break;
    case layout::LogoKind::Animated:
        animatedLogo_.SetBackground(ToColorRef(config_.imageBorderColor));
        animatedLogo_.SetAutoSize(true);
        if (animatedLogo_.LoadFromFile(folders_.workDir + file)) logoFrame_.SetVisible(true);
        break;
    }
}

void DisplayScreen::LoadLicence() {
    const std::optional<std::string>& text = licenceText_;
    licence_.licence.SetLines(text ? setup::SplitTextLines(*text) : std::vector<std::string>{});
    // Only an absent licence is passed over; one that is present but empty still gets its page.
    flow_.skipLicence = !text;
}

// Computes every position afresh from the client area and the current sizes of the controls, so it
// can run as often as needed: from the constructor, on each resize and after new looks. Before the
// configuration arrives it works with the defaults in config_. At the end the wizard keeps its
// size but is put back in the centre.
void DisplayScreen::Relayout() {
    const int width = form_.ClientWidthPixels(), height = form_.ClientHeightPixels();
    screen_.SetBoundsPixels(0, 0, width, height);

    // The bottom line spans the screen: measure its text as an auto-sized label.
    textInfo4_.SetAutoSize(true);
    const int line4Height = textInfo4_.HeightPixels();
    textInfo4_.SetAutoSize(false);

    layout::SetupScreenInput in;
    in.screen = {width, height};
    in.dpi = ui::SystemDpi();
    in.textLineSizes = {layout::Size{textInfo1_.WidthPixels(), textInfo1_.HeightPixels()},
                        layout::Size{textInfo2_.WidthPixels(), textInfo2_.HeightPixels()},
                        layout::Size{textInfo3_.WidthPixels(), textInfo3_.HeightPixels()},
                        layout::Size{width, line4Height}};
    in.logoPos = config_.settings.logoPos;
    const layout::LogoKind kind = layout::LogoKindOf(config_.settings.logoFile);
    // A kind other than Animated takes the size of the still picture, also when there is no logo
    // at all.
    const SIZE picture = kind == layout::LogoKind::Animated ? animatedLogo_.PictureSize() : stillLogo_.PictureSize();
    in.logoFrame = layout::LogoFrameSize(kind, layout::Size{picture.cx, picture.cy}, in.dpi);
    const RECT now = logoFrame_.BoundsPixels();
    in.logoNow = {now.left, now.top};
    const layout::SetupScreenLayout out = layout::LayoutSetupScreen(in);

    ui::ShadowLabel* labels[4] = {&textInfo1_, &textInfo2_, &textInfo3_, &textInfo4_};
    for (int i = 0; i < 4; ++i) {
        const layout::Rect& r = out.textLines[static_cast<size_t>(i)];
        labels[i]->SetBoundsPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    const int logoWidth = out.logo.right - out.logo.left, logoHeight = out.logo.bottom - out.logo.top;
    // Frame and still picture share one rectangle, as LoadLogo shows at most one of them. The
    // animated picture is a child of the frame, so its corner is relative to it: in a frame 110
    // pixels wide, a picture of 100 starts at 5.
    logoFrame_.SetBoundsPixels(out.logo.left, out.logo.top, logoWidth, logoHeight);
    stillLogo_.SetBoundsPixels(out.logo.left, out.logo.top, logoWidth, logoHeight);
    // The animated picture sits in the middle of its bevelled frame.
    animatedLogo_.SetBoundsPixels((logoWidth - picture.cx) / 2, (logoHeight - picture.cy) / 2, picture.cx,
                                  picture.cy);
    CentreWizard(wizard_.WidthPixels(), wizard_.HeightPixels());
}

void DisplayScreen::ShowWizard() {
    wizard_.SetVisible(true);
    ui::Form::EnsureFocusIn(form_.Handle());
    form_.PaintNow();
}

// Takes real pixels, so callers scale their design sizes first. Each half is rounded down on its
// own: a form of 801 and a wizard of 441 give 400 - 220 = 180.
void DisplayScreen::CentreWizard(int width, int height) {
    const int formWidth = form_.ClientWidthPixels(), formHeight = form_.ClientHeightPixels();
    wizard_.SetBoundsPixels(formWidth / 2 - width / 2, formHeight / 2 - height / 2, width, height);
}

void DisplayScreen::ShowPage(int page) {
    // kNoPage means there is nowhere to go and the current page stays, so callers can pass on the
    // result of NextPage or PreviousPage unchecked.
    if (page != setup::kNoPage) notebook_.SetPageIndex(page);
}

void DisplayScreen::OnPageChanged() {
    const int page = notebook_.PageIndex();
    const int shown = setup::ShownPage(page, flow_);
    // Setting the index runs this handler again for the replacement page, and that inner run does
    // all the work below. Without the return, the outer run would then set up the bar for the page
    // that was passed over.
    if (shown != page) {
        notebook_.SetPageIndex(shown);  // runs this handler for the page shown
        return;
    }
    const setup::NavigationBar nav = setup::NavigationFor(page, flow_);
    bar_.SetVisible(nav.shown);
    back_.SetVisible(nav.back);
    decline_.SetVisible(nav.decline);
    accept_.SetVisible(nav.accept);
    next_.SetText(nav.nextCaption);
    next_.SetVisible(nav.next);
    if (page == setup::kShortcutPage) BuildShortcutPage();
    // Built at each visit, so that it shows the folder and the check boxes as they are now.
    if (page == setup::kReadyPage) BuildSummary();
    if (page == setup::kInstallPage) LayOutInstallPage();
    if (page == setup::kFinishedPage) LayOutFinishedPage();
    if (page == setup::kUninstallerPage) {
        CentreWizard(ui::Scale(345), ui::Scale(175));
        notebook_.SetBounds(5, 5, 335, 165);
    }
    ui::Form::EnsureFocusIn(form_.Handle());
    // The page is painted in full before anything else runs (the install
    // page's run starts when this returns) and before the loop answers
    // anyone who looks: its first frame is already the whole page.
    form_.PaintNow();
    // Messages handled here can run other handlers, even another page change. Nothing that relies
    // on the page found above may therefore follow this call.
    if (ui::Application::Exists()) ui::Application::Current().ProcessMessages();
}

void DisplayScreen::OnNext() {
    const int page = notebook_.PageIndex();
    if (page == setup::kDestinationPage) {
        if (!DestinationAccepted()) return;
        // Without the shortcut page its defaults still have to exist.
        if (!flow_.displayDesktopOptions) BuildShortcutPage();
    }
    if (page == setup::kReadyPage) {
        // No page is turned here. The install page appears when the session enters its Installing
        // phase, and a refusal of the choices leads back to the folder page instead.
        StartInstallation();
        return;
    }
    ShowPage(setup::NextPage(page, flow_));
}

void DisplayScreen::OnBack() { ShowPage(setup::PreviousPage(notebook_.PageIndex(), flow_)); }

bool DisplayScreen::DestinationAccepted() {
    // The check gives the reason for a refusal, and an empty text means the folder is accepted. A
    // question without a check function accepts every folder.
    const std::string refusal =
        choiceQuestion_.checkDestination ? choiceQuestion_.checkDestination(destination_.mainDir.Text()) : "";
    if (refusal.empty()) return true;
    ui::ShowMessage(refusal);
    destination_.mainDir.Focus();
    return false;
}

// Also called by OnNext when the shortcut page is never shown, because ChoicesOnThePages reads its
// rows in any case. systemIconsSet_ keeps the answer of UseSystemSmallIcons, so a failed attempt
// is repeated at the next call.
void DisplayScreen::BuildShortcutPage() {
    ui::CheckListView& list = shortcuts_.list;
    // Here, not at the start: Windows builds its icon list at the first
    // request (about 0.2 s under Wine), which the first page need not wait for.
    if (!systemIconsSet_) systemIconsSet_ = list.UseSystemSmallIcons(win32::GetWindowsDir().substr(0, 3));
    list.Clear();
    for (const setup::ShortcutRow& row : setup::ShortcutRows(config_.desktop)) {
        // Rows and entries need not have the same numbers, so each row carries the index of the
        // entry it stands for.
        const setup::DesktopEntry& entry = config_.desktop[row.entryIndex];
        const int icon = win32::SmallIconIndex(setup::IconSourcePath(entry, folders_.workDir));
        list.AddRow(row.caption, {setup::ShortcutPlaceText(row.place)}, icon, row.checked);
    }
    BuildSummary();
}

void DisplayScreen::BuildSummary() {
    ready_.summary.SetLines(setup::SummaryLines(destination_.mainDir.Text(), config_.desktop,
                                                shortcuts_.folderOnStartMenu.Checked(),
                                                shortcuts_.folderOnDesktop.Checked()));
}

void DisplayScreen::ApplyFinishChoices() {
    const setup::SetupSettings& settings = config_.settings;
    const bool launch = !settings.launchApplication.empty();
    finished_.reboot.SetVisible(settings.rebootOption);
    finished_.launch.SetVisible(launch);
    finished_.launchIt.SetVisible(launch);
    // The path as it is configured; the folder it may refer to is known only after the choice, so
    // LayOutFinishedPage expands it later.
    finished_.launchIt.SetText(settings.launchApplication);
    finished_.returnToWindows.SetVisible(true);
    // One of the group is checked: the program when there is one to launch,
    // else the return to Windows; a restart is never the default.
    finished_.reboot.SetChecked(false);
    finished_.launch.SetChecked(launch);
    finished_.returnToWindows.SetChecked(!launch);
}

session::InstallChoices DisplayScreen::ChoicesOnThePages() const {
    session::InstallChoices choices;
    choices.installFolder = destination_.mainDir.Text();
    const ui::CheckListView& list = shortcuts_.list;
    // One value per row, in list order, including rows that are not checked. The receiver can
    // match them only by position, so none may be left out.
    for (int row = 0; row < list.RowCount(); ++row) choices.shortcuts.rowsChecked.push_back(list.RowChecked(row));
    choices.shortcuts.folderOnDesktop = shortcuts_.folderOnDesktop.Checked();
    choices.shortcuts.folderOnStartMenu = shortcuts_.folderOnStartMenu.Checked();
    return choices;
}

void DisplayScreen::StartInstallation() {
    // Empty once the choices have been sent or a close has answered the question, and a late press
    // then does nothing.
    if (!choiceReply_) return;
    // The bar stays on screen while the installation is prepared: no second press meanwhile.
    bar_.SetEnabled(false);
    // The pages are read here, on the UI thread, and the worker gets a plain copy that it can use
    // without touching a control.
    std::exchange(choiceReply_, nullptr)(ChoicesOnThePages());
}

void DisplayScreen::BeginInstallPage() {
    cancelInstall_ = false;
    install_.cancel.SetEnabled(true);
    bar_.SetEnabled(true);  // hidden on the install page; enabled for the pages after it
    // The worker is still waiting in PhaseEntered while this runs, so the view is there before its
    // first progress call can come. The view gets references to the page's controls and the
    // address of the cancel flag, all of which belong to the screen.
    installView_ = std::make_unique<InstallPageView>(
        InstallPageControls{install_.dest,
                            install_.icons,
                            install_.registry,
                            install_.progress,
                            {&install_.mark1, &install_.mark2, &install_.mark3},
                            &cancelInstall_},
        calls_);
    notebook_.SetPageIndex(setup::kInstallPage);
}

void DisplayScreen::OnInstallCancel() {
    if (cancelInstall_) return;
    ui::ChoiceQuestion question;
    question.text = "Do you want to cancel the installation?\r\nEverything installed so far will be undone.";
    question.caption = TitleFor(mode_);
    question.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}};
    question.defaultId = question.closeId = IDNO;
    question.icon = ui::ChoiceIcon::Question;
    // The worker goes on installing while the box is open. Only the flag set below stops it, at
    // the moment it next asks CancelRequested.
    if (ui::AskChoice(question) != IDYES) return;
    cancelInstall_ = true;
    install_.cancel.SetEnabled(false);
}

void DisplayScreen::LayOutInstallPage() {
    // Centred across, its bottom a little above the screen's last text line.
    // Sized and placed in one step: a move on its own would first show the
    // pixels of the spot it moved from.
    const int width = ui::Scale(300), height = ui::Scale(165);
    // With the text line at 150 and no scaling, 150 - 165 - 15 gives -30. The wizard would start
    // above the screen, so it is centred instead.
    int top = textInfo4_.BoundsPixels().top - height - ui::Scale(15);
    if (top < 0) top = form_.ClientHeightPixels() / 2 - height / 2;
    wizard_.SetBoundsPixels(form_.ClientWidthPixels() / 2 - width / 2, top, width, height);
    // The notebook leaves a margin of 5 design pixels on each side: 5 + 290 + 5 makes the wizard's
    // 300. The finish and uninstaller pages keep the same margin, so both sizes have to change
    // together.
    notebook_.SetBounds(5, 5, 290, 155);
    for (ui::Image* mark : {&install_.mark1, &install_.mark2, &install_.mark3}) mark->SetVisible(false);
}

void DisplayScreen::LayOutFinishedPage() {
    finished_.title.SetText(config_.productTitle);
    const setup::FolderContext folders(destination_.mainDir.Text(), win32::GetWindowsDir());
    // Only for display: OnFinished sends back whether to launch, not this text.
    finished_.launchIt.SetText(setup::ExpandPathMacro(config_.settings.launchApplication, folders));
    CentreWizard(ui::Scale(440), ui::Scale(230));
    notebook_.SetBounds(5, 5, 430, 220);
    finished_.finished.Focus();
}

void DisplayScreen::ChooseFinish(const session::FinishQuestion& question,
                                 std::function<void(session::FinishAnswer)> reply) {
    installView_->Flush();
    install_.cancel.SetEnabled(false);
    if (form_.CloseRequested() || quitting_) {  // a close asked for during the run
        reply(session::FinishAnswer{false});
        return;
    }
    finishReply_ = std::move(reply);
    // OnPageChanged then lays out the page and moves the focus to its button.
    notebook_.SetPageIndex(setup::kFinishedPage);
}

void DisplayScreen::OnFinished() {
    if (!finishReply_) return;
    // A second press while this runs would run everything twice.
    finished_.finished.SetEnabled(false);
    session::FinishAnswer answer;
    // Both choices belong to one group of radio buttons, so at most one of the two is true. With
    // "Return to Windows" checked, both are false.
    answer.launch = finished_.launch.Checked();
    answer.restart = finished_.reboot.Checked();
    std::exchange(finishReply_, nullptr)(answer);
}

void DisplayScreen::ConfirmRemoval(const session::UninstallInfo& info, std::function<void(bool)> reply) {
    if (quitting_) {
        reply(false);
        return;
    }
    removalReply_ = std::move(reply);
    if (!info.statusText.empty()) uninstaller_.status.SetText(info.statusText);
    // The question stays open in this case too. Cancel closes the form, and OnCloseQuery then
    // answers it with false.
    if (info.title.empty()) {
        // Nothing to go by: only "&Cancel" is offered.
        textInfo1_.SetText("No Uninstall Information Found!!");
        uninstaller_.remove.SetVisible(false);
        uninstaller_.remove.SetHint("No Uninstall Info. Click here to Exit.");
    }
    notebook_.SetPageIndex(setup::kUninstallerPage);
    OnPageChanged();
    ShowWizard();
}

void DisplayScreen::OnRemove() {
    if (removalDone_) {  // the button now reads "Close"
        form_.Close();
        return;
    }
    if (!removalReply_) return;
    // A second press while this runs would run the removal twice.
    uninstaller_.remove.SetEnabled(false);
    // Once begun, the removal cannot be cancelled from the page. This button stays disabled, and
    // the other one takes over as "Close" at the end.
    uninstaller_.cancel.SetEnabled(false);
    std::exchange(removalReply_, nullptr)(true);
}

// Runs while the worker waits in PhaseEntered, so the view exists before the first status text or
// progress arrives.
void DisplayScreen::BeginUninstallPage() {
    uninstallView_ = std::make_unique<UninstallPageView>(
        UninstallPageControls{{&uninstaller_.start1, &uninstaller_.start2, &uninstaller_.start3, &uninstaller_.start4},
                              {&uninstaller_.mark1, &uninstaller_.mark2, &uninstaller_.mark3, &uninstaller_.mark4},
                              uninstaller_.status,
                              uninstaller_.progress},
        calls_);
}

void DisplayScreen::ShowRemoved(const std::string& summary) {
    uninstallView_->Finished();
    // Set before the worker can post SessionEnded, which would otherwise close the form and take
    // the summary away unread.
    removalDone_ = true;
    // Only the first line of the summary fits the label: "Removed.\r\nTwo files remain." shows
    // "Removed.". Without a line break the whole text is used.
    textInfo2_.SetText(summary.substr(0, summary.find('\r')));
    uninstaller_.remove.SetText("Close");
    uninstaller_.remove.SetEnabled(true);
    // Comes after the button is enabled, since a disabled window cannot take the keyboard focus.
    uninstaller_.remove.Focus();
}

}  // namespace pellmark::setupexe
