/*
 * Carries out the file, folder, INI and registry work that install and uninstall share, holding no
 * state between calls. A removal first looks at what stands at the path, then hands an error code
 * to ThrowUnlessGone, which accepts a thing already gone and throws for the rest. Single INI
 * values go one of two ways: where IsMappedToRegistry says so the Windows profile functions handle
 * them, otherwise the whole file is decoded, edited in memory and written back. Registry changes
 * open the key first, so a key that cannot be opened is settled before anything is altered.
 */
#include "win32/install/win32_machine.h"

#include <windows.h>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/install/empty_ini.h"
#include "engine/install/ini_editor.h"
#include "engine/install/ini_file_encoding.h"
#include "engine/install/registry_key_path.h"
#include "win32/install/registry_writer.h"
#include "win32/install/text_file.h"
#include "win32/os/code_pages_win32.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"
#include "win32/setup/profile_ini.h"
#include "win32/setup/registry.h"

namespace pellmark::win32 {

namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(StripTrailingBackslash(path).c_str()); }

// Windows tells two cases apart: the last name is missing, or a folder on the way to it is. Either
// way there is nothing left to remove.
bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A removal that failed with `error`: nothing to do when the thing is gone.
void ThrowUnlessGone(const std::string& message, const std::string& what, DWORD error) {
    // Success passes as well, so DeleteRegistryValue and DeleteEmptyRegistryKey can hand over a
    // registry call's return code untested.
    if (error == ERROR_SUCCESS || IsGone(error)) return;
    throw WithContext(Exception(message), what, SystemErrorText(error));
}

std::string KeyText(setup::RegistryRoot root, const std::string& keyPath) {
    return RootKeyOf(root).name + "\\" + keyPath;
}

// Registry calls return their error code and do not report it through GetLastError, so the code
// has to be passed in as rc.
Exception RegistryFailure(const std::string& name, setup::RegistryRoot root, const std::string& keyPath, LONG rc) {
    return WithContext(Exception("Cannot write the registry value \"" + name + "\""),
                       RootKeyOf(root).name + "\\" + keyPath, SystemErrorText(static_cast<DWORD>(rc)));
}

// Sub-keys and values of an open key; nullopt when the query fails.
std::optional<DWORD> EntryCount(HKEY key) {
    DWORD subKeys = 0, values = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    // Zero only when both are zero: no sub-keys and two values give 2, so a key holding nothing
    // but values is not taken for empty.
    return subKeys + values;
}

// Whether Windows keeps this INI file's sections in the registry (the
// IniFileMapping key names it: win.ini, system.ini and the like). Only the
// profile functions reach such a file's values; they store them as Unicode.
bool IsMappedToRegistry(const std::string& iniFile) {
    // Only the file name counts, not the folder: D:\app\win.ini is looked up as win.ini.
    const std::string name = FileNameOf(iniFile);
    // Without a name the path below would be that of the IniFileMapping key itself, and its
    // existence says nothing about this file.
    if (name.empty()) return false;
    RegistryKey key;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                         ("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\" + name).c_str(), 0,
                         KEY_READ, key.Out()) == ERROR_SUCCESS;
}

// An INI file's text in the process code page, in the file's own encoding
// (a missing file: a new one, empty). Windows' profile functions would read
// a file without a mark in the process code page, and rewrite all of it so
// on every write: the text is read and changed here instead.
std::optional<install::IniFileText> ReadIniFile(const std::string& iniFile, bool& missing) {
    const std::optional<std::string> bytes = ReadWholeFile(iniFile);
    // Three outcomes for the caller: missing set with an empty text, a decoded text, or nullopt
    // for bytes that do not decode. Missing means only that nothing could be read; IniFileToChange
    // checks whether the file is there after all.
    missing = !bytes;
    if (!bytes) return install::IniFileText{};
    return install::DecodeIniFile(text::PlatformCodePages(), *bytes, CurrentCodePages());
}

