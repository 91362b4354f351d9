// install.cfg read through the Windows profile functions, whole: values and
// sections of any length (the buffers grow until the text fits).
#pragma once

#include <string>
#include <vector>

#include "engine/setup/ini_source.h"

namespace pellmark::win32 {

class ProfileIni : public setup::IniSource {
public:
    // A full path; a missing file reads as an empty one.
    explicit ProfileIni(std::string path) : path_(std::move(path)) {}

    std::optional<std::string> Value(const std::string& section, const std::string& key) const override;
    std::vector<std::string> SectionLines(const std::string& section) const override;

private:
    std::string path_;
};

}  // namespace pellmark::win32
