// Where a Windows program's own bytes end in its file, read from its PE
// headers: whatever lies after that point was appended to the program (the
// medium of a one-file setup), and a file shorter than that is cut short.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/stream.h"

namespace pellmark {

// The end of the program in its file: the last of its headers, its
// sections' raw data, the COFF symbol table with the string table behind it
// (the linker of an unstripped build puts them after the sections), and the
// certificate table the security directory (data directory 4) names, when
// it follows them as signing puts it (padded to a multiple of 8 bytes). An
// end that lies past the file is returned as it is: the file was cut short.
// Nothing when the bytes do not begin as a PE file (no "MZ", no "PE\0\0",
// an unknown optional header, headers that are cut short or do not fit).
// Read errors raise.
std::optional<uint64_t> PeImageEnd(Stream& file);

}  // namespace pellmark
