// The uninstaller cannot delete its own setup.exe while it runs, so it hands
// the removal to a copy of itself in the Temp folder. The copy is started
// with an internal switch naming the installation folder and the original
// process (which the copy waits for):
//   "C:\...\Temp\pellmark_uninstall_1234_5678\setup.exe" /pellmark-remove "C:\Program Files\App\" 1234
// A silent removal adds "/S" and the original's handle the result goes to:
//   ... /pellmark-remove "C:\Program Files\App\" 1234 /S 436
// The run switches (/LOG=...) may stand before it and are taken off first;
// the switch is checked before the arguments are read as a product title, and
// counts only as the exact leading token after them. Since Windows' list of installed
// programs appends the title unquoted, a title could still begin with that
// token: the request is honoured only by a program that runs from its own
// copy folder below the Temp folder, named after the original's process id
// (IsRemovalCopyPath), which no installed setup.exe does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/install/install_run.h"
#include "engine/install/uninstall_machine.h"

namespace pellmark::install {

inline constexpr const char* kRemovalSwitch = "/pellmark-remove";

struct RemovalRequest {
    std::string installFolder;  // absolute, ending with "\"
    uint32_t originalProcessId = 0;
    // A silent removal: no window; the original waits for the result, which
    // the copy writes to the original's handle with this value.
    std::optional<uint32_t> silentResultHandle;
};

// True when the arguments start with the switch token (followed by a blank
// or nothing): such arguments are never a title, even when malformed.
bool StartsWithRemovalSwitch(const std::string& arguments);

// The request in the arguments (the command line without the program token):
// the switch, a blank, the folder in double quotes, a blank, the process id
// in decimal, optionally a blank, "/S", a blank and the result handle in
// decimal (1 .. 0xFFFFFFFF), nothing else. nullopt when anything differs, when the folder is
// not an absolute path below a drive or share root, holds "." or ".."
// components, or the process id is 0 or out of range.
std::optional<RemovalRequest> ParseRemovalSwitch(const std::string& arguments);

// The run switches the copy carries on from the original, as they stand on
// its command line before the removal switch: /LOG= with the file quoted
// (a full path: the copy runs in another folder); "" when there are none.
// nullopt when they would not read back the same (a file name holding a
// double quote, which Windows forbids).
std::optional<std::string> CarriedSwitches(const std::optional<std::string>& logFile);

// The whole command line that starts the copy: its path quoted, the carried
// switches, then the removal switch. nullopt when a path holds a double
// quote (Windows forbids it in names; such a line could not be read back),
// the folder would not parse, or the carried switches do not read back as
// switches.
std::optional<std::string> RemovalSwitchCommandLine(const std::string& copyPath, const std::string& installFolder,
                                                    uint32_t originalProcessId,
                                                    std::optional<uint32_t> silentResultHandle = std::nullopt,
                                                    const std::string& carriedSwitches = "");

// The name of the copy's private folder below the Temp folder:
// "pellmark_uninstall_<original process id>_<tick>".
std::string RemovalCopyFolderName(uint32_t originalProcessId, uint32_t tick);

// True when programPath lies directly in a folder named as above for that
// process id (any tick), directly below tempFolder. Paths compare as Windows
// compares them (letters without case, one trailing "\" ignored).
bool IsRemovalCopyPath(const std::string& programPath, const std::string& tempFolder, uint32_t originalProcessId);

// The silent removal copy runs while the original setup.exe still runs from
// the installation folder (the original waits for the result), so that file
// cannot go yet. This machine passes everything to the real one, except that
// the original program, then the installation folder holding nothing else,
// then each folder above it holding nothing but the one below count as
// removed; RemoveDeferred removes them for real once the original has ended.
class DeferredSelfRemoval : public UninstallMachine {
public:
    // holdsOnly(folder, name): the folder exists and holds that one entry (a
    // file or a folder) and nothing else.
    using HoldsOnlyEntry = std::function<bool(const std::string& folder, const std::string& name)>;
    DeferredSelfRemoval(UninstallMachine& machine, std::string originalProgram, HoldsOnlyEntry holdsOnly);

    // After the original has ended: the program and the folders, deepest
    // first, when the run let them go. nullopt when all are gone, else the
    // first that stays and why (the folders above it stay too).
    std::optional<FailedItem> RemoveDeferred();
    bool ProgramDeferred() const { return programDeferred_; }
    bool FolderDeferred() const { return !deferredFolders_.empty(); }

    bool FileExists(const std::string& path) const override;
    bool FolderExists(const std::string& path) const override;
    bool FolderIsEmpty(const std::string& folder) const override;
    std::optional<std::string> ReadTextFile(const std::string& path) const override;
    bool IniFileIsEmpty(const std::string& iniFile) const override;
    bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const override;
    setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override;
    bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const override;
    std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                            const std::string& key) const override;
    std::optional<RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name) const override;

    void RemoveFile(const std::string& path) override;
    void RemoveEmptyFolder(const std::string& folder) override;
    void DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) override;
    void DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) override;
    void DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) override;
    void DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) override;
    void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                       const std::string& value) override;
    void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const RegistryData& data) override;
    void PutFileBack(const std::string& replacement, const std::string& path) override;
    void WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                 const std::string& text) override;

private:
    bool IsProgram(const std::string& path) const;
    bool IsDeferredFolder(const std::string& folder) const;
    // The folder would be empty once what is deferred has gone: the program's
    // folder holding only the program, or the folder above the last deferred
    // folder holding only that one.
    bool HoldsOnlyDeferred(const std::string& folder) const;

    UninstallMachine& machine_;
    std::string program_;
    std::string folder_;  // the program's folder, ending with "\"
    HoldsOnlyEntry holdsOnly_;
    bool programDeferred_ = false;
    std::vector<std::string> deferredFolders_;  // deepest first, each ending with "\"
};

}  // namespace pellmark::install
