#include "tools/common/host_paths.h"

#include "engine/fs/files.h"

namespace pellmark {

std::filesystem::path FsPath(const std::string& path) {
    const std::string host = files::HostPath(path);
    return std::filesystem::path(std::u8string(host.begin(), host.end()));
}

std::string FsText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pellmark
