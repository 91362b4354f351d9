// Base of every error the engine raises: a fixed message (what() and
// Message(), unchanged whatever happened) plus, where a file was involved,
// its path and the system's own error text. FullText() puts them together for
// people: "Stream read failed: /media/disk.002: Input/output error".
#pragma once

#include <stdexcept>
#include <string>

namespace pellmark {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }

    // The file the error is about and the system's text for its cause; ""
    // when not known.
    const std::string& Path() const { return path_; }
    const std::string& Cause() const { return cause_; }
    // Sets path and cause; an empty argument keeps what is there.
    void SetContext(const std::string& path, const std::string& cause) {
        if (!path.empty()) path_ = path;
        if (!cause.empty()) cause_ = cause;
    }

    // Message, path and cause joined by ": ", leaving out what is empty and
    // what the message already says (the file layer's open and create
    // messages name the path and cause themselves).
    std::string FullText() const {
        std::string text = what();
        const std::string message = text;
        if (!path_.empty() && message.find(path_) == std::string::npos) text += ": " + path_;
        if (!cause_.empty() && message.find(cause_) == std::string::npos) text += ": " + cause_;
        return text;
    }

private:
    std::string path_;
    std::string cause_;
};

// The error e with a path and cause attached, for `throw WithContext(...)`.
template <class E>
E WithContext(E e, const std::string& path, const std::string& cause) {
    e.SetContext(path, cause);
    return e;
}

// The error e carrying the path and cause of the error that led to it.
template <class E>
E WithCauseOf(E e, const Exception& inner) {
    e.SetContext(inner.Path(), inner.Cause());
    return e;
}

// The system's text for what went wrong: the cause an Exception carries, its
// whole text when it carries none, what() of any other error.
inline std::string CauseText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Cause().empty() ? own->FullText() : own->Cause();
    return error.what();
}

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
