// The wizard's page flow under every combination of the welcome page
// ("ReStart Option"), the licence (license.txt in the payload or not) and the
// shortcut page ("Display Desktop Options"): the first page shown, the pages
// Next and Accept lead through to the summary, the pages Back leads through
// from there, the navigation bar on each, and Cancel at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/win/e2e_setup/setup_medium.h"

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

// The wizard becomes visible on its design page just before the run switches
// to its first page, handling no message in between: a message sent once any
// page is visible is answered only when the first page is in place.
std::string FirstPageShown(SetupRun& run) {
    WaitForTarget(run.Target(), "the wizard's first page", SetupRun::kPageTimeout,
                  [&] { return !VisiblePage(run.Form()).empty(); });
    SendToWindow(run.Form(), WM_NULL, 0, 0);
    return VisiblePage(run.Form());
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
    void SetUp() override { before_ = WorkFolders(); }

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

}  // namespace
}  // namespace pellmark::e2e
