// Where end-to-end tests keep what a person should be able to look at after
// the run (screenshots): the folder named by PELLMARK_ARTEFACTS, else
// "artefacts" beside the test program.
#pragma once

#include <string>

namespace pellmark::e2e {

inline constexpr const char* kArtefactsVariable = "PELLMARK_ARTEFACTS";

// The folder, created when missing, without trailing "\". A Unix path in the
// variable (it starts with "/") is reached through Wine's Z: drive, which is
// the root of the Linux file system.
std::string ArtefactsDir();
// A path in that folder for a file called name, with characters that cannot
// be in a file name ("/", ":", ...) replaced by "_".
std::string ArtefactPath(const std::string& name);

}  // namespace pellmark::e2e
