/*
 * Finds the artefacts folder, from the environment or beside the test program, and builds file
 * paths in it. ArtefactPath goes through ArtefactsDir, so each call reads the variable again and
 * creates the folder if it is missing.
 */
#include "tests/win/driver/artefacts.h"

#include <windows.h>

#include <cstring>

#include "tests/win/driver/system_error.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

namespace {

std::string ConfiguredDir() {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(kArtefactsVariable, value, sizeof value);
    // The length is 0 for an unset or empty variable and at least the buffer size for one that
    // does not fit; both use the folder beside the program.
    if (length > 0 && length < sizeof value) {
        std::string dir = value;
        if (dir.front() == '/') dir = "Z:" + dir;
        for (char& c : dir)
            if (c == '/') c = '\\';
        return dir;
    }
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string dir = program;
    return dir.substr(0, dir.find_last_of('\\')) + "\\artefacts";
}

// Creates dir and every missing folder above it.
void MakeDirs(const std::string& dir) {
    // Starting at 3 skips the root: for Z:\a\b, Z:\a is created first. Failures here are ignored,
    // as the last call decides.
    for (size_t at = dir.find('\\', 3); at != std::string::npos; at = dir.find('\\', at + 1))
        CreateDirectoryA(dir.substr(0, at).c_str(), nullptr);
    if (!CreateDirectoryA(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw DriverError("cannot create the artefacts folder " + dir + ": " + LastErrorText());
}

}  // namespace

std::string ArtefactsDir() {
    std::string dir = ConfiguredDir();
    while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    MakeDirs(dir);
    return dir;
}

std::string ArtefactPath(const std::string& name) {
    std::string file = name;
    // The cast keeps bytes above 127 from counting as negative and being replaced.
    for (char& c : file)
        if (std::strchr("\\/:*?\"<>|", c) || static_cast<unsigned char>(c) < 32) c = '_';
    return ArtefactsDir() + "\\" + file;
}

}  // namespace pellmark::e2e
