#include "setup/display_screen.h"

#include <objbase.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/layout/dpi.h"
#include "engine/layout/setup_screen.h"
#include "engine/setup/desktop_entries.h"
#include "engine/setup/destination_check.h"
#include "engine/setup/file_list.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/product_title.h"
#include "engine/install/action_texts.h"
#include "engine/install/finish_actions.h"
#include "engine/install/install_plan.h"
#include "engine/install/rollback.h"
#include "engine/setup/run_switches.h"
#include "engine/install/logging_observers.h"
#include "setup/check_mark.h"
#include "setup/expansion_box.h"
#include "setup/follow_up.h"
#include "setup/install_request.h"
#include "win32/install/win32_uninstall_machine.h"
#include "win32/install/text_file.h"
#include "win32/install/win32_install_machine.h"
#include "win32/os/file_utils.h"
#include "win32/os/restart.h"
#include "win32/os/routines.h"
#include "win32/os/system_error.h"
#include "win32/setup/machine_folders.h"
#include "win32/setup/profile_ini.h"
#include "win32/setup/registry.h"
#include "win32/ui/application.h"
#include "win32/ui/choice_box.h"
#include "win32/ui/dialogs.h"

namespace pellmark::setupexe {
namespace {

constexpr char kFormClass[] = "TDisplayScreen";
constexpr unsigned kStartDelayMs = 1000;
constexpr int kWizardWidth = 441, kWizardHeight = 273;
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

const char* const kDesignCaptions[4] = {"Initializing Wizard For PLM2000  .....",
                                        "De-Compressing .... Please Standby.", "",
                                        "Pellmark 2000 - a setup program of its own"};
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

COLORREF ToColorRef(setup::TColor color) {
    if (setup::IsSystemColor(color)) return GetSysColor(setup::SystemColorIndex(color));
    return static_cast<COLORREF>(color) & 0xFFFFFF;
}

}  // namespace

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

DestinationPage::DestinationPage(ui::Page& page)
    : side(page, 8, 8, 100, 208),
      label6(page, "To change directory click on button on right hand side of  Destination  Directory.", 120, 16,
             300, 40, ui::TextAlign::Centre),
      group(page, " Destination  Directory ", 120, 90, 300, 16),
      mainDir(page, "C:\\Program Files\\", 120, 110, 300, 21) {
    StyleSidePanel(side);
    label6.SetFont(ui::FontSpec{"MS Shell Dlg", 11, true});
}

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
        mark->SetBitmap(MakeCheckMarkBitmap(ui::Scale(16)));
        mark->SetVisible(false);
    }
}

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
    form_.AddCancelButton(cancel_);
    form_.AddCancelButton(uninstaller_.cancel);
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
    form_.onQueryEndSession = [this] { return !expanding_ && !busy_; };
    startTimer_.onTimer = [this] { OnStartTimer(); };
    Relayout();
}

DisplayScreen::~DisplayScreen() {
    // The form goes only once the work has ended; a worker still there is joined first.
    if (worker_.joinable()) worker_.join();
}

void DisplayScreen::RunOnWorker(std::function<AfterWork()> work) {
    busy_ = true;
    worker_ = std::thread([this, work = std::move(work)] {
        // Shell links are saved through COM, which each thread initialises for itself.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        AfterWork after;
        std::exception_ptr error;
        try {
            after = work();
        } catch (...) {
            error = std::current_exception();
        }
        if (SUCCEEDED(com)) CoUninitialize();
        calls_.Post([this, after = std::move(after), error] {
            worker_.join();
            busy_ = false;
            if (error) std::rethrow_exception(error);
            if (after) after();
        });
    });
}

void DisplayScreen::OnShow() {
    form_.onShow = nullptr;  // runs once
    if (mode_ == RunMode::Setup) {
        startTimer_.Start(kStartDelayMs);
        return;
    }
    PrepareUninstall();
}

bool DisplayScreen::OnCloseQuery() {
    // The expansion and the installation run inside a handler below this
    // one: the close waits until they have stopped (they honour it then).
    if (expanding_ || busy_) return false;
    notebook_.onPageChanged = nullptr;
    for (ui::Button* button :
         {&next_, &back_, &cancel_, &decline_, &accept_, &finished_.finished, &uninstaller_.remove, &install_.cancel})
        button->onClick = nullptr;
    return true;
}

