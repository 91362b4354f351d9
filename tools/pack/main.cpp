// pellmark-pack: builds a setup medium. All work is in pack.cpp.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define PELLMARK_ISATTY _isatty
#define PELLMARK_FILENO _fileno
#else
#include <unistd.h>
#define PELLMARK_ISATTY isatty
#define PELLMARK_FILENO fileno
#endif

#include "tools/pack/pack.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = PELLMARK_ISATTY(PELLMARK_FILENO(stderr)) != 0;
    return pellmark::RunPack(args, std::cout, std::cerr, terminal);
}
