// The segmented-set side of pellmark-arc: listing, testing and extracting a
// set given as a folder that holds <base>.001 or as the <base>.001 file.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "engine/expand/expansion.h"

namespace pellmark {


// True when path is a folder holding disk.001 or a file named <base>.001.
bool IsSegmentSetPath(const std::string& path);

struct SetCommandOptions {
    std::string OutputDir;  // x: the folder the members land below ("" = current folder)
    int32_t Key = 0;        // unlocks locked members
    bool Verbose = false;   // x: one line per file written
    // The code pages the set's names are converted with (an unmarked set
    // is in systemLegacy).
    text::ProcessCodePages CodePages;
    // Who answers when a segment is missing or another is in its place.
    // Unset: on a terminal ask for the folder that holds it; otherwise fail
    // naming the file.
    std::function<MountAnswer(uint16_t number, const std::string& path, MountProblem problem, std::string& folder)>
        OnSegmentNeeded;
};

// command 'l' lists every archive of the set and its members, 't' decodes
// and verifies everything and writes nothing, 'x' extracts the members each
// archive's name list names, at the template's folder without its drive
// root (C:\Payload\sub\a.txt lands at OutputDir/Payload/sub/a.txt), refusing
// anything that would land outside OutputDir. Returns the exit code: 0 done,
// 1 failed (one line "pellmark-arc: ..." on err), 2 unknown command.
int RunSetCommand(char command, const std::string& path, const SetCommandOptions& options, std::ostream& out,
                  std::ostream& err);

}  // namespace pellmark
