// The Finished page's work that needs no machine: where the follow-up
// programs of [Launch Applications] lie in the work folder and how they are
// started.
#pragma once

#include <string>
#include <vector>

namespace pellmark::install {

struct FollowUpProgram {
    std::string path;  // full path inside the work folder; empty when skipped
    std::string why;   // skipped: the reason
};

// Each entry is stored with the drive of the medium ("C:\tools\run.exe");
// the program is that path below the work folder (ending with "\"). An entry
// whose path could leave the work folder is skipped.
std::vector<FollowUpProgram> FollowUpPrograms(const std::vector<std::string>& entries, const std::string& workDir);

// The program alone as a command line: quoted when it holds a blank, so
// C:\Program Files\App\run.exe can never start C:\Program.exe.
std::string ProgramCommandLine(const std::string& path);

}  // namespace pellmark::install
