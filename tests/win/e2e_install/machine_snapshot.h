// The machine as an installation may change it, taken whole from outside
// setup.exe: the files of C:\ and the Windows folder's top, Program Files,
// the users' folders (Temp left out), the System and Application Data
// folders, and HKLM\Software and HKCU\Software. Two snapshots compared show
// what a run added, changed or removed. Also the processes running a
// program of a given name.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/win/e2e_install/machine_probe.h"

namespace pellmark::e2e {

// Names, paths and values here are UTF-8, read through the W calls.
std::string Upper(std::string text);


// The full path of a running process's program; "" when it cannot be asked.
std::string ProcessImage(DWORD processId);
// Running processes whose program file is named exeName, by id.
std::vector<DWORD> ProcessesNamed(const std::string& exeName);
// Ends every process whose program file is named exeName and waits for each
// to be gone: a scenario's run left going would hold the files the next
// one's restorers remove.
void EndProcessesNamed(const std::string& exeName);
// Waits for a setup.exe whose program path contains folderPart (any case),
// found by its program file: the process that started it may be gone before
// anyone can ask it for its children. Returns its id.
DWORD WaitForSetupRunningFrom(const std::string& folderPart);

struct MachineSnapshot {
    FileTree files;
    RegistryTree registry;
};

MachineSnapshot SnapshotMachine();

// Paths in now that were not in before, upper-cased.
std::set<std::string> AddedPaths(const FileTree& before, const FileTree& now);

// Differences both ways as test failures: what went or changed, and what came.
void ExpectSameMachine(const MachineSnapshot& expected, const MachineSnapshot& now);

}  // namespace pellmark::e2e
