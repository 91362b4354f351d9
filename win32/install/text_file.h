// Whole text files: read in one go, and replaced in one step through a
// temporary file beside them, so a failed write never leaves half a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pellmark::win32 {

// The file's bytes; nullopt when it cannot be opened or read, or when it
// holds more than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = SIZE_MAX);

// Writes text to a new file beside path (install::ReplacementPathOf) and
// moves it over path. Throws EFCreateError / EWriteError naming path, with
// the system's text; the new file is gone and the earlier file unchanged
// after a failure.
void ReplaceWholeFile(const std::string& path, const std::string& text);

}  // namespace pellmark::win32
