#include <gtest/gtest.h>

#include <vector>

#include "engine/setup/page_flow.h"

namespace pellmark::setup {
namespace {

// The pages a person sees walking forward from the first page to the
// install page, and back again, as the wizard enters them.
std::vector<int> WalkForward(const PageFlow& flow) {
    std::vector<int> shown;
    for (int page = ShownPage(flow.firstPage, flow); page != kNoPage && page <= kInstallPage;
         page = NextPage(page, flow) == kNoPage ? kNoPage : ShownPage(NextPage(page, flow), flow))
        shown.push_back(page);
    return shown;
}

// Back from the summary until Back is hidden, or until it leads to the page
// already shown (the licence page passing straight on).
std::vector<int> WalkBack(const PageFlow& flow) {
    std::vector<int> shown{kReadyPage};
    for (int page = kReadyPage;;) {
        const int previous = PreviousPage(page, flow);
        if (previous == kNoPage) break;
        const int next = ShownPage(previous, flow);
        shown.push_back(next);
        if (next == page) break;
        page = next;
    }
    return shown;
}

TEST(PageFlow, EveryCombinationOfWelcomeLicenceAndShortcutPage) {
    const struct {
        bool restart, licence, shortcuts;
        std::vector<int> forward, back;
    } cases[] = {
        {true, true, true, {0, 1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
        {true, true, false, {0, 1, 2, 4, 5}, {4, 2, 1, 0}},
        // Without a licence Back passes over it as Next does.
        {true, false, true, {0, 2, 3, 4, 5}, {4, 3, 2, 0}},
        {true, false, false, {0, 2, 4, 5}, {4, 2, 0}},
        {false, true, true, {1, 2, 3, 4, 5}, {4, 3, 2, 1}},
        {false, true, false, {1, 2, 4, 5}, {4, 2, 1}},
        // The destination page comes first: Back stops there.
        {false, false, true, {2, 3, 4, 5}, {4, 3, 2}},
        {false, false, false, {2, 4, 5}, {4, 2}},
    };
    for (const auto& c : cases) {
        const PageFlow flow{FirstPage(c.restart), !c.licence, c.shortcuts};
        SCOPED_TRACE(testing::Message() << "restart " << c.restart << " licence " << c.licence << " shortcuts "
                                        << c.shortcuts);
        EXPECT_EQ(WalkForward(flow), c.forward);
        EXPECT_EQ(WalkBack(flow), c.back);
    }
}

TEST(PageFlow, NavigationBarPerPage) {
    const PageFlow welcomeFirst{kWelcomePage, false, true};
    const PageFlow licenceFirst{kLicencePage, false, true};
    const PageFlow noLicenceFirst{kLicencePage, true, true};  // the destination page is shown first
    const struct {
        int page;
        const PageFlow* flow;
        bool shown, back, next, accept, decline;
        const char* caption;
    } cases[] = {
        {kWelcomePage, &welcomeFirst, true, false, true, false, false, kNextCaption},
        {kLicencePage, &welcomeFirst, true, true, false, true, true, kNextCaption},
        {kLicencePage, &licenceFirst, true, false, false, true, true, kNextCaption},
        {kDestinationPage, &licenceFirst, true, true, true, false, false, kNextCaption},
        {kDestinationPage, &noLicenceFirst, true, false, true, false, false, kNextCaption},
        {kShortcutPage, &licenceFirst, true, true, true, false, false, kNextCaption},
        {kReadyPage, &licenceFirst, true, true, true, false, false, kInstallCaption},
        {kInstallPage, &licenceFirst, false, false, false, false, false, kNextCaption},
        {kFinishedPage, &licenceFirst, false, false, false, false, false, kNextCaption},
        {kUninstallerPage, &licenceFirst, false, false, false, false, false, kNextCaption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const NavigationBar bar = NavigationFor(c.page, *c.flow);
        EXPECT_EQ(bar.shown, c.shown);
        EXPECT_EQ(bar.back, c.back);
        EXPECT_EQ(bar.next, c.next);
        EXPECT_EQ(bar.accept, c.accept);
        EXPECT_EQ(bar.decline, c.decline);
        EXPECT_STREQ(bar.nextCaption, c.caption);
    }
}

TEST(PageFlow, NextAndBackStopAtTheEnds) {
    const PageFlow flow{kWelcomePage, false, true};
    EXPECT_EQ(NextPage(kUninstallerPage, flow), kNoPage);
    EXPECT_EQ(NextPage(kNoPage, flow), kNoPage);
    EXPECT_EQ(PreviousPage(kWelcomePage, flow), kNoPage);
    // Nothing leads back out of the install run or the pages after it.
    EXPECT_EQ(PreviousPage(kInstallPage, flow), kNoPage);
    EXPECT_EQ(PreviousPage(kUninstallerPage, flow), kNoPage);
}

}  // namespace
}  // namespace pellmark::setup
