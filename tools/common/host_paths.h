// std::filesystem paths from the tools' text and back. The tools' text is
// UTF-8 (on Windows through the manifest's process code page), but the
// library's own narrow conversion on Windows is not: there it goes through
// the C runtime's locale, and "café" would reach the system as "cafÃ©".
// Outside Windows the bytes pass unchanged either way.
#pragma once

#include <filesystem>
#include <string>

namespace pellmark {

// The path, in the host's own form ("\" -> "/" outside Windows).
std::filesystem::path FsPath(const std::string& path);
// The path's text as the tools hold it.
std::string FsText(const std::filesystem::path& path);

}  // namespace pellmark
