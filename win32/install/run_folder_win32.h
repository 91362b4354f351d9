// Where an install run keeps its journal and backups on Windows: a private
// folder of a fresh name below <CommonAppData>\Pellmark\Runs\ (outside Temp,
// which cleaners empty and where anyone may make folders), holding the run
// marker, journal.txt and backups\, and registered under
// HKLM\Software\Pellmark\Runs (a value per run, named like the folder,
// holding its path). Anyone may create folders in CommonAppData, so only a
// registered folder is ever rolled back or deleted by this code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/session/run_folder.h"

namespace pellmark::win32 {

inline constexpr const char* kRunsRegistryKey = "Software\\Pellmark\\Runs";
inline constexpr const char* kJournalFileName = "journal.txt";

// <CommonAppData>\Pellmark\Runs\, the folder the runs' folders go in.
std::string RunsFolder();

// A fresh run folder with its marker, registered. Throws pellmark::Exception
// naming what could not be made (nothing is left of it then).
std::unique_ptr<session::RunFolder> CreateRunFolder();

// The registered run folders whose process has ended, with their journals.
// A registration whose folder is gone is deleted; one naming a folder
// elsewhere, or without a marker that can be read, is left alone.
std::vector<session::EndedRun> FindEndedRuns();

}  // namespace pellmark::win32
