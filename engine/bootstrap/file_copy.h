// Copying one whole file through the engine's file seam.
#pragma once

#include <string>

namespace pellmark {

// Copies the file at source to target, creating or replacing target. Every
// failure raises the file layer's error carrying the path it is about (the
// source for opening and reading, the target for creating and writing) and
// its cause; the target is then removed, so a short copy never remains.
// A source that yields another number of bytes than its size at opening
// fails too.
void CopyWholeFile(const std::string& source, const std::string& target);

}  // namespace pellmark
