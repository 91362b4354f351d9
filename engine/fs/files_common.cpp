// Path text helpers shared by every platform.
#include "engine/fs/files.h"

namespace pellmark {
namespace files {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    std::string n = name;
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
    const char last = folder.back();
    if (last == '\\' || last == '/') return folder + n;
    return folder + "\\" + n;
}

}  // namespace files
}  // namespace pellmark
