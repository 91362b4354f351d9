#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define PELLMARK_ISATTY _isatty
#define PELLMARK_FILENO _fileno
#else
#include <unistd.h>
#define PELLMARK_ISATTY isatty
#define PELLMARK_FILENO fileno
#endif

#include "tools/arc/arc_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = PELLMARK_ISATTY(PELLMARK_FILENO(stdout)) != 0;
    return pellmark::RunArc(args, std::cout, std::cerr, terminal);
}
