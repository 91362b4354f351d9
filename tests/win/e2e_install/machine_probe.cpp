/*
 * Inspects and restores a machine for installation tests: it reads shortcuts, INI values, registry
 * keys and file trees into strings, writes registry values, and deletes files and keys again. Text
 * is widened by WideOf right before a Unicode Windows call and narrowed by Utf8Of on the way back.
 * Walk does the folder recursion, and ReadFileTree, ShortcutsBelowShellFolders and RemovePath each
 * hand it a visitor. Registry reads go through RegistryKey, whose null handle stands for a key
 * that could not be opened. MachineRestorer has to be told of a path or key before a scenario
 * creates it, since it records just those that are missing at that moment.
 */
#include "tests/win/e2e_install/machine_probe.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>

#include "tests/win/driver/wait.h"
#include "tests/win/support/scratch.h"
#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {
namespace {

// The probes take and give UTF-8 and call the Unicode functions: this
// program runs in the system's code page, which cannot name everything an
// installation makes.
// A registry value's bytes as the installation wrote them through the
// "...A" calls in UTF-8: string types in UTF-8, other types as stored.
std::string ValueBytes(DWORD type, const BYTE* data, DWORD size) {
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return std::string(reinterpret_cast<const char*>(data), size);
    // The size is in bytes, so it is halved to count UTF-16 units. Stored NULs stay in the string:
    // a REG_SZ "ab" of 6 bytes becomes 3 units, the last one NUL.
    return e2e::Utf8Of(std::wstring(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t)));
}

// Keeps COM initialised on this thread for one scope. S_FALSE, meaning the thread was already
// initialised, also counts as success and needs its own CoUninitialize; a real failure must not be
// balanced by one.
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

// Owns one COM reference and releases it at scope end. Copying is disabled because two owners
// would release the same reference twice.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // For calls that store a new reference through a pointer argument. It does not release a
    // pointer already held, so use it on an empty ComPtr.
    Interface** Out() { return &p_; }
    Interface* operator->() const { return p_; }

private:
    Interface* p_ = nullptr;
};

// Owns an open key handle. A missing key and one that refuses the requested access both give a
// null Get(), so callers cannot tell them apart.
class RegistryKey {
public:
    RegistryKey(HKEY root, const std::string& path, REGSAM access = KEY_READ) {
        // Null is the one sign of failure that callers and the destructor test, so it is set again
        // here whatever the failed call left behind.
        if (RegOpenKeyExW(root, e2e::WideOf(path).c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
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

// An empty folder stays empty; adding a backslash to it would name the root of the current drive.
std::string WithBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string Upper(const std::string& text) {
    std::wstring wide = e2e::WideOf(text);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return e2e::Utf8Of(wide);
}

// Sizes are UTF-8 byte counts. The size test comes first, so a text shorter than the prefix is
// simply no match.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// Calls visit(relative path, attributes) for everything below folder, parents first.
template <class Visit>
void Walk(const std::string& folder, const std::string& relative, Visit visit) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(e2e::WideOf(folder + "\\*").c_str(), &data);
    // A folder that is missing or cannot be listed produces no visits and no error.
    if (search == INVALID_HANDLE_VALUE) return;
    // Subfolders are entered after this folder's search is closed, so just one search handle is
    // open at a time however deep the tree goes.
    std::vector<std::string> subfolders;
    do {
        const std::string name = e2e::Utf8Of(data.cFileName);
        // Following these two entries would recurse into the same folder or its parent without
        // end.
        if (name == "." || name == "..") continue;
        visit(relative + name, data.dwFileAttributes);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) subfolders.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    // For folder "C:\A" and subfolder "B" this walks "C:\A\B" with the prefix "B\", so a file x
    // there is visited as "B\x". The visitor is copied at each level, so it must gather its
    // results through references.
    for (const std::string& name : subfolders) Walk(folder + "\\" + name, relative + name + "\\", visit);
}

void RemoveKeyTree(HKEY root, const std::string& path) {
    // Names are collected before anything is deleted, because deleting a subkey shifts the indexes
    // the enumeration runs on. The inner scope also closes the handle before the key itself is
    // deleted.
    std::vector<std::string> subkeys;
    {
        RegistryKey key(root, path);
        if (!key.Get()) return;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // Set again on each pass: the call replaces it with the length of the name found. Key
            // names have at most 255 characters, so 256 leaves room for the NUL.
            DWORD size = 256;
            if (RegEnumKeyExW(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            subkeys.push_back(e2e::Utf8Of(std::wstring(name, size)));
        }
    }
    for (const std::string& sub : subkeys) RemoveKeyTree(root, path + "\\" + sub);
    // RegDeleteKeyW refuses a key that still has subkeys, which is why the recursion above comes
    // first.
    RegDeleteKeyW(root, e2e::WideOf(path).c_str());
}

// The whole file; throws DriverError when it cannot be read.
std::string ReadWholeFile(const std::string& path) {
    const HANDLE h = CreateFileW(e2e::WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw DriverError("cannot read " + path);
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

}  // namespace

// ---- Shortcuts -------------------------------------------------------------------------------

ShortcutInfo ReadShortcut(const std::string& linkFile) {
    // Declared before the two interface pointers so that it is destroyed after them: they must be
    // released before CoUninitialize, also when one of the throws below is taken.
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Out()))))
        throw DriverError("cannot create a shell link object");
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))))
        throw DriverError("the shell link object has no IPersistFile");
    if (FAILED(file->Load(e2e::WideOf(linkFile).c_str(), STGM_READ)))
        throw DriverError("cannot load the shortcut " + linkFile);
    ShortcutInfo info;
    constexpr int kSize = 4 * MAX_PATH;
    wchar_t text[kSize] = {};
    // SLGP_RAWPATH returns the target as stored, with environment variables such as %windir%
    // unexpanded. A getter that fails leaves its field of info empty.
    if (SUCCEEDED(link->GetPath(text, kSize, nullptr, SLGP_RAWPATH))) info.target = e2e::Utf8Of(text);
    // The buffer is shared by the three getters, so it is emptied to keep one answer from showing
    // up as the next.
    text[0] = 0;
    if (SUCCEEDED(link->GetWorkingDirectory(text, kSize))) info.workingFolder = e2e::Utf8Of(text);
    text[0] = 0;
    if (SUCCEEDED(link->GetIconLocation(text, kSize, &info.iconIndex))) info.iconFile = e2e::Utf8Of(text);
    return info;
}

