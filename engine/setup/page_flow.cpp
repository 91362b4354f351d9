/*
 * Decides the wizard's page order and buttons from the page number and the PageFlow settings
 * alone, keeping no state. NextPage can still name the licence page when it is to be skipped, so
 * its result has to go through ShownPage, while PreviousPage makes that skip itself.
 */
#include "engine/setup/page_flow.h"

namespace pellmark::setup {

int FirstPage(bool restartOption) { return restartOption ? kWelcomePage : kLicencePage; }

int ShownPage(int page, const PageFlow& flow) {
    return (page == kLicencePage && flow.skipLicence) ? kDestinationPage : page;
}

int NextPage(int page, const PageFlow& flow) {
    if (page < kWelcomePage || page >= kUninstallerPage) return kNoPage;
    if (page == kDestinationPage) return flow.displayDesktopOptions ? kShortcutPage : kReadyPage;
    return page + 1;
}

int PreviousPage(int page, const PageFlow& flow) {
    // There is no way back from the install page on, nor to a page before the first one of this
    // run.
    if (page <= flow.firstPage || page >= kInstallPage) return kNoPage;
    if (page == kReadyPage) return flow.displayDesktopOptions ? kShortcutPage : kDestinationPage;
    // A licence page passed over going forward is passed over going back:
    // Back leads to the welcome page, or nowhere when there is none.
    if (page == kDestinationPage && flow.skipLicence)
        return flow.firstPage == kWelcomePage ? kWelcomePage : kNoPage;
    return page - 1;
}

NavigationBar NavigationFor(int page, const PageFlow& flow) {
    NavigationBar bar;
    if (page >= kInstallPage) {
        bar.shown = false;
        return bar;
    }
    // Back is offered exactly when PreviousPage has somewhere to go, so button and navigation
    // cannot disagree.
    bar.back = PreviousPage(page, flow) != kNoPage;
    if (page == kLicencePage) {
        bar.accept = bar.decline = true;
    } else {
        bar.next = true;
    }
    if (page == kReadyPage) bar.nextCaption = kInstallCaption;
    return bar;
}

}  // namespace pellmark::setup