void DisplayScreen::OnStartTimer() {
    BootstrapRequest request;
    request.SourceDir = folders_.sourceDir;
    request.WorkDir = folders_.workDir;
    request.SegTempDir = folders_.segTempDir;
    request.ProgramPath = folders_.programPath;
    // Runs on the expansion's worker; the configuration is shown on the form.
    request.AfterExpansion = [this](const BootstrapResult& expanded) {
        calls_.Call([&] {
            ReadSetupConfig(folders_.workDir);
            setupexe::RefuseNothingToInstall(config_, installFileLines_, folders_.workDir, expanded.Written);
        });
    };
    expanding_ = true;
    bool failed = true;
    {
        ExpansionBox box(form_.Handle(), std::move(request));
        failed = box.Run();
        if (failed) exitCode_ = box.Cancelled() ? setup::kExitCancelled : setup::kExitFailed;
        for (const std::string& text : install::ExpansionTexts(box.Result())) log_.Write(text);
        payloadBytes_ = box.Result().Bytes > 0 ? static_cast<uint64_t>(box.Result().Bytes) : 0;
    }
    expanding_ = false;
    if (failed || form_.CloseRequested()) {
        form_.Close();
        return;
    }
    Relayout();
    InvalidateRect(form_.Handle(), nullptr, TRUE);
    animatedLogo_.Start();
    LoadLicence();
    flow_.firstPage = setup::FirstPage(config_.settings.restartOption);
    flow_.displayDesktopOptions = config_.settings.displayDesktopOptions;
    // The first page is chosen (the licence passed over when there is none)
    // and laid out while the wizard is hidden: no other page is ever seen first.
    notebook_.SetPageIndex(flow_.firstPage);
    OnPageChanged();
    ShowWizard();
}

void DisplayScreen::ReadSetupConfig(const std::string& folder) {
    const win32::ProfileIni ini(folder + medium::kInstallConfig);
    config_ = setup::ReadSetupConfig(ini, mode_ == RunMode::Uninstall);
    installFileLines_ = setup::SplitTextLines(win32::ReadWholeFile(folder + medium::kFileList).value_or(""));

    auto& props = screen_.Props();
    props.ColorStart = ToColorRef(config_.fromColor);
    props.ColorEnd = ToColorRef(config_.toColor);
    if (const auto effect = layout::DisplayStyleEffect(config_.settings.displayStyle))
        props.BackGroundEffect = *effect;
    screen_.SetPicture(config_.settings.backgroundBitmap.empty()
                           ? nullptr
                           : win32::LoadPictureFile(folder + config_.settings.backgroundBitmap).Get());
    logoFrame_.SetColor(ToColorRef(config_.imageBorderColor));

    destination_.mainDir.SetText(ProposedFolder(config_));
    shortcuts_.createFolder.SetText(config_.settings.desktopFolderName);
    ApplyFinishChoices();
    ApplyTextLines();
    LoadLogo();
    Relayout();
    screen_.Changed();
}

void DisplayScreen::ApplyTextLines() {
    ui::ShadowLabel* labels[4] = {&textInfo1_, &textInfo2_, &textInfo3_, &textInfo4_};
    for (int i = 0; i < 4; ++i) {
        const setup::TextLineConfig& line = config_.textLines[static_cast<size_t>(i)];
        ui::FontSpec font = TimesFont(kDesignHeights[i]);
        if (line.fontName) font.face = *line.fontName;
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
        if (i == 0) {
            labels[i]->SetText(config_.productTitle);
        } else if (line.text) {
            labels[i]->SetText(*line.text);
        }
    }
}

void DisplayScreen::LoadLogo() {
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
    const std::optional<std::string> text = win32::ReadWholeFile(folders_.workDir + "license.txt");
    licence_.licence.SetLines(text ? setup::SplitTextLines(*text) : std::vector<std::string>{});
    flow_.skipLicence = !text;
}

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

void DisplayScreen::CentreWizard(int width, int height) {
    const int formWidth = form_.ClientWidthPixels(), formHeight = form_.ClientHeightPixels();
    wizard_.SetBoundsPixels(formWidth / 2 - width / 2, formHeight / 2 - height / 2, width, height);
}

void DisplayScreen::ShowPage(int page) {
    if (page != setup::kNoPage) notebook_.SetPageIndex(page);
}

