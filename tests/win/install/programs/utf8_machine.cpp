// Test program that changes INI values through the Win32 machine from a
// process with the UTF-8 code page, as setup.exe does. Its one argument
// names a script file (UTF-8), one change a line, fields split by tabs:
//   write <file> <section> <key> <value>
//   delete <file> <section> <key>
// It stops at the first change that fails, writes "ok" or the failure to
// "<script>.result" and exits 0 or 1.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/setup/product_title.h"
#include "win32/install/text_file.h"
#include "win32/install/win32_install_machine.h"

namespace {

using namespace pellmark;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

std::string Run(const std::string& script) {
    const std::optional<std::string> text = win32::ReadWholeFile(script);
    if (!text) return "cannot read the script";
    win32::Win32InstallMachine machine;
    std::stringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = Fields(line);
        try {
            if (f.size() == 5 && f[0] == "write") {
                machine.WriteIniValue(f[1], f[2], f[3], f[4]);
            } else if (f.size() == 4 && f[0] == "delete") {
                machine.DeleteIniValue(f[1], f[2], f[3]);
            } else if (!line.empty()) {
                return "not a change: " + line;
            }
        } catch (const std::exception& e) {
            return line + ": " + e.what();
        }
    }
    return "ok";
}

}  // namespace

int main() {
    const std::string script = setup::CommandLineArguments(GetCommandLineA());
    const std::string result = GetACP() == 65001 ? Run(script) : "not a UTF-8 process";
    win32::ReplaceWholeFile(script + ".result", result);
    return result == "ok" ? 0 : 1;
}
