/*
 * Builds segment file names and paths, folds case, brings property values into their stored form
 * and decides which names and templates may become paths. Member names and templates end in the
 * same relative-path test; a template first loses its root. Case folding works by character for
 * valid UTF-8 and by byte, as code page 1252, for everything else.
 */
#include "engine/segment/seg_names.h"

#include "engine/core/code_pages.h"
#include "engine/core/paths.h"
#include "engine/segment/medium_text.h"
#include "engine/archive/archiver.h"
#include "engine/fs/files.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace pellmark {

namespace {

// Windows is case-blind on file names and the set's folder properties are
// kept in lower case there; other hosts keep the case the caller gave.
std::string HostFolderCase(const std::string& text) {
#ifdef _WIN32
    return AnsiLowerCase(text);
#else
    return text;
#endif
}

// Relative paths only, and nothing that climbs out of the folder (the
// archive reader's rules for stored names).
bool IsSafeRelativePath(const std::string& path) {
    if (!path.empty() && IsPathSeparator(path[0])) return false;
    return TArchiver::IsSafeMemberName(path);
}

}  // namespace

std::string SegmentFileName(const std::string& baseName, const std::string& ext, uint32_t number) {
    if (!ext.empty()) return baseName + "." + ext;
    std::string digits = std::to_string(number);
    // Numbers are padded to three digits but not cut: 7 gives "007", and 1234 stays as it is.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return baseName + "." + digits;
}

std::string SegmentFilePath(const std::string& dir, const std::string& fileName) {
    std::string folder = dir;
    // The separator is taken off and put back, so "a:\" and "a:" both lead to "a:\disk.001".
    if (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
    return folder + "\\" + fileName;
}

std::string AnsiLowerCase(std::string text) {
    for (char& ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        unsigned char lower = c;
        if (c >= 'A' && c <= 'Z') {
            lower = static_cast<unsigned char>(c + 32);
        } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
            // The accented capitals lie 32 below their small letters, 0xC9 becoming 0xE9; 0xD7 in
            // their midst is the multiplication sign and has no case.
            lower = static_cast<unsigned char>(c + 32);
        } else if (c == 0x8A || c == 0x8C || c == 0x8E) {
            lower = static_cast<unsigned char>(c + 16);
        } else if (c == 0x9F) {
            lower = 0xFF;
        }
        ch = static_cast<char>(lower);
    }
    return text;
}

namespace {

// Folds one code point to one code point; whatever the ranges below do not cover comes back
// unchanged.
uint32_t LowerCodePoint(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    // In these runs capitals are even and the small letter follows, so 0x100 becomes 0x101. The
    // gaps leave out 0x130, 0x131, 0x138 and 0x149, which do not pair this way.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    // Here the pairing is shifted by one and capitals are odd: 0x139 becomes 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

}  // namespace

std::string NameLowerCase(const std::string& text) {
    if (text::IsAscii(text) || !text::IsValidUtf8(text)) return AnsiLowerCase(text);
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the length. That holds, and the reads of the following bytes
        // stay inside the text, because invalid UTF-8 has already left through AnsiLowerCase.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // Each further byte adds six bits: D0 96 gives 0x10, then 0x416, which folds to 0x436.
        for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        text::AppendUtf8(out, LowerCodePoint(c));
        at += length;
    }
    return out;
}

std::string NormaliseSegBaseName(const std::string& value) {
    if (value.empty()) return "SegData";
    // "C:\Sets\Disk" becomes "disk"; only the part behind the last separator or colon is kept.
    const size_t cut = value.find_last_of("\\/:");
    return AnsiLowerCase(cut == std::string::npos ? value : value.substr(cut + 1));
}

std::string NormaliseSegDir(const std::string& value) {
    if (value.empty()) return "a:\\";
    return HostFolderCase(files::FullPath(value));
}

std::string NormaliseSegExt(const std::string& value) {
    return value.size() < 4 ? value : value.substr(0, 3);
}

int32_t NormaliseSegSize(int32_t value) { return value < kMinSegSize ? kMinSegSize : value; }

std::string CurrentFolder() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // A folder that cannot be determined is given as ".", so callers get a usable relative path
    // instead of an exception.
    return ec ? std::string(".") : cwd.string();
}

std::string NormaliseSegTmpDir(const std::string& value) {
    std::string folder = value.empty() ? CurrentFolder() : value;
    // A bare root keeps its separator: "/" or "c:\" name a folder only so.
    if (folder.size() > 1 && IsPathSeparator(folder.back()) &&
        !(folder.size() == 3 && folder[1] == ':')) {
        folder.pop_back();
    }
    return HostFolderCase(folder);
}

std::string TemplateFolder(const std::string& templ) {
    return FolderOf(templ);
}

bool IsContainedName(const std::string& name) { return IsSafeRelativePath(name); }

bool IsSafeTemplate(const std::string& templ) {
    std::string rest = templ;
    // Just one root is removed: "C:\App\x" is judged as "App\x", while "\\host\x" still begins
    // with a separator afterwards and is refused. "C:x" has no separator behind the colon and is
    // judged whole.
    if (rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
        IsPathSeparator(rest[2])) {
        rest = rest.substr(3);
    } else if (!rest.empty() && IsPathSeparator(rest[0])) {
        rest = rest.substr(1);
    }
    return IsSafeRelativePath(rest);
}

}  // namespace pellmark
