// The code page conversions of POSIX systems, through iconv. Windows code
// page N is iconv's "CPN"; iconv refuses what a code page lacks, as asked
// (no "//TRANSLIT").
#include <iconv.h>

#include <cerrno>
#include <string>

#include "engine/core/code_pages.h"

namespace pellmark::text {

namespace {

std::optional<std::string> Iconv(std::string_view text, const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPos = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &outPos, &outLeft);
    // Ends a stateful encoding's output; none of the supported ones has state.
    if (result != static_cast<size_t>(-1)) result = iconv(cd, nullptr, nullptr, &outPos, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string IconvName(int codePage) { return "CP" + std::to_string(codePage); }

class PosixCodePages : public CodePageConverter {
public:
    std::optional<std::string> ToUtf8(std::string_view text, int codePage) const override {
        return Iconv(text, "UTF-8", IconvName(codePage));
    }
    std::optional<std::string> FromUtf8(std::string_view utf8, int codePage) const override {
        if (!IsValidUtf8(utf8)) return std::nullopt;
        return Iconv(utf8, IconvName(codePage), "UTF-8");
    }
};

}  // namespace

const CodePageConverter& PlatformCodePages() {
    static const PosixCodePages converter;
    return converter;
}

}  // namespace pellmark::text