void DisplayScreen::OnPageChanged() {
    const int page = notebook_.PageIndex();
    const int shown = setup::ShownPage(page, flow_);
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
        StartInstallation();
        return;
    }
    ShowPage(setup::NextPage(page, flow_));
}

void DisplayScreen::OnBack() { ShowPage(setup::PreviousPage(notebook_.PageIndex(), flow_)); }

bool DisplayScreen::DestinationAccepted() {
    const std::string refusal = DestinationRefusalText(destination_.mainDir.Text());
    if (refusal.empty()) return true;
    ui::ShowMessage(refusal);
    destination_.mainDir.Focus();
    return false;
}

void DisplayScreen::BuildShortcutPage() {
    ui::CheckListView& list = shortcuts_.list;
    // Here, not at the start: Windows builds its icon list at the first
    // request (about 0.2 s under Wine), which the first page need not wait for.
    if (!systemIconsSet_) systemIconsSet_ = list.UseSystemSmallIcons(win32::GetWindowsDir().substr(0, 3));
    list.Clear();
    for (const setup::ShortcutRow& row : setup::ShortcutRows(config_.desktop)) {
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
    finished_.launchIt.SetText(settings.launchApplication);
    finished_.returnToWindows.SetVisible(true);
    // One of the group is checked: the program when there is one to launch,
    // else the return to Windows; a restart is never the default.
    finished_.reboot.SetChecked(false);
    finished_.launch.SetChecked(launch);
    finished_.returnToWindows.SetChecked(!launch);
}

install::InstallRequest DisplayScreen::BuildInstallRequest() const {
    const ui::CheckListView& list = shortcuts_.list;
    ShortcutSelection selection;
    selection.rowChecked = [&list](size_t row) {
        return row < static_cast<size_t>(list.RowCount()) && list.RowChecked(static_cast<int>(row));
    };
    selection.folderOnDesktop = shortcuts_.folderOnDesktop.Checked();
    selection.folderOnStartMenu = shortcuts_.folderOnStartMenu.Checked();
    return setupexe::BuildInstallRequest(config_, installFileLines_, destination_.mainDir.Text(), folders_.workDir,
                                         folders_.ownsWorkDir, selection);
}

void DisplayScreen::StartInstallation() {
    install::InstallRequest request = BuildInstallRequest();
    request.payloadBytes = payloadBytes_;
    // The bar stays on screen while the installation is prepared: no second press meanwhile.
    bar_.SetEnabled(false);
    RunOnWorker([this, request] { return Install(request); });
}

DisplayScreen::AfterWork DisplayScreen::Install(const install::InstallRequest& request) {
    install::InstallStart start;
    {
        win32::Win32InstallMachine machine;
        start = install::PrepareInstallation(request, machine);
    }
    if (start.problem != install::InstallStart::Problem::None) {
        // Nothing was changed yet: back to the folder choice.
        log_.Write("Installation not started: " + start.message);
        return [this, message = start.message] {
            bar_.SetEnabled(true);
            ui::ShowMessage(message);
            ShowPage(setup::kDestinationPage);
            destination_.mainDir.Focus();
        };
    }
    calls_.Call([this] { BeginInstallPage(); });
    auto result = std::make_shared<install::InstallResult>();
    {
        win32::Win32InstallMachine machine;
        install::LoggingInstallObserver logging(*installView_, log_);
        *result = install::RunInstallation(request, start, machine, logging);
    }
    install::LogInstallResult(log_, *result);
    return [this, result] { InstallationEnded(*result); };
}

void DisplayScreen::BeginInstallPage() {
    cancelInstall_ = false;
    install_.cancel.SetEnabled(true);
    bar_.SetEnabled(true);  // hidden on the install page; enabled for the pages after it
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

void DisplayScreen::InstallationEnded(const install::InstallResult& result) {
    installView_->Flush();
    install_.cancel.SetEnabled(false);
    if (result.cancelled) {
        UndoInstallation(result.journal, "The installation was cancelled.", setup::kExitCancelled);
        return;
    }
    if (result.fatalError) {
        UndoInstallation(result.journal, *result.fatalError, setup::kExitFailed);
        return;
    }
    installComplete_ = true;
    exitCode_ = result.restartNeeded ? setup::kExitRestartNeeded : setup::kExitDone;

    const std::string failed = install::FailedFilesMessage(result.failedFiles);
    std::string report = failed;
    if (const std::string skipped = install::SkippedEntriesMessage(result.skipped); !skipped.empty())
        report += (report.empty() ? "" : "\r\n\r\n") + skipped;
    if (!failed.empty()) {
        // Some files are missing: the person decides whether the rest stays.
        constexpr int kUndo = 100;
        ui::ChoiceQuestion question;
        question.text = report;
        question.caption = TitleFor(mode_);
        question.buttons = {{IDOK, "&Keep the installation"}, {kUndo, "&Undo the installation"}};
        question.defaultId = question.closeId = IDOK;
        if (ui::AskChoice(question) == kUndo) {
            UndoInstallation(result.journal, "The installation was undone at your request.", setup::kExitFailed);
            return;
        }
        exitCode_ = setup::kExitFailed;  // kept, but not every file is there
    } else if (!report.empty()) {
        ui::ShowMessage(report);
    }
    notebook_.SetPageIndex(setup::kFinishedPage);
    if (form_.CloseRequested()) form_.Close();  // a close asked for during the run
}

void DisplayScreen::OnInstallCancel() {
    if (cancelInstall_) return;
    ui::ChoiceQuestion question;
    question.text = "Do you want to cancel the installation?\r\nEverything installed so far will be undone.";
    question.caption = TitleFor(mode_);
    question.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}};
    question.defaultId = question.closeId = IDNO;
    question.icon = ui::ChoiceIcon::Question;
    if (ui::AskChoice(question) != IDYES) return;
    cancelInstall_ = true;
    install_.cancel.SetEnabled(false);
}