// The text of an INI file about to change, or an error naming it: a file
// whose bytes do not read as its encoding is left as it is.
install::IniFileText IniFileToChange(const std::string& iniFile, const std::string& message) {
    bool missing = false;
    std::optional<install::IniFileText> file = ReadIniFile(iniFile, missing);
    // A file that exists but could not be read must not pass for a new one: the edit would start
    // from an empty text and WriteIniFile would replace all its other values.
    if (missing && GetFileAttributesA(iniFile.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw WithContext(Exception(message), iniFile, LastErrorText());
    if (!file)
        throw WithContext(Exception(message), iniFile,
                          "Its text is not valid in its encoding (system code page " +
                              std::to_string(CurrentCodePages().systemLegacy) + " without a byte order mark)");
    return *file;
}

void WriteIniFile(const std::string& iniFile, const install::IniFileText& file, const std::string& message) {
    // Encoding comes before the file is touched, so a text that cannot be encoded throws while the
    // old contents still stand.
    const std::optional<std::string> bytes = install::EncodeIniFile(text::PlatformCodePages(), file, CurrentCodePages());
    if (!bytes) throw WithContext(Exception(message), iniFile, "The text is not valid in the process code page");
    ReplaceWholeFile(iniFile, *bytes);
}

}  // namespace

bool Win32Machine::FileExists(const std::string& path) const {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32Machine::FolderExists(const std::string& path) const {
    const DWORD attributes = AttributesOf(path);
    // The failure value has all bits set, the directory bit too, so it has to be ruled out before
    // that bit means anything.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32Machine::FolderIsEmpty(const std::string& folder) const {
    if (!FolderExists(folder)) return false;
    WIN32_FIND_DATAA found;
    const UniqueFind search(FindFirstFileA((IncludeTrailingBackslash(folder) + "*").c_str(), &found));
    if (!search) return false;  // unreadable: not known to be empty
    bool empty = true;
    // The search starts with its first entry already in found, so that one is tested before
    // FindNextFileA runs. A folder with only . and .. stays empty; the first other name ends the
    // loop.
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") empty = false;
    } while (empty && FindNextFileA(search.Get(), &found));
    return empty;
}

std::optional<std::string> Win32Machine::ReadTextFile(const std::string& path) const { return ReadWholeFile(path); }

bool Win32Machine::IniFileIsEmpty(const std::string& iniFile) const {
    bool missing = false;
    const std::optional<install::IniFileText> file = ReadIniFile(iniFile, missing);
    // A file that does not read as text is not known to be empty.
    return !missing && file && install::IniTextIsEmpty(file->text);
}

bool Win32Machine::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const {
    // The namespace is needed: the bare name would find this method, not the free function.
    return win32::RegistryKeyExists(RootKeyOf(root), keyPath);
}

setup::RegistryValue Win32Machine::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                     const std::string& name) const {
    const install::RegistryKeyPath path = install::NormalisedKeyPath(keyPath);
    if (path.NamesRoot()) return {setup::RegistryValue::Kind::KeyMissing, ""};
    return Win32Registry().Read(root, path.text, name);
}

bool Win32Machine::RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const {
    RegistryKey key;
    if (OpenKeyPath(RootKeyOf(root), keyPath, KEY_READ, key) != ERROR_SUCCESS) return false;
    // An unknown count is an empty optional, which never equals 0: a key that cannot be queried is
    // not called empty.
    return EntryCount(key.Get()) == DWORD{0};
}

void Win32Machine::RemoveFile(const std::string& path) {
    constexpr const char* kMessage = "Cannot remove the file";
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ThrowUnlessGone(kMessage, path, GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ThrowUnlessGone(kMessage, path, ERROR_ACCESS_DENIED);
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // DeleteFileA refuses a read-only file. Only that bit is cleared: 0x21, archive and read-only,
    // becomes 0x20.
    if (readOnly && !SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        throw WithContext(Exception(kMessage), path, LastErrorText());
    if (DeleteFileA(path.c_str())) return;
    // Kept now, because putting the attribute back can change the last error.
    const DWORD error = GetLastError();
    // A file that stays keeps its attribute: a failed removal changes nothing.
    if (readOnly) SetFileAttributesA(path.c_str(), attributes);
    ThrowUnlessGone(kMessage, path, error);
}

void Win32Machine::RemoveEmptyFolder(const std::string& folder) {
    constexpr const char* kMessage = "Cannot remove the folder";
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) return ThrowUnlessGone(kMessage, folder, GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ThrowUnlessGone(kMessage, folder, ERROR_DIRECTORY);
    if (IsRootPath(folder)) return ThrowUnlessGone(kMessage, folder, ERROR_ACCESS_DENIED);
    if (!FolderIsEmpty(folder)) return ThrowUnlessGone(kMessage, folder, ERROR_DIR_NOT_EMPTY);
    // RemoveDirectoryA itself refuses a folder with entries, so a file that arrives after the
    // check above is not lost.
    if (RemoveDirectoryA(StripTrailingBackslash(folder).c_str())) return;
    ThrowUnlessGone(kMessage, folder, GetLastError());
}

void Win32Machine::DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) {
    const std::string message = "Cannot delete the INI value " + section + "\\" + key;
    if (IsMappedToRegistry(iniFile)) {
        // A null value makes the call delete the key; an empty string would store an empty value.
        if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, iniFile.c_str()))
            ThrowUnlessGone(message, iniFile, GetLastError());
        return;
    }
    // Deleting from a missing file would create it.
    if (!FileExists(iniFile)) return;
    install::IniFileText file = IniFileToChange(iniFile, message);
    std::string edited = install::WithoutIniValue(file.text, section, key);
    if (edited == file.text) return;
    file.text = std::move(edited);
    WriteIniFile(iniFile, file, message);
}

