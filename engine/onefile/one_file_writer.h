// Writing a one-file setup (layout: engine/onefile/one_file_layout.h) from
// the setup program and the files of a folder medium.
#pragma once

#include <string>
#include <vector>

namespace pellmark {

// Writes program, then the files at mediumFiles (install.cfg, finstall.cfg,
// disk.001, ... in that order: each is stored under its file name, which
// must be the one expected at its place), then the trailer, to target. The
// files are streamed, never held whole. The same inputs give the same bytes.
// A program that already carries a medium, a wrong or missing name, or a
// target that is one of the inputs raise EOneFileError before anything is
// written; after any failure no target remains.
void WriteOneFile(const std::string& program, const std::vector<std::string>& mediumFiles,
                  const std::string& target);

}  // namespace pellmark
