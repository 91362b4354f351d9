/*
 * Picks the reason to report: an Exception's cause, its full text when that is empty, otherwise
 * what().
 */
#include "engine/install/machine.h"

#include "engine/core/exception.h"

namespace pellmark::install {

std::string ReasonOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Cause().empty() ? own->FullText() : own->Cause();
    return error.what();
}

}  // namespace pellmark::install
