// Test program that changes the machine through the Win32 machines from a
// process with the UTF-8 code page, as setup.exe does. Its one argument
// names a script file (UTF-8), one change a line, fields split by tabs
// (<root> is HKCU or HKLM, <hex> a value's bytes as hex digits):
//   write <file> <section> <key> <value>      an INI value
//   delete <file> <section> <key>
//   regstring <root> <key> <name> <text>      REG_SZ, the key path made
//   regdata <root> <key> <name> <type> <hex>  in an existing key
//   regread <root> <key> <name>               "<type> <hex>" to <script>.out
//   regdelete <root> <key> <name>
//   regdeletekey <root> <key>                 when empty
//   regdeletetree <root> <key>
//   shortcut <link file> <target> <working folder> <icon file>
//   linktarget <link file>                    its target, through IShellLinkW,
//                                             in UTF-8 to <script>.out
// It stops at the first change that fails, writes "ok" or the failure to
// "<script>.result" and exits 0 or 1.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/setup/product_title.h"
#include "win32/install/text_file.h"
#include "win32/install/win32_install_machine.h"
#include "win32/install/win32_uninstall_machine.h"
#include "win32/ui/wide_text.h"

namespace {

using namespace pellmark;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

setup::RegistryRoot RootNamed(const std::string& name) {
    return name == "HKLM" ? setup::RegistryRoot::LocalMachine : setup::RegistryRoot::CurrentUser;
}

std::string Hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex;
}

std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The link's target as IShellLinkW reads it in this process.
std::string LinkTarget(const std::string& linkFile) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string target = "(unreadable)";
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(ui::WideFromUtf8(linkFile).c_str(), STGM_READ))) {
        wchar_t path[1024] = {};
        if (SUCCEEDED(link->GetPath(path, 1024, nullptr, SLGP_RAWPATH))) target = ui::Utf8FromWide(path);
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return target;
}

std::string Run(const std::string& script) {
    const std::optional<std::string> text = win32::ReadWholeFile(script);
    if (!text) return "cannot read the script";
    win32::Win32InstallMachine machine;
    win32::Win32UninstallMachine uninstaller;
    std::string out;
    std::stringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = Fields(line);
        try {
            if (f.size() == 5 && f[0] == "write") {
                machine.WriteIniValue(f[1], f[2], f[3], f[4]);
            } else if (f.size() == 4 && f[0] == "delete") {
                machine.DeleteIniValue(f[1], f[2], f[3]);
            } else if (f.size() == 5 && f[0] == "regstring") {
                machine.WriteRegistryString(RootNamed(f[1]), f[2], f[3], f[4]);
            } else if (f.size() == 6 && f[0] == "regdata") {
                machine.WriteRegistryData(RootNamed(f[1]), f[2], f[3],
                                          {static_cast<uint32_t>(std::stoul(f[4])), Unhex(f[5])});
            } else if (f.size() == 4 && f[0] == "regread") {
                const auto data = machine.ReadRegistryData(RootNamed(f[1]), f[2], f[3]);
                out += data ? std::to_string(data->type) + " " + Hex(data->bytes) + "\n" : "absent\n";
            } else if (f.size() == 4 && f[0] == "regdelete") {
                uninstaller.DeleteRegistryValue(RootNamed(f[1]), f[2], f[3]);
            } else if (f.size() == 3 && f[0] == "regdeletekey") {
                uninstaller.DeleteEmptyRegistryKey(RootNamed(f[1]), f[2]);
            } else if (f.size() == 3 && f[0] == "regdeletetree") {
                uninstaller.DeleteRegistryKeyTree(RootNamed(f[1]), f[2]);
            } else if (f.size() == 5 && f[0] == "shortcut") {
                machine.SaveShortcut({f[2], f[3], f[4]}, f[1]);
            } else if (f.size() == 2 && f[0] == "linktarget") {
                out += LinkTarget(f[1]) + "\n";
            } else if (!line.empty()) {
                return "not a change: " + line;
            }
        } catch (const std::exception& e) {
            return line + ": " + e.what();
        }
    }
    win32::ReplaceWholeFile(script + ".out", out);
    return "ok";
}

}  // namespace

int main() {
    const std::string script = setup::CommandLineArguments(GetCommandLineA());
    const std::string result = GetACP() == 65001 ? Run(script) : "not a UTF-8 process";
    win32::ReplaceWholeFile(script + ".result", result);
    return result == "ok" ? 0 : 1;
}