void Win32Machine::DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) {
    const std::string message = "Cannot delete the registry value \"" + name + "\"";
    RegistryKey key;
    const LONG rc = OpenKeyPath(RootKeyOf(root), keyPath, KEY_SET_VALUE, key);
    // A missing key means the value is gone too, so ThrowUnlessGone lets it pass.
    if (rc != ERROR_SUCCESS) return ThrowUnlessGone(message, KeyText(root, keyPath), static_cast<DWORD>(rc));
    ThrowUnlessGone(message, KeyText(root, keyPath), static_cast<DWORD>(RegDeleteValueA(key.Get(), name.c_str())));
}

void Win32Machine::DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) {
    constexpr const char* kMessage = "Cannot delete the registry key";
    const std::string what = KeyText(root, keyPath);
    RegistryKey key;
    const LONG rc = OpenKeyPath(RootKeyOf(root), keyPath, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return ThrowUnlessGone(kMessage, what, static_cast<DWORD>(rc));
    const std::optional<DWORD> entries = EntryCount(key.Get());
    if (!entries) return ThrowUnlessGone(kMessage, what, ERROR_ACCESS_DENIED);
    if (*entries != 0) return ThrowUnlessGone(kMessage, what, ERROR_DIR_NOT_EMPTY);
    // Windows keeps a deleted key until its last handle is closed, so this one is closed first.
    key.Reset();
    const std::string path = install::NormalisedKeyPath(keyPath).text;
    // RegDeleteKeyA refuses a key with sub-keys but takes values along without asking, so the
    // count above is what protects values.
    ThrowUnlessGone(kMessage, what, static_cast<DWORD>(RegDeleteKeyA(RootKeyOf(root).handle, path.c_str())));
}

std::optional<std::string> Win32Machine::ReadIniValue(const std::string& iniFile, const std::string& section,
                                                      const std::string& key) const {
    if (IsMappedToRegistry(iniFile)) return ProfileIni(iniFile).Value(section, key);
    bool missing = false;
    const std::optional<install::IniFileText> file = ReadIniFile(iniFile, missing);
    if (missing) return std::nullopt;
    if (file) return install::IniValueIn(file->text, section, key);
    // Bytes that do not read as the file's encoding: the value as they are.
    const std::optional<std::string> bytes = ReadWholeFile(iniFile);
    // Unlike IniFileToChange, reading does not give up here: the lookup runs on the raw bytes, and
    // the value comes back undecoded.
    return bytes ? install::IniValueIn(*bytes, section, key) : std::nullopt;
}

void Win32Machine::WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                                 const std::string& value) {
    const std::string message = "Cannot write the INI value " + section + "\\" + key;
    if (IsMappedToRegistry(iniFile)) {
        if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), iniFile.c_str()))
            throw WithContext(Exception(message), iniFile, LastErrorText());
        return;
    }
    // A missing file gives an empty text here, so the first value written creates the file;
    // DeleteIniValue returns before this point in the same case.
    install::IniFileText file = IniFileToChange(iniFile, message);
    file.text = install::WithIniValue(file.text, section, key, value);
    WriteIniFile(iniFile, file, message);
}

std::optional<install::RegistryData> Win32Machine::ReadRegistryData(setup::RegistryRoot root,
                                                                    const std::string& keyPath,
                                                                    const std::string& name) const {
    RegistryKey key;
    if (OpenKeyPath(RootKeyOf(root), keyPath, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return std::nullopt;
    // The size first, and again should the value grow between the calls.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        std::string bytes(size, '\0');
        const LONG rc = RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (rc == ERROR_SUCCESS) {
            // The value may have shrunk since it was measured: 20 bytes first and 12 now leave 12.
            // They stay raw, with any terminating NUL of a string.
            bytes.resize(size);
            return install::RegistryData{type, bytes};
        }
        // Only a value that outgrew the buffer is worth another round, which measures it afresh;
        // after four rounds it counts as unreadable.
        if (rc != ERROR_MORE_DATA) return std::nullopt;
    }
    return std::nullopt;
}

void Win32Machine::WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                     const install::RegistryData& data) {
    RegistryKey key;
    LONG rc = OpenKeyPath(RootKeyOf(root), keyPath, KEY_SET_VALUE, key);
    // A missing key is an error here, not a thing already done as in DeleteRegistryValue.
    if (rc != ERROR_SUCCESS) throw RegistryFailure(name, root, keyPath, rc);
    // Type and bytes go in exactly as given, the form ReadRegistryData returns: NULs inside are
    // kept and none is added.
    rc = RegSetValueExA(key.Get(), name.c_str(), 0, data.type, reinterpret_cast<const BYTE*>(data.bytes.data()),
                        static_cast<DWORD>(data.bytes.size()));
    if (rc != ERROR_SUCCESS) throw RegistryFailure(name, root, keyPath, rc);
}

}  // namespace pellmark::win32
