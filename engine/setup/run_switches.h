// The switches an unattended run is started with. Only leading tokens that
// match a switch exactly are taken; the rest of the line keeps its meaning
// (a title or a source folder), so a title that starts with "/" still works.
#pragma once

#include <optional>
#include <string>

namespace pellmark::setup {

struct RunSwitches {
    bool silent = false;                     // /S
    std::optional<std::string> destination;  // /D=FOLDER: last, the rest of the line, one pair of quotes removed
    std::optional<std::string> logFile;      // /LOG=FILE (the file may be quoted: /LOG="C:\a b\x.log")
    bool noRestart = false;                  // /NORESTART
    bool launch = false;                     // /LAUNCH
    std::string rest;                        // the arguments after the switches, as typed
};

// Takes the switches off the front of the arguments (the command line
// after the program token). "/D=" ends the switches and takes the rest.
RunSwitches TakeRunSwitches(const std::string& arguments);

// What setup.exe returns to whoever started it.
enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitCancelled = 2,
    kExitRestartNeeded = 3010,
};

}  // namespace pellmark::setup
