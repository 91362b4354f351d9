// pellmark-pack: builds a setup medium. All work is in pack.cpp.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/terminal.h"
#include "tools/pack/pack.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = pellmark::IsTerminal(stderr);
    return pellmark::RunPack(args, std::cout, std::cerr, terminal);
}
