// The first act of a setup program: keep DLL loading out of the folder the
// program was started from (a Downloads folder is the classic place where a
// planted DLL waits), and load every non-KnownDLL from System32 only.
#pragma once

#include <windows.h>

namespace pellmark::ui {

// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), found at run time
// (systems without it lack the export). Also drops the current folder from
// the search. Returns whether the restriction is in force.
bool RestrictDllSearchToSystem32();

// Loads a system DLL ("gdiplus.dll") from the System32 folder only: with
// LOAD_LIBRARY_SEARCH_SYSTEM32 where the loader knows it, else by full path.
// nullptr when it cannot be loaded.
HMODULE LoadSystemLibrary(const char* fileName);

}  // namespace pellmark::ui
