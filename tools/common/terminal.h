// Whether a standard stream is a terminal (progress bars and questions are
// only shown there).
#pragma once

#include <cstdio>

namespace pellmark {

bool IsTerminal(FILE* stream);

}  // namespace pellmark
