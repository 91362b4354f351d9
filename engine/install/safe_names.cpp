/*
 * Checks text before it is used as a relative name, a log key or a full path. CheckRelativeName
 * looks at the whole name first and then at each component, and gives the first problem it meets,
 * which NameProblemText turns into words for a report. The other two checks answer yes or no.
 * Nothing here touches the disk: each answer rests on the characters alone.
 */
#include "engine/install/safe_names.h"

#include <algorithm>
#include <string_view>

#include "engine/core/paths.h"
#include "engine/setup/config_values.h"

namespace pellmark::install {

namespace {

// The cast matters where char is signed: a byte such as 0xE4 would be negative there and count as
// a control character.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

bool IsRefusedInNames(char c) {
    return IsControl(c) || std::string_view("<>\"|/").find(c) != std::string_view::npos;
}

NameProblem CheckComponent(std::string_view component) {
    if (component.empty()) return NameProblem::Empty;
    if (component == "." || component == "..") return NameProblem::ParentOrSelf;
    if (component.back() == '.' || component.back() == ' ') return NameProblem::TrailingDotOrBlank;
    if (IsDeviceName(component)) return NameProblem::DeviceName;
    return NameProblem::None;
}

}  // namespace

// The order decides which problem is reported: "C:\a*" gives Drive, not Wildcard. A leading "\" is
// caught first, so it is told apart from an empty component further on.
NameProblem CheckRelativeName(const std::string& name, bool allowSubfolders) {
    if (name.empty()) return NameProblem::Empty;
    if (name.front() == '\\') return NameProblem::Rooted;
    if (name.find(':') != std::string::npos) return NameProblem::Drive;
    if (name.find_first_of("*?") != std::string::npos) return NameProblem::Wildcard;
    for (const char c : name)
        if (IsRefusedInNames(c)) return NameProblem::InvalidCharacter;
    if (!allowSubfolders && name.find('\\') != std::string::npos) return NameProblem::Subfolder;

    std::string_view rest = name;
    // Each round checks the text up to the next "\". For "A\" the second round sees an empty rest
    // and gives Empty, so a trailing "\" is refused.
    while (true) {
        const auto cut = rest.find('\\');
        if (const NameProblem problem = CheckComponent(rest.substr(0, cut)); problem != NameProblem::None)
            return problem;
        if (cut == std::string_view::npos) return NameProblem::None;
        rest.remove_prefix(cut + 1);
    }
}

const char* NameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::None: return "is a valid name";
        case NameProblem::Empty: return "is empty or holds an empty folder name";
        case NameProblem::ParentOrSelf: return "holds a \".\" or \"..\" component";
        case NameProblem::Drive: return "names a drive";
        case NameProblem::Rooted: return "starts with \"\\\"";
        case NameProblem::Wildcard: return "holds a wildcard (\"*\" or \"?\")";
        case NameProblem::InvalidCharacter: return "holds a character names cannot hold";
        case NameProblem::TrailingDotOrBlank: return "holds a name ending in a dot or a blank";
        case NameProblem::Subfolder: return "holds a \"\\\" where one name belongs";
        case NameProblem::DeviceName: return "names a device (CON, NUL, COM1 ...)";
    }
    return "is not a valid name";
}

bool LogKeyReadsBack(const std::string& key) {
    // The profile reader trims these from both ends of a key.
    constexpr std::string_view kTrimmed(" \t\r\n\v\f\x1a");
    if (key.empty() || key.front() == ';' || key.front() == '[') return false;
    if (kTrimmed.find(key.front()) != std::string_view::npos || kTrimmed.find(key.back()) != std::string_view::npos)
        return false;
    // The length 4 is given because the set itself holds a NUL, at which a plain C string would
    // end.
    return key.find_first_of(std::string_view("=\r\n\0", 4)) == std::string::npos;
}

}  // namespace pellmark::install

namespace pellmark::install {

bool IsPlainFullPath(const std::string& path) {
    const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
    const bool share = path.rfind("\\\\", 0) == 0;
    if (!drive && !share) return false;
    size_t start = 0;
    while (start <= path.size()) {
        // Without a further separator find_first_of gives npos, which min turns into the path's
        // length; start then passes the end and the loop stops.
        const size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string part = path.substr(start, end - start);
        if (IsSelfOrParentName(part)) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace pellmark::install
