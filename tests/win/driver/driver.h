// The end-to-end driver in one include: start a Windows program, find its
// windows, press its buttons, type into it, answer its message boxes, read and
// change its list rows, and take screenshots, all from a second process. See
// docs/TESTING.md for how a scenario uses it.
#pragma once

#include "tests/win/driver/artefacts.h"
#include "tests/win/driver/controls.h"
#include "tests/win/driver/first_frame.h"
#include "tests/win/driver/keyboard.h"
#include "tests/win/driver/list_view.h"
#include "tests/win/driver/message_box.h"
#include "tests/win/driver/process.h"
#include "tests/win/driver/screenshot.h"
#include "tests/win/driver/wait.h"
#include "tests/win/driver/window_query.h"
