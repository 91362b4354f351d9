// pellmark-pack: builds a setup medium. All work is in pack.cpp.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/terminal.h"
#include "tools/pack/pack.h"

namespace {

// The built setup.exe places fixed at configure time, "|"-separated.
std::vector<std::string> BuiltSetupExes() {
    std::vector<std::string> places;
    std::istringstream list(PELLMARK_PACK_SETUP_EXES);
    for (std::string p; std::getline(list, p, '|');) {
        if (!p.empty()) places.push_back(p);
    }
    return places;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = pellmark::IsTerminal(stderr);
    return pellmark::RunPack(args, std::cout, std::cerr, terminal, BuiltSetupExes());
}
