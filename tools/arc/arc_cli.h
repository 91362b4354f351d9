// pellmark-arc's command line: option parsing and the commands on plain
// archives; sets go to RunSetCommand. main() only hands over its arguments.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pellmark {

// args without the program name. Exit codes: 0 done, 1 data, format or I/O
// error (one line "pellmark-arc: ..." on err), 2 usage. progress draws a
// progress bar on out (only sensible when out is a terminal).
int RunArc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progress = false);

}  // namespace pellmark
