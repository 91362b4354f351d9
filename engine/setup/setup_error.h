// The error of a configuration that cannot be used as it stands.
#pragma once

#include "engine/core/exception.h"

namespace pellmark::setup {

class ESetupConfigError : public Exception {
    using Exception::Exception;
};

}  // namespace pellmark::setup