void DisplayScreen::UndoInstallation(const install::Journal& journal, const std::string& why, int exitCode) {
    RunOnWorker([this, journal, why, exitCode]() -> AfterWork {
        log_.Write("Undoing the installation: " + why);
        install::RollbackResult undone;
        {
            win32::Win32InstallMachine machine;
            install::LoggingInstallObserver logging(*installView_, log_);
            undone = install::RollBackInstallation(journal, machine, logging);
        }
        for (const install::FailedItem& item : undone.notUndone)
            log_.Write("Could not undo " + item.path + (item.why.empty() ? "" : ": " + item.why));
        std::string message = why + "\r\n\r\n";
        if (undone.Complete()) {
            message += "Setup has undone everything it changed.";
        } else {
            message += "Setup could not undo everything it changed:";
            for (const install::FailedItem& item : undone.notUndone)
                message += "\r\n" + item.path + (item.why.empty() ? "" : " (" + item.why + ")");
        }
        return [this, message, exitCode] {
            installView_->Flush();
            ui::ShowMessage(message);
            exitCode_ = exitCode;
            form_.Close();
        };
    });
}

void DisplayScreen::LayOutInstallPage() {
    // Centred across, its bottom a little above the screen's last text line.
    // Sized and placed in one step: a move on its own would first show the
    // pixels of the spot it moved from.
    const int width = ui::Scale(300), height = ui::Scale(165);
    int top = textInfo4_.BoundsPixels().top - height - ui::Scale(15);
    if (top < 0) top = form_.ClientHeightPixels() / 2 - height / 2;
    wizard_.SetBoundsPixels(form_.ClientWidthPixels() / 2 - width / 2, top, width, height);
    notebook_.SetBounds(5, 5, 290, 155);
    for (ui::Image* mark : {&install_.mark1, &install_.mark2, &install_.mark3}) mark->SetVisible(false);
}

void DisplayScreen::LayOutFinishedPage() {
    finished_.title.SetText(config_.productTitle);
    const setup::FolderContext folders(destination_.mainDir.Text(), win32::GetWindowsDir());
    finished_.launchIt.SetText(setup::ExpandPathMacro(config_.settings.launchApplication, folders));
    CentreWizard(ui::Scale(440), ui::Scale(230));
    notebook_.SetBounds(5, 5, 430, 220);
    finished_.finished.Focus();
}

