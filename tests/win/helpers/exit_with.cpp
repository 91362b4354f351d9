// Test helper: exits with the code given as its first argument; with a second
// argument, first writes that text into the file named by the third.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc > 3) {
        if (FILE* f = std::fopen(argv[3], "w")) {
            std::fputs(argv[2], f);
            std::fclose(f);
        }
    }
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
