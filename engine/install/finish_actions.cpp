/*
 * Turns the recorded program entries into paths below the work folder, one result per entry in the
 * same order, and quotes a path that is to be started.
 */
#include "engine/install/finish_actions.h"

#include "engine/install/safe_names.h"

namespace pellmark::install {

std::vector<FollowUpProgram> FollowUpPrograms(const std::vector<std::string>& entries, const std::string& workDir) {
    std::vector<FollowUpProgram> programs;
    for (const std::string& entry : entries) {
        std::string rest = entry;
        if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);  // the medium's drive
        // Only one "\" is cut, so "C:\tools\run.exe" becomes "tools\run.exe"; what is left must
        // pass as a relative name before workDir goes in front.
        if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
        FollowUpProgram program;
        const NameProblem problem = CheckRelativeName(rest, true);
        if (problem == NameProblem::None) {
            program.path = workDir + rest;
        } else {
            program.why = "The program " + entry + " " + NameProblemText(problem) + ".";
        }
        programs.push_back(std::move(program));
    }
    return programs;
}

std::string ProgramCommandLine(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return "\"" + path + "\"";
}

}  // namespace pellmark::install