ShellFolders CurrentShellFolders() {
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const auto folder = [&](const char* name) {
        const std::optional<std::string> value = ReadRegistryString(HKEY_CURRENT_USER, key, name);
        // A missing value throws instead of giving an empty folder, because
        // ShortcutsBelowShellFolders cuts the last character off each folder and needs one to be
        // there.
        if (!value) throw DriverError(std::string("no shell folder ") + name);
        return WithBackslash(*value);
    };
    // The order must match the fields of ShellFolders: desktop, programs, startMenu, quickLaunch.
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
        // Walk adds its own backslash, so the trailing one is cut off here; each folder must
        // therefore be non-empty and end with one.
        Walk(folder.substr(0, folder.size() - 1), "", [&](const std::string& relative, DWORD attributes) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
            if (relative.size() < 4 || !StartsWithNoCase(relative.substr(relative.size() - 4), ".lnk")) return;
            const std::string full = folder + relative;
            // The label comes from the first place that contains the file, not from the folder
            // being walked. With Start Menu "C:\S\" and Programs "C:\S\Programs\", the file
            // "C:\S\Programs\A\x.lnk" is met in both walks, gets "Programs\A\x.lnk" both times,
            // and the set keeps one.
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
    // Passed as the default text, so that an absent key can be told from one that is present with
    // an empty value.
    static const wchar_t kAbsent[] = L"\x01(absent)";
    wchar_t value[4096] = {};
    // A missing file or section gives the default too, and so ends as nullopt. Values are cut at
    // 4095 characters, the buffer less its NUL.
    GetPrivateProfileStringW(e2e::WideOf(section).c_str(), e2e::WideOf(key).c_str(), kAbsent, value, 4096, e2e::WideOf(file).c_str());
    if (std::wstring(value) == kAbsent) return std::nullopt;
    return e2e::Utf8Of(value);
}

bool RegistryKeyExists(HKEY root, const std::string& path) { return RegistryKey(root, path).Get() != nullptr; }

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& path, const std::string& name) {
    RegistryKey key(root, path);
    if (!key.Get()) return std::nullopt;
    const std::wstring wideName = e2e::WideOf(name);
    DWORD type = 0, size = 0;
    // The first call passes no buffer and just asks for the type and the size in bytes; the second
    // fetches the data.
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The registry stores strings with or without a closing NUL, so any at the end are dropped:
    // "ab" stored in 6 bytes gives 3 units, then 2.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return e2e::Utf8Of(value);
}

