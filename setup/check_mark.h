// The check mark beside a finished step of the install and uninstall pages,
// drawn at run time at the system DPI (no picture file needed).
#pragma once

#include "win32/ui/ui_handles.h"

namespace pellmark::setupexe {

// A green tick on white; white is the colour a transparent image leaves out.
ui::BitmapHandle MakeCheckMarkBitmap(int side);

}  // namespace pellmark::setupexe
