// The wizard's page flow under every combination of the welcome page
// ("ReStart Option"), the licence (license.txt in the payload or not) and the
// shortcut page ("Display Desktop Options"): the first page shown, the pages
// Next and Accept lead through to the summary, the pages Back leads through
// from there, the navigation bar on each, and Cancel at the end. And the
// first frame of every page, as a driver sees it the moment the page shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/win/e2e_setup/setup_medium.h"
#include "tests/win/support/ended_runs.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kBack = "<< &Back";
constexpr const char* kNext = "&Next >>";
constexpr const char* kInstall = "&Install";
constexpr const char* kAccept = "&Accept";
constexpr const char* kDecline = "&Decline";
constexpr const char* kCancel = "&Cancel";

struct FlowCase {
    bool welcome, licence, shortcutPage;
    std::vector<std::string> forward;  // pages shown from the start to the summary
    std::vector<std::string> back;     // pages shown by each Back from the summary on
    bool backOnFirstPage;              // the first page shown has Back
};

std::string CaseName(const FlowCase& c) {
    return std::string(c.welcome ? "Welcome" : "NoWelcome") + (c.licence ? "_Licence" : "_NoLicence") +
           (c.shortcutPage ? "_ShortcutPage" : "_NoShortcutPage");
}

void PrintTo(const FlowCase& c, std::ostream* out) { *out << CaseName(c); }

const FlowCase kCases[] = {
    {true, true, true, {"page1", "Page2", "Page3", "Page4", "ReadyToInstall"}, {"Page4", "Page3", "Page2", "page1"}, false},
    {true, true, false, {"page1", "Page2", "Page3", "ReadyToInstall"}, {"Page3", "Page2", "page1"}, false},
    // Without a licence Back passes over it as Next does.
    {true, false, true, {"page1", "Page3", "Page4", "ReadyToInstall"}, {"Page4", "Page3", "page1"}, false},
    {true, false, false, {"page1", "Page3", "ReadyToInstall"}, {"Page3", "page1"}, false},
    {false, true, true, {"Page2", "Page3", "Page4", "ReadyToInstall"}, {"Page4", "Page3", "Page2"}, false},
    {false, true, false, {"Page2", "Page3", "ReadyToInstall"}, {"Page3", "Page2"}, false},
    // The licence page is the first page and passes on: the destination page
    // is shown first, without Back.
    {false, false, true, {"Page3", "Page4", "ReadyToInstall"}, {"Page4", "Page3"}, false},
    {false, false, false, {"Page3", "ReadyToInstall"}, {"Page3"}, false},
};

// The first page the driver sees as it polls for pages.
std::string FirstPageShown(SetupRun& run) {
    return CatchNextPage(run.Target(), run.Form(), "", SetupRun::kPageTimeout).name;
}

// Clicks the button and returns once the target has handled the click. The
// page change runs inside the click handler, so the page shown afterwards is
// the click's result (also when it is the page shown before). Only for clicks
// that open no message box: a sent click waits for its box to close.
void ClickAndSettle(HWND form, const char* caption) {
    HWND button = FindVisibleChild(form, "Button", caption);
    if (!button || !IsWindowEnabled(button))
        throw DriverError(std::string("no visible, enabled button \"") + caption + "\" on page \"" +
                          VisiblePage(form) + "\"");
    SendToWindow(button, BM_CLICK, 0, 0);
}

bool ButtonShown(HWND form, const char* caption) { return FindVisibleChild(form, "Button", caption) != nullptr; }

// Accept and Decline instead of Next on the licence page, Next captioned
// "&Install" on the summary, Cancel everywhere.
void ExpectNavigationBar(HWND form, const std::string& page, bool back) {
    SCOPED_TRACE("navigation bar on " + page);
    const bool licence = page == "Page2", summary = page == "ReadyToInstall";
    EXPECT_TRUE(ButtonShown(form, kCancel));
    EXPECT_EQ(ButtonShown(form, kBack), back);
    EXPECT_EQ(ButtonShown(form, kAccept), licence);
    EXPECT_EQ(ButtonShown(form, kDecline), licence);
    EXPECT_EQ(ButtonShown(form, kNext), !licence && !summary);
    EXPECT_EQ(ButtonShown(form, kInstall), summary);
}

class SetupPageFlow : public testing::TestWithParam<FlowCase> {
protected:
    // Two media serve every case, one with license.txt in the payload and
    // one without; each case writes its own install.cfg.
    static void SetUpTestSuite() {
        MediumOptions withoutLicence;
        withoutLicence.licence = false;
        withLicence_ = std::make_unique<SetupMedium>();
        withoutLicence_ = std::make_unique<SetupMedium>(withoutLicence);
    }
    static void TearDownTestSuite() {
        withLicence_.reset();
        withoutLicence_.reset();
    }
    void SetUp() override {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        before_ = test::WithoutEndedRuns(std::string(windows) + "\\Temp", WorkFolders());
    }

