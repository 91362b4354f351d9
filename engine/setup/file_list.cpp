#include "engine/setup/file_list.h"

#include <optional>

#include "engine/core/paths.h"
#include "engine/core/text.h"

namespace pellmark::setup {

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // CR LF must be skipped as one line end, or each pair would add an empty line to the
        // result.
        const size_t skip = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        text.remove_prefix(end + skip);
    }
    return lines;
}

namespace {

// Takes every field that ends with the separator off the front of the line
// and applies it to the folder.
void ApplyFields(std::string& line, char separator, std::string& folder, const FolderContext& folders) {
    std::string field;
    while (line.find(separator) != std::string::npos) {
        SplitAtFirst(line, separator, field);
        folder = ApplyDestinationField(folder, field, folders);
    }
}

}  // namespace

std::optional<FileEntry> ParseFileListLine(const std::string& line, const FolderContext& folders,
                                           const std::string& workDir) {
    if (line.empty()) return std::nullopt;
    std::string rest = line, folder;
    ApplyFields(rest, '\t', folder, folders);
    ApplyFields(rest, ',', folder, folders);
    FileEntry entry;
    entry.target = folder + FileNameOf(rest);
    entry.source = workDir + (rest.size() > 3 ? rest.substr(3) : std::string());
    return entry;
}

std::vector<FileEntry> BuildFileLists(const std::vector<std::string>& lines, const FolderContext& folders,
                                      const std::string& workDir) {
    std::vector<FileEntry> entries;
    for (const auto& line : lines)
        if (auto entry = ParseFileListLine(line, folders, workDir)) entries.push_back(std::move(*entry));
    return entries;
}

}  // namespace pellmark::setup
