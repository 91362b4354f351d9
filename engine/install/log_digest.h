// The digests that tie an installation's uninstaller.cfg, install.cfg and
// finstall.cfg to its uninstall entry. The installation stores a SHA-256 of
// each file as a value of the entry (a key only administrators can change);
// the uninstaller goes by these files only while they still match, so a
// line added to the log cannot make it remove what the installation never
// placed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/medium_names.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

struct DigestedFile {
    const char* fileName;   // in the installation folder
    const char* valueName;  // the entry's value holding its digest
};
inline constexpr DigestedFile kDigestedFiles[] = {
    {medium::kUninstallLog, "PellmarkLogDigest"},
    {medium::kInstallConfig, "PellmarkConfigDigest"},
    {medium::kFileList, "PellmarkFileListDigest"},
};

// The digest stored for a file's bytes; a file that is not there counts as
// empty (the uninstaller reads a missing configuration as empty too).
std::string FileDigest(const std::optional<std::string>& bytes);

struct DigestCheck {
    enum class Outcome {
        Matches,   // every digest stored matches its file
        NoDigest,  // an entry written before digests were stored, or none at all
        Refused,   // a file was changed after the installation wrote it
    };
    Outcome outcome = Outcome::NoDigest;
    std::string why;  // Refused: the message, naming the file
};

// Compares the files of installFolder (read by readFile) with the digests in
// the uninstall entry of title. An entry with some digests but not all, or a
// digest that is no text, is refused like a file that does not match.
DigestCheck CheckInstalledFiles(const std::string& installFolder, const std::string& title,
                                const setup::RegistrySource& registry,
                                const std::function<std::optional<std::string>(const std::string&)>& readFile);

}  // namespace pellmark::install