std::optional<DWORD> ReadRegistryDword(HKEY root, const std::string& path, const std::string& name) {
    RegistryKey key(root, path);
    if (!key.Get()) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    // size goes in as 4, so a value with more data makes the call fail and gives nullopt.
    if (RegQueryValueExW(key.Get(), e2e::WideOf(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

void WriteRegistryString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    // The extra byte takes in the terminator of c_str(), because WriteRegistryValue adds none
    // itself: "ab" goes in as 3 bytes and is stored as 6.
    WriteRegistryValue(root, path, name, REG_SZ, std::string(value.c_str(), value.size() + 1));
}

void WriteRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                        const std::string& bytes) {
    HKEY key;
    // Opens the key when it exists, and otherwise creates it together with missing parents.
    if (RegCreateKeyExW(root, e2e::WideOf(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw DriverError("cannot create the key " + path);
    // String types go in as UTF-16, their NULs included.
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    // A named variable because data points into it until RegSetValueExW returns.
    const std::wstring wide = text ? e2e::WideOf(bytes) : std::wstring();
    const BYTE* data = text ? reinterpret_cast<const BYTE*>(wide.data()) : reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD size = static_cast<DWORD>(text ? wide.size() * sizeof(wchar_t) : bytes.size());
    // The result is kept so that the key is closed before a failure throws.
    const LONG result = RegSetValueExW(key, e2e::WideOf(name).c_str(), 0, type, data, size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) throw DriverError("cannot write " + path + "\\" + name);
}

RegistryTree ReadRegistryTree(HKEY root, const std::string& path, const std::string& shownAs) {
    RegistryTree tree;
    std::vector<std::string> subkeys;
    {
        RegistryKey key(root, path);
        if (!key.Get()) return tree;
        // Gives the key an entry of its own, so that a key without values or subkeys still shows
        // in a comparison.
        tree[shownAs] = "(key)";
        std::vector<wchar_t> name(16384);
        std::vector<BYTE> data(1 << 17);
        for (DWORD i = 0;; ++i) {
            // Both sizes are reset on each pass, since the call overwrites them with the lengths
            // it found.
            DWORD nameSize = static_cast<DWORD>(name.size()), type = 0, dataSize = static_cast<DWORD>(data.size());
            if (RegEnumValueW(key.Get(), i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) !=
                ERROR_SUCCESS)
                break;
            // With shownAs "K", a REG_SZ value Name holding "ab" becomes "K|Name" -> "1:ab"
            // followed by its stored NUL. The type number is part of the text, so a change of type
            // alone counts as a difference.
            tree[shownAs + "|" + e2e::Utf8Of(std::wstring(name.data(), nameSize))] =
                std::to_string(type) + ":" + ValueBytes(type, data.data(), dataSize);
        }
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = static_cast<DWORD>(name.size());
            if (RegEnumKeyExW(key.Get(), i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            subkeys.push_back(e2e::Utf8Of(std::wstring(name.data(), nameSize)));
        }
    }
    // Recursion starts after the block above has closed the key and freed its large buffers, so
    // they do not pile up with depth.
    for (const std::string& sub : subkeys) tree.merge(ReadRegistryTree(root, path + "\\" + sub, shownAs + "\\" + sub));
    return tree;
}

// ---- Files -----------------------------------------------------------------------------------

std::string ContentHash(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // Without the cast, a signed char such as 0xE9 would be sign-extended and flip the upper
        // 56 bits of the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Sixteen digits and the NUL; the format pads with zeros, so the length is the same for each
    // hash.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// An empty file gives "0 cbf29ce484222325", the hash's starting value.
std::string FileTreeEntry(const std::string& bytes) { return std::to_string(bytes.size()) + " " + ContentHash(bytes); }

FileTree ReadFileTree(const std::string& folder) {
    FileTree tree;
    std::string root = folder;
    while (!root.empty() && root.back() == '\\') root.pop_back();
    Walk(root, "", [&](const std::string& relative, DWORD attributes) {
        // A file that cannot be opened makes ReadWholeFile throw, so the caller gets no partial
        // tree.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) tree[relative + "\\"] = "<dir>";
        else tree[relative] = FileTreeEntry(ReadWholeFile(root + "\\" + relative));
    });
    return tree;
}

// Matching folders are listed as well as files, and unlike Walk this keeps "." and ".." when the
// pattern matches them. No match gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(e2e::WideOf(WithBackslash(folder) + pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do found.push_back(e2e::Utf8Of(data.cFileName));
    while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

std::string WindowsDir() {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::string dir = e2e::Utf8Of(windows);
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and the one in Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// ---- Putting the machine back ----------------------------------------------------------------

void RemovePath(const std::string& path) {
    // Trailing backslashes go, but a drive root such as "C:\" keeps its own: at 3 characters the
    // loop stops.
    std::string target = path;
    while (target.size() > 3 && target.back() == '\\') target.pop_back();
    const std::wstring wide = e2e::WideOf(target);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Windows refuses to delete a read-only file or folder, so the attributes are cleared first;
    // the old ones, read above, still tell which kind it is.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(wide.c_str());
        return;
    }
    std::vector<std::string> children;
    Walk(target, "", [&](const std::string& relative, DWORD) {
        // Walk reports the whole subtree, but a name without a backslash is a direct child. Deeper
        // entries are left to the recursive calls, and deletion waits until the listing is
        // complete.
        if (relative.find('\\') == std::string::npos) children.push_back(relative);
    });
    for (const std::string& child : children) RemovePath(target + "\\" + child);
    // Succeeds on an empty folder only, so the children have to go first.
    RemoveDirectoryW(wide.c_str());
}

void MachineRestorer::Path(const std::string& path) {
    if (GetFileAttributesW(e2e::WideOf(path).c_str()) == INVALID_FILE_ATTRIBUTES) paths_.push_back(path);
}

void MachineRestorer::Key(HKEY root, const std::string& path) {
    if (!RegistryKeyExists(root, path)) keys_.emplace_back(root, path);
}

MachineRestorer::~MachineRestorer() {
    // Newest first, so something named after its parent is removed before it. A path or key that
    // is already gone does no harm, as both removers return early when they find nothing.
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) RemovePath(*it);
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) RemoveKeyTree(it->first, it->second);
}

}  // namespace pellmark::e2e
