// Base of every error the engine raises: a message and nothing else, like the
// platform exception the archive and segment errors derive from.
#pragma once

#include <stdexcept>
#include <string>

namespace pellmark {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Raised by streams: a read that cannot deliver what ReadBuffer asked for, a
// write that comes up short, an open or create that fails.
class EStreamError : public Exception {
    using Exception::Exception;
};
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
    using EStreamError::EStreamError;
};

}  // namespace pellmark