    static SetupMedium& MediumFor(const FlowCase& c) {
        SetupMedium& medium = c.licence ? *withLicence_ : *withoutLicence_;
        MediumOptions options;
        options.welcome = c.welcome;
        options.licence = c.licence;
        options.shortcutPage = c.shortcutPage;
        medium.RewriteInstallCfg(options);
        return medium;
    }

    std::vector<std::string> before_;

private:
    static inline std::unique_ptr<SetupMedium> withLicence_;
    static inline std::unique_ptr<SetupMedium> withoutLicence_;
};

TEST_P(SetupPageFlow, ForwardToTheSummaryBackAndCancel) {
    const FlowCase& c = GetParam();
    SetupRun run(MediumFor(c));
    HWND form = run.Form();
    const auto expectBar = [&](const std::string& page) {
        ExpectNavigationBar(form, page, page != c.forward.front() || c.backOnFirstPage);
    };

    std::vector<std::string> forward{FirstPageShown(run)};
    expectBar(forward.back());
    while (forward.back() != "ReadyToInstall" && forward.size() <= c.forward.size()) {
        ClickAndSettle(form, forward.back() == "Page2" ? kAccept : kNext);
        forward.push_back(VisiblePage(form));
        expectBar(forward.back());
    }
    ASSERT_EQ(forward, c.forward);

    std::vector<std::string> back;
    while (back.size() < c.back.size()) {
        ClickAndSettle(form, kBack);
        back.push_back(VisiblePage(form));
        expectBar(back.back());
    }
    EXPECT_EQ(back, c.back);

    PressButton(run.Target(), form, kCancel);
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
    EXPECT_EQ(WorkFolders(), before_);
}

INSTANTIATE_TEST_SUITE_P(EveryCombination, SetupPageFlow, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FlowCase>& info) { return CaseName(info.param); });

// The page's labels, buttons and bars painted in its first frame as once the
// screen has settled; else both frames are kept.
void ExpectPainted(const PageSight& sight, const std::string& artefact) {
    const Screenshot settled = Screenshot::OfSettledScreen();
    const std::vector<std::string> wrong = UnpaintedControls(sight, settled);
    EXPECT_THAT(wrong, testing::IsEmpty()) << "page \"" << sight.name << "\" in its first frame";
    if (wrong.empty()) return;
    sight.shot.SaveArtefact(artefact);
    settled.SaveArtefact(artefact + "-settled");
}

// The wizard shows no page before its first one is chosen, laid out and
// painted: a driver that polls for the first visible page sees that page, in
// full, at every start.
TEST(SetupFirstFrames, TheFirstPageSeenIsTheFirstPagePainted) {
    const struct {
        bool welcome, licence;
        const char* first;
        int starts;
    } cases[] = {
        {false, false, "Page3", 4},  // the licence page passes on to the destination page
        {false, true, "Page2", 2},
        {true, false, "page1", 2},
    };
    for (const auto& c : cases) {
        MediumOptions options;
        options.welcome = c.welcome;
        options.licence = c.licence;
        SetupMedium medium(options);
        for (int start = 1; start <= c.starts; ++start) {
            SCOPED_TRACE(std::string(c.first) + " first, start " + std::to_string(start));
            SetupRun run(medium);
            const PageSight first = CatchNextPage(run.Target(), run.Form(), "", SetupRun::kPageTimeout);
            EXPECT_EQ(first.name, c.first);
            ExpectPainted(first, std::string("setup-first-frame-of-the-start-") + c.first);
            PressButton(run.Target(), run.Form(), kCancel);
            EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
        }
    }
}

// Next, Accept and Back show each page painted in full in the frame the
// driver first sees it in.
TEST(SetupFirstFrames, EveryWizardPageIsPaintedWhenItShows) {
    SetupMedium medium;
    SetupRun run(medium);
    HWND form = run.Form();
    PageSight sight = CatchNextPage(run.Target(), form, "", SetupRun::kPageTimeout);
    const std::vector<std::pair<std::string, const char*>> steps = {
        {"page1", kNext}, {"Page2", kAccept}, {"Page3", kNext}, {"Page4", kNext}, {"ReadyToInstall", kBack}};
    for (const auto& [page, button] : steps) {
        ASSERT_EQ(sight.name, page);
        sight.shot.SaveArtefact("setup-first-frame-" + page);
        ExpectPainted(sight, "setup-first-frame-" + page + "-wrong");
        PressButton(run.Target(), form, button);
        sight = CatchNextPage(run.Target(), form, page);
    }
    EXPECT_EQ(sight.name, "Page4");
    ExpectPainted(sight, "setup-first-frame-Page4-back-wrong");
    PressButton(run.Target(), form, kCancel);
    EXPECT_EQ(run.Target().WaitForExit(), kCancelledExit);
}

}  // namespace
}  // namespace pellmark::e2e
