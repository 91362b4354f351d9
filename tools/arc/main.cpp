/*
 * Runs the tool on the process arguments, with a progress bar only when stdout is a terminal.
 */
#include <cstdio>
#include <iostream>

#include "tools/common/terminal.h"
#include "tools/arc/arc_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = pellmark::IsTerminal(stdout);
    return pellmark::RunArc(args, std::cout, std::cerr, terminal);
}
