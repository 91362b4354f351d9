// The shell's folder dialog as a test answers it.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::test {

// The name of the folder selected in the folder dialog's tree; empty while
// the tree is not there or selects nothing.
std::wstring SelectedFolderName(HWND box);

}  // namespace pellmark::test
