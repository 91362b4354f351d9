// A page's first frame as the driver sees it: the page caught the moment it
// shows (visible, and its name answered by the target, as WaitForPage sees
// a page) with the screen copied at once, and what that copy shows wrong.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/win/driver/process.h"
#include "tests/win/driver/screenshot.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

struct PageSight {
    HWND page;
    std::string name;
    Screenshot shot;  // the whole screen, copied when the page was first seen
};

// Waits for a visible page below form whose name is not `leaving` ("" for
// any page) and copies the screen as soon as the page is seen the way
// WaitForPage sees it: visible, and its name answered by the target
// (WM_GETTEXT, answered when the target next reads its messages); the copy
// is taken when the answer comes. The pages are watched closely and without
// a question to the target until one shows: a question pending for the page
// left would be answered at the moment the new one shows and hide it.
PageSight CatchNextPage(const TargetProcess& target, HWND form, const std::string& leaving,
                        Milliseconds timeout = kDefaultTimeout);

// What the sight's shot shows wrong on its page, next to `later`, a shot of
// the same page some time after (the screen settled, or a few tenths of a
// second on while the page shows work going on): the page itself not on the
// face colour of dialog pages (COLOR_BTNFACE), a visible label on it whose
// most common colour is not that face, or a visible button or progress bar
// of its window (the navigation's too) whose most common colour is not the
// one it shows later, as a control shows what lay there before it was
// painted. One line per window; empty when all is right.
std::vector<std::string> UnpaintedControls(const PageSight& sight, const Screenshot& later);

}  // namespace pellmark::e2e
