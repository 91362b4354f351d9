// pellmark-pack: builds a complete setup medium (install.cfg, finstall.cfg,
// the segment set, optionally setup.exe) from a payload folder, an
// install.cfg and a file map.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/code_pages.h"
#include "tools/common/member_dating.h"

namespace pellmark {

// One line of the file map: the finstall.cfg fields (destination keywords and
// sub-folder names) and a path relative to the payload folder. A path that
// ends in "\" or "/", or names a folder, stands for every file below it.
struct FileMapLine {
    std::vector<std::string> Fields;
    std::string Path;  // relative, "\" separated, without a trailing "\"
    bool Folder = false;
    int LineNumber = 0;
};

// Reads a file map: UTF-8 text (a byte order mark is skipped) in the
// finstall.cfg line format (TAB-ended fields first, then comma-ended fields,
// then the path). Empty lines and lines starting with "#" are skipped.
// Raises Exception naming the line for a bad one, and for one that is not
// UTF-8.
std::vector<FileMapLine> ParseFileMap(const std::string& mapText);

// One payload file of the medium: the member's stored name and its
// finstall.cfg line, both in UTF-8 (the medium stores them in its code page).
struct PackEntry {
    std::string SourcePath;  // the file on this machine ("" for a folder line)
    std::string StoredName;  // member name, relative to the template's folder
    std::string ListLine;    // the finstall.cfg line
};

struct PackOptions {
    std::string PayloadDir;
    std::string InstallCfg;
    std::string FileMap;
    std::string OutputDir;
    std::string SetupExe;  // copied in when given
    std::string OneFile;   // also write this one-file setup.exe when given
    TCompressionMethod Method = coLZH5;
    int32_t Key = 0;
    int32_t SegSize = 1440000;
    bool OneSegment = false;
    char Drive = 'C';  // drive of the recorded source paths
    MemberDating Dating;  // --fixed-time and SOURCE_DATE_EPOCH
    int Threads = 0;      // threads that compress; 0: one per processor
    // The code page of the medium's names and texts, marked in its scan
    // header: UTF-8, or a legacy one (text::LegacyMediumCodePages()).
    int CodePage = text::kUtf8CodePage;
};

// The entries the map gives, in map order, folders expanded in the order of
// their names' UTF-8 bytes (the same on every system). A payload name that
// is not UTF-8 is refused naming its file.
std::vector<PackEntry> ResolveFileMap(const std::vector<FileMapLine>& map, const PackOptions& options);

struct PackResult {
    std::vector<std::string> Segments;
    size_t Files = 0;
    int64_t PayloadBytes = 0;
};

// Phase name and fraction done (0..1), for a progress bar.
using PackProgress = std::function<void(const std::string& phase, double done)>;

// Builds the medium; raises Exception (with a one-line message) on failure.
PackResult BuildMedium(const PackOptions& options, const PackProgress& progress = {});

// The command line; returns the exit code (0 done, 1 failed, 2 usage).
// SOURCE_DATE_EPOCH is read from the environment.
// builtSetupExes: where the built setup.exe may be, in order of preference;
// the first that exists goes on the medium when no --setup-exe is given.
int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar,
            const std::vector<std::string>& builtSetupExes = {});

}  // namespace pellmark
