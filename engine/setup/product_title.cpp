#include "engine/setup/product_title.h"

#include "engine/setup/config_values.h"

namespace pellmark::setup {

std::string ProductTitle(const std::optional<std::string>& textLine1) {
    // A blank line gives the default too: the uninstall entry is named
    // after it anyway, and its command line must carry a title for the
    // uninstaller to find its folder again.
    const std::string title = Trim(textLine1.value_or(kDefaultTitle));
    return title.empty() ? kDefaultTitle : title;
}

std::string UninstallKeyName(const std::string& title) {
    if (title.empty()) return kDefaultTitle;
    std::string name = title;
    for (auto& c : name)
        if (c == '\\') c = '-';
    return name;
}

std::string CommandLineArguments(const std::string& fullCommandLine) {
    size_t pos = 0;
    const std::string& s = fullCommandLine;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    if (pos < s.size() && s[pos] == '"') {
        const auto close = s.find('"', pos + 1);
        // A quote that is never closed makes the whole rest the program token, so there are no
        // arguments.
        pos = close == std::string::npos ? s.size() : close + 1;
    } else {
        while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t') ++pos;
    }
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    return s.substr(pos);
}

std::string TitleFromArguments(const std::string& arguments) {
    std::string title = Trim(arguments);
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (title.size() >= 2 && title.front() == '"' && title.back() == '"') title = title.substr(1, title.size() - 2);
    return title;
}

std::vector<std::string> UninstallKeyCandidates(const std::string& title) {
    if (title.empty()) return {};
    std::vector<std::string> names = {UninstallKeyName(title)};
    if (names.front() != title) names.push_back(title);
    return names;
}

namespace {

// Not FolderOrDriveOf: in a command line "/" starts a switch ("setup.exe /S"),
// so only "\" and the drive's ":" end the folder here.
std::string FolderPart(const std::string& path) {
    // The separator stays in the result, so D:setup.exe gives "D:" and a bare file name gives an
    // empty text.
    const auto p = path.find_last_of("\\:");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// The text before "setup.exe " + title at the end of the value ("setup.exe"
// in any case), or nullopt.
std::optional<std::string> TextBeforeProgramAndTitle(const std::string& value, const std::string& title) {
    const std::string program = "setup.exe ";
    const size_t tail = program.size() + title.size();
    // The size test comes first because the subtractions after it are unsigned and would wrap. For
    // C:\My App\setup.exe Tool, 24 characters long, the tail is 10 + 4 = 14, so start is 10 and
    // the result is C:\My App\.
    if (value.size() < tail || value.compare(value.size() - title.size(), title.size(), title) != 0) return std::nullopt;
    const size_t start = value.size() - tail;
    if (!EqualsIgnoringCase(std::string_view(value).substr(start, program.size()), program)) return std::nullopt;
    return value.substr(0, start);
}

}  // namespace

std::optional<std::string> FolderFromUninstallString(const std::string& uninstallString, const std::string& title) {
    const std::string value = Trim(uninstallString);
    std::string folder;
    if (!value.empty() && value.front() == '"') {
        const auto close = value.find('"', 1);
        if (close != std::string::npos) folder = FolderPart(value.substr(1, close - 1));
    } else if (auto before = TextBeforeProgramAndTitle(value, title)) {
        folder = *before;
    } else {
        folder = FolderPart(value);
    }
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::optional<std::string> FindUninstallFolder(const std::string& arguments, const UninstallStringReader& read) {
    const std::string title = TitleFromArguments(arguments);
    for (const auto& keyName : UninstallKeyCandidates(title)) {
        const auto value = read(keyName);
        // An absent or empty value, like one that yields no folder, moves the search on to the
        // next key name. An empty title has no candidates, so nothing is read at all.
        if (!value || value->empty()) continue;
        if (auto folder = FolderFromUninstallString(*value, title)) return folder;
    }
    return std::nullopt;
}

}  // namespace pellmark::setup