void DisplayScreen::OnFinished() {
    // A second press while this runs would run everything twice.
    finished_.finished.SetEnabled(false);
    RunOnWorker([this]() -> AfterWork {
        if (installComplete_) RunFollowUpPrograms();
        calls_.Call([this] { finished_.completed.SetText("Removing Up Tempoary Files"); });
        RemoveWorkFolder(folders_);
        // From here Windows may end the session: a restart asks this program too.
        return [this] {
            if (installComplete_ && finished_.launch.Checked()) {
                // The full path: a bare file name would let the shell pick another file.
                const std::string program = finished_.launchIt.Text();
                log_.Write(install::LaunchText(program));
                win32::ExecuteFile(program, "", FolderOf(program), SW_SHOWNORMAL, form_.Handle());
            } else if (installComplete_ && finished_.reboot.Checked()) {
                log_.Write(install::RestartText());
                if (!win32::RebootWindows(EWX_REBOOT)) log_.Write(install::RestartFailedText(win32::LastErrorText()));
                else if (exitCode_ == setup::kExitRestartNeeded) exitCode_ = setup::kExitDone;
            }
            finished_.completed.SetText("Install Completed");
            form_.Close();
        };
    });
}

void DisplayScreen::RunFollowUpPrograms() {
    const std::vector<install::FollowUpProgram> programs =
        install::FollowUpPrograms(config_.launchEntries, folders_.workDir);
    if (programs.empty()) return;
    calls_.Call([this] { finished_.completed.SetText("Launching External Applications"); });
    // The window keeps repainting while each program runs; its buttons are
    // disabled or deferred meanwhile.
    setupexe::RunFollowUpPrograms(programs, log_, [](HANDLE process) { WaitForSingleObject(process, INFINITE); });
}

void DisplayScreen::PrepareUninstall() {
    textInfo2_.SetText("Uninstall Software!");
    const std::optional<std::string> logText = win32::ReadWholeFile(folders_.workDir + medium::kUninstallLog);
    const bool found = logText.has_value();
    if (found) uninstallTitle_ = install::UninstallLog::Parse(*logText).Title().value_or("");
    if (!found && !folders_.registeredTitle.empty()) {
        // Started from Windows' list, but the log is gone: the page says so
        // before "&Start", which then removes nothing.
        uninstallTitle_ = folders_.registeredTitle;
        uninstaller_.status.SetText(install::UninstallSummary(install::UninstallResult{}));
    }
    if (uninstallTitle_.empty()) {
        // Nothing to go by: only "&Cancel" is offered.
        textInfo1_.SetText("No Uninstall Information Found!!");
        uninstaller_.remove.SetVisible(false);
        uninstaller_.remove.SetHint("No Uninstall Info. Click here to Exit.");
    } else {
        try {
            ReadSetupConfig(folders_.workDir);
        } catch (const std::exception& error) {
            // An install.cfg beside the log that cannot be used: say so and end.
            ui::ShowMessage(error.what());
            form_.Close();
            return;
        }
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
    // A second press while this runs would run the removal twice.
    uninstaller_.remove.SetEnabled(false);
    uninstaller_.cancel.SetEnabled(false);
    const install::UninstallRequest request =
        BuildUninstallRequest(folders_.workDir, uninstallTitle_, config_, installFileLines_);
    uninstallView_ = std::make_unique<UninstallPageView>(
        UninstallPageControls{{&uninstaller_.start1, &uninstaller_.start2, &uninstaller_.start3, &uninstaller_.start4},
                              {&uninstaller_.mark1, &uninstaller_.mark2, &uninstaller_.mark3, &uninstaller_.mark4},
                              uninstaller_.status,
                              uninstaller_.progress},
        calls_);
    RunOnWorker([this, request]() -> AfterWork {
        auto result = std::make_shared<install::UninstallResult>();
        {
            win32::Win32UninstallMachine machine;
            install::LoggingUninstallObserver logging(*uninstallView_, log_);
            *result = install::RunUninstall(request, machine, logging);
        }
        install::LogUninstallResult(log_, *result);
        return [this, result] {
            uninstallView_->Finished();
            removalDone_ = true;
            const std::string summary = install::UninstallSummary(*result);
            textInfo2_.SetText(summary.substr(0, summary.find('\r')));
            uninstaller_.remove.SetText("Close");
            uninstaller_.remove.SetEnabled(true);
            uninstaller_.remove.Focus();
            // The heading says it in one line; the box lists what stayed or was kept.
            if (!result->Complete() || !result->kept.empty()) ui::ShowMessage(summary);
            if (form_.CloseRequested()) form_.Close();
        };
    });
}

}  // namespace pellmark::setupexe
