#include "tests/win/e2e_install/machine_probe.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>

#include "tests/win/driver/wait.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {
namespace {

class ComScope {
public:
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialised_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialised_;
};

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface** Out() { return &p_; }
    Interface* operator->() const { return p_; }

private:
    Interface* p_ = nullptr;
};

class RegistryKey {
public:
    RegistryKey(HKEY root, const std::string& path, REGSAM access = KEY_READ) {
        if (RegOpenKeyExA(root, path.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::string WithBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string Upper(std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// Calls visit(relative path, find data) for everything below folder, parents first.
template <class Visit>
void Walk(const std::string& folder, const std::string& relative, Visit visit) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> subfolders;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        visit(relative + name, data);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) subfolders.push_back(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    for (const std::string& name : subfolders) Walk(folder + "\\" + name, relative + name + "\\", visit);
}

void RemoveKeyTree(HKEY root, const std::string& path) {
    std::vector<std::string> subkeys;
    {
        RegistryKey key(root, path);
        if (!key.Get()) return;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumKeyExA(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            subkeys.emplace_back(name, size);
        }
    }
    for (const std::string& sub : subkeys) RemoveKeyTree(root, path + "\\" + sub);
    RegDeleteKeyA(root, path.c_str());
}

}  // namespace

// ---- Shortcuts -------------------------------------------------------------------------------

ShortcutInfo ReadShortcut(const std::string& linkFile) {
    ComScope com;
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(link.Out()))))
        throw DriverError("cannot create a shell link object");
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))))
        throw DriverError("the shell link object has no IPersistFile");
    std::wstring wide(MAX_PATH, L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, linkFile.c_str(), -1, wide.data(), static_cast<int>(wide.size()))));
    if (FAILED(file->Load(wide.c_str(), STGM_READ))) throw DriverError("cannot load the shortcut " + linkFile);
    ShortcutInfo info;
    char text[MAX_PATH] = {};
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) info.target = text;
    text[0] = 0;
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) info.workingFolder = text;
    text[0] = 0;
    if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &info.iconIndex))) info.iconFile = text;
    return info;
}

ShellFolders CurrentShellFolders() {
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const auto folder = [&](const char* name) {
        const std::optional<std::string> value = ReadRegistryString(HKEY_CURRENT_USER, key, name);
        if (!value) throw DriverError(std::string("no shell folder ") + name);
        return WithBackslash(*value);
    };
    return {folder("Desktop"), folder("Programs"), folder("Start Menu"),
            WindowsDir() + "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\"};
}

std::set<std::string> ShortcutsBelowShellFolders(const ShellFolders& shell) {
    // Longest folder first, so a Programs file is not taken for a Start Menu one.
    const std::pair<std::string, std::string> places[] = {
        {shell.programs, "Programs\\"}, {shell.startMenu, "Start Menu\\"},
        {shell.desktop, "Desktop\\"}, {shell.quickLaunch, "Quick Launch\\"}};
    std::set<std::string> found;
    for (const auto& [folder, label] : places) {
        Walk(folder.substr(0, folder.size() - 1), "", [&](const std::string& relative, const WIN32_FIND_DATAA& data) {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
            if (relative.size() < 4 || !StartsWithNoCase(relative.substr(relative.size() - 4), ".lnk")) return;
            const std::string full = folder + relative;
            for (const auto& [inner, innerLabel] : places) {
                if (StartsWithNoCase(full, inner)) {
                    found.insert(innerLabel + full.substr(inner.size()));
                    break;
                }
            }
        });
    }
    return found;
}

// ---- INI and registry ------------------------------------------------------------------------

std::optional<std::string> ReadIniValue(const std::string& file, const std::string& section, const std::string& key) {
    static const char kAbsent[] = "\x01(absent)";
    char value[4096] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, value, sizeof value, file.c_str());
    if (std::string(value) == kAbsent) return std::nullopt;
    return std::string(value);
}

bool RegistryKeyExists(HKEY root, const std::string& path) { return RegistryKey(root, path).Get() != nullptr; }

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& path, const std::string& name) {
    RegistryKey key(root, path);
    if (!key.Get()) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::string value(size, '\0');
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

std::optional<DWORD> ReadRegistryDword(HKEY root, const std::string& path, const std::string& name) {
    RegistryKey key(root, path);
    if (!key.Get()) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

void WriteRegistryString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    WriteRegistryValue(root, path, name, REG_SZ, std::string(value.c_str(), value.size() + 1));
}

void WriteRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                        const std::string& bytes) {
    HKEY key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw DriverError("cannot create the key " + path);
    const LONG result = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                       static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) throw DriverError("cannot write " + path + "\\" + name);
}

RegistryTree ReadRegistryTree(HKEY root, const std::string& path, const std::string& shownAs) {
    RegistryTree tree;
    std::vector<std::string> subkeys;
    {
        RegistryKey key(root, path);
        if (!key.Get()) return tree;
        tree[shownAs] = "(key)";
        std::vector<char> name(16384);
        std::vector<BYTE> data(1 << 16);
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = static_cast<DWORD>(name.size()), type = 0, dataSize = static_cast<DWORD>(data.size());
            if (RegEnumValueA(key.Get(), i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) !=
                ERROR_SUCCESS)
                break;
            tree[shownAs + "|" + std::string(name.data(), nameSize)] =
                std::to_string(type) + ":" + std::string(data.begin(), data.begin() + dataSize);
        }
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = static_cast<DWORD>(name.size());
            if (RegEnumKeyExA(key.Get(), i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            subkeys.emplace_back(name.data(), nameSize);
        }
    }
    for (const std::string& sub : subkeys) tree.merge(ReadRegistryTree(root, path + "\\" + sub, shownAs + "\\" + sub));
    return tree;
}

// ---- Files -----------------------------------------------------------------------------------

std::string ContentHash(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string FileTreeEntry(const std::string& bytes) { return std::to_string(bytes.size()) + " " + ContentHash(bytes); }

FileTree ReadFileTree(const std::string& folder) {
    FileTree tree;
    std::string root = folder;
    while (!root.empty() && root.back() == '\\') root.pop_back();
    Walk(root, "", [&](const std::string& relative, const WIN32_FIND_DATAA& data) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) tree[relative + "\\"] = "<dir>";
        else tree[relative] = FileTreeEntry(test::ReadFile(root + "\\" + relative));
    });
    return tree;
}

std::vector<std::string> FolderEntries(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((WithBackslash(folder) + pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do found.push_back(data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

std::string WindowsDir() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string dir = windows;
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// ---- Putting the machine back ----------------------------------------------------------------

void RemovePath(const std::string& path) {
    std::string target = path;
    while (target.size() > 3 && target.back() == '\\') target.pop_back();
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(target.c_str());
        return;
    }
    std::vector<std::string> children;
    Walk(target, "", [&](const std::string& relative, const WIN32_FIND_DATAA&) {
        if (relative.find('\\') == std::string::npos) children.push_back(relative);
    });
    for (const std::string& child : children) RemovePath(target + "\\" + child);
    RemoveDirectoryA(target.c_str());
}

void MachineRestorer::Path(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) paths_.push_back(path);
}

void MachineRestorer::Key(HKEY root, const std::string& path) {
    if (!RegistryKeyExists(root, path)) keys_.emplace_back(root, path);
}

MachineRestorer::~MachineRestorer() {
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) RemovePath(*it);
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) RemoveKeyTree(it->first, it->second);
}

}  // namespace pellmark::e2e
