// The machine changed by a process with the UTF-8 code page (setup.exe's):
// INI files, registry keys and values, shortcuts, read back by this test
// program, which runs in cp1252 without the manifest, as a product's own
// program would, through the Unicode functions.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/setup/product_title.h"

#include "tests/win/driver/process.h"
#include "tests/win/support/scratch.h"
#include "tests/win/driver/window_query.h"

namespace pellmark::win32 {
namespace {

// Runs the changes through utf8_machine; its "ok" or its failure.
std::string ChangeInUtf8Process(const test::ScratchDir& dir, const std::string& script) {
    const std::string path = dir / "changes.txt";
    test::WriteFile(path, script);
    e2e::TargetProcess changer("\"" + test::ProgramDir() + "\\utf8_machine.exe\" " + path);
    changer.WaitForExit();
    return test::ReadFile(path + ".result");
}

// A literal's bytes, its NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

std::string Hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex;
}

std::wstring WideValue(const std::string& ini, const wchar_t* section, const wchar_t* key) {
    const std::wstring file(ini.begin(), ini.end());  // an ASCII path
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(section, key, L"<absent>", buffer, 256, file.c_str());
    return buffer;
}

const std::wstring kMueller = L"M\u00FCller";
const std::string kCyrillicUtf8 = "\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C";  // Путь
const std::wstring kCyrillic = L"\u041F\u0443\u0442\u044C";

TEST(Utf8Machine, ALegacyFileKeepsItsOtherTextThroughAWriteAndTheRemoval) {
    test::ScratchDir dir;
    const std::string ini = dir / "product.ini";
    const std::string before = "[Owner]\r\nName=M\xFCller\r\n[Paths]\r\nHome=C:\\Old\r\n";  // cp1252
    test::WriteFile(ini, before);

    // A value the code page holds: the file stays cp1252, one line added.
    ASSERT_EQ(ChangeInUtf8Process(dir, "write\t" + ini + "\tPaths\tData\tC:\\Daten\n"), "ok");
    EXPECT_EQ(test::ReadFile(ini), "[Owner]\r\nName=M\xFCller\r\n[Paths]\r\nHome=C:\\Old\r\nData=C:\\Daten\r\n");
    EXPECT_EQ(WideValue(ini, L"Owner", L"Name"), kMueller);

    // A Cyrillic value: the file becomes UTF-16 and every value reads right.
    ASSERT_EQ(ChangeInUtf8Process(dir, "write\t" + ini + "\tPaths\tCyr\t" + kCyrillicUtf8 + "\n"), "ok");
    EXPECT_EQ(test::ReadFile(ini).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(WideValue(ini, L"Owner", L"Name"), kMueller);
    EXPECT_EQ(WideValue(ini, L"Paths", L"Cyr"), kCyrillic);
    EXPECT_EQ(WideValue(ini, L"Paths", L"Home"), L"C:\\Old");

    // The removal takes the two values out, and nothing else.
    ASSERT_EQ(ChangeInUtf8Process(dir, "delete\t" + ini + "\tPaths\tData\ndelete\t" + ini + "\tpaths\tCYR\n"), "ok");
    EXPECT_EQ(WideValue(ini, L"Owner", L"Name"), kMueller);
    EXPECT_EQ(WideValue(ini, L"Paths", L"Home"), L"C:\\Old");
    EXPECT_EQ(WideValue(ini, L"Paths", L"Data"), L"<absent>");
    EXPECT_EQ(WideValue(ini, L"Paths", L"Cyr"), L"<absent>");
}

TEST(Utf8Machine, ANewFileWithCyrillicValuesReadsRightWithoutTheManifest) {
    test::ScratchDir dir;
    const std::string ini = dir / "new.ini";
    const std::string script = "write\t" + ini + "\tMain\tPath\t" + kCyrillicUtf8 + "\nwrite\t" + ini +
                               "\t\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB\tKey\tValue\n";  // [Раздел]
    ASSERT_EQ(ChangeInUtf8Process(dir, script), "ok");
    EXPECT_EQ(WideValue(ini, L"Main", L"Path"), kCyrillic);
    EXPECT_EQ(WideValue(ini, L"\u0420\u0430\u0437\u0434\u0435\u043B", L"Key"), L"Value");

    // A new file of ASCII text is in the system's code page, no mark.
    const std::string plain = dir / "plain.ini";
    ASSERT_EQ(ChangeInUtf8Process(dir, "write\t" + plain + "\tMain\tName\tCaf\xC3\xA9\n"), "ok");
    EXPECT_EQ(test::ReadFile(plain), "[Main]\r\nName=Caf\xE9\r\n");
}

// An INI file whose sections Windows keeps in the registry (IniFileMapping)
// is reached through the profile functions only: its values land in the
// mapped key, the file is never written.
TEST(Utf8Machine, AnIniFileMappedToTheRegistryIsWrittenThroughTheProfileFunctions) {
    const wchar_t* mappingKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\pellmark-mapped.ini";
    const wchar_t* mappedKey = L"Software\\Pellmark Mapped Test";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, mappingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring target = L"USR:Software\\Pellmark Mapped Test";
    RegSetValueExW(key, L"Mapped", 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                   static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string ini = std::string(windows) + "\\pellmark-mapped.ini";
    DeleteFileA(ini.c_str());

    test::ScratchDir dir;
    const std::string result = ChangeInUtf8Process(dir, "write\t" + ini + "\tMapped\tPath\t" + kCyrillicUtf8 + "\n");
    std::wstring value(64, L'\0');
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LONG rc = RegGetValueW(HKEY_CURRENT_USER, mappedKey, L"Path", RRF_RT_REG_SZ, nullptr, value.data(), &size);
    const bool fileWritten = test::Exists(ini);
    RegDeleteTreeW(HKEY_CURRENT_USER, mappedKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, mappingKey);
    DeleteFileA(ini.c_str());
    ASSERT_EQ(result, "ok");
    ASSERT_EQ(rc, ERROR_SUCCESS);
    value.resize(size / sizeof(wchar_t) - 1);
    EXPECT_EQ(value, kCyrillic);
    EXPECT_FALSE(fileWritten);
}

TEST(Utf8Machine, AFileThatDoesNotReadAsItsEncodingIsLeftAsItIs) {
    test::ScratchDir dir;
    const std::string ini = dir / "broken.ini";
    const std::string broken = "\xEF\xBB\xBF[Main]\r\nName=M\xFCller\r\n";  // a UTF-8 mark, then cp1252
    test::WriteFile(ini, broken);
    const std::string result = ChangeInUtf8Process(dir, "write\t" + ini + "\tMain\tPath\tC:\\x\n");
    EXPECT_NE(result.find("Cannot write the INI value Main\\Path"), std::string::npos) << result;
    EXPECT_EQ(test::ReadFile(ini), broken);
}

// A value as RegQueryValueExW reads it: its type and its UTF-16 text.
struct WideData {
    DWORD type = 0;
    std::wstring text;
    bool operator==(const WideData&) const = default;
};
// Shown as its type and its text in UTF-8.
void PrintTo(const WideData& data, std::ostream* out) { *out << data.type << " \"" << e2e::Utf8Of(data.text) << "\""; }

std::optional<WideData> ReadWide(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<WideData> data;
    if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::wstring text(size / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
            ERROR_SUCCESS) {
            text.resize(size / sizeof(wchar_t));
            data = WideData{type, text};
        }
    }
    RegCloseKey(opened);
    return data;
}

bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

const std::string kKey = "Software\\Pellmark Tests\\\xD0\x9A\xD0\xBB\xCE\x9A\xE3\x82\xAD";  // Кл Κ キ

TEST(Utf8Machine, RegistryNamesAndStringDataInAnyScriptReadBackExactly) {
    test::ScratchDir dir;
    const struct {
        const char* name;
        std::string valueName;
        DWORD type;
        std::string utf8;  // as the installation writes it, its NULs included
        std::string before;  // what the uninstall puts back
    } cases[] = {
        {"Cyrillic REG_SZ", "\xD0\x98\xD0\xBC\xD1\x8F", REG_SZ,
         Bytes("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\0"), Bytes("old\0")},
        {"Greek REG_EXPAND_SZ", "\xCE\x8C\xCE\xBD\xCE\xBF\xCE\xBC\xCE\xB1", REG_EXPAND_SZ,
         Bytes("%TEMP%\\\xCE\xA9mega\0"), Bytes("%TEMP%\0")},
        {"Japanese REG_MULTI_SZ", "\xE5\x90\x8D\xE5\x89\x8D", REG_MULTI_SZ,
         Bytes("\xE6\x97\xA5\xE6\x9C\xAC\0\xE8\xAA\x9E\0\0"), Bytes("\xE6\x97\xA7\0\0")},
    };
    std::string write = "regstring\tHKCU\t" + kKey + "\tSeed\tx\n", read, restore, remove;
    for (const auto& c : cases) {
        const std::string at = "\tHKCU\t" + kKey + "\t" + c.valueName;
        write += "regdata" + at + "\t" + std::to_string(c.type) + "\t" + Hex(c.utf8) + "\n";
        read += "regread" + at + "\n";
        restore += "regdata" + at + "\t" + std::to_string(c.type) + "\t" + Hex(c.before) + "\n";
        remove += "regdelete" + at + "\n";
    }
    ASSERT_EQ(ChangeInUtf8Process(dir, write + read), "ok");
    // Read back through the machine as the uninstall compares them: the bytes written.
    std::string expected;
    for (const auto& c : cases) expected += std::to_string(c.type) + " " + Hex(c.utf8) + "\n";
    EXPECT_EQ(test::ReadFile(dir / "changes.txt.out"), expected);
    for (const auto& c : cases)
        EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, e2e::WideOf(kKey), e2e::WideOf(c.valueName)), (WideData{c.type, e2e::WideOf(c.utf8)}))
            << c.name;

    ASSERT_EQ(ChangeInUtf8Process(dir, restore), "ok");
    for (const auto& c : cases)
        EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, e2e::WideOf(kKey), e2e::WideOf(c.valueName)), (WideData{c.type, e2e::WideOf(c.before)}))
            << c.name;

    ASSERT_EQ(ChangeInUtf8Process(dir, remove + "regdelete\tHKCU\t" + kKey + "\tSeed\nregdeletekey\tHKCU\t" + kKey +
                                           "\n"),
              "ok");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, e2e::WideOf(kKey)));
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Pellmark Tests");
}

TEST(Utf8Machine, TheUninstallEntryOfATitleInAnyScriptReadsBackExactly) {
    test::ScratchDir dir;
    const std::string title = "\xC3\x87\x61 Va \xC3\x9Cn\xC3\xAF\x63ode \xCE\xA9mega 1.0";  // Ça Va Ünïcode Ωmega 1.0
    const std::string key = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName(title);
    ASSERT_EQ(ChangeInUtf8Process(dir, "regstring\tHKLM\t" + key + "\tDisplayName\t" + title + "\n"), "ok");
    const std::wstring wideKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + e2e::WideOf(setup::UninstallKeyName(title));
    EXPECT_EQ(ReadWide(HKEY_LOCAL_MACHINE, wideKey, L"DisplayName"),
              (WideData{REG_SZ, L"\u00C7a Va \u00DCn\u00EFcode \u03A9mega 1.0" + std::wstring(1, L'\0')}));

    ASSERT_EQ(ChangeInUtf8Process(dir, "regdeletetree\tHKLM\t" + key + "\n"), "ok");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, wideKey));
}

// The shortcut's texts as IShellLinkW reads them.
struct WideLink {
    std::wstring target, workingFolder, iconFile;
};

std::optional<WideLink> ReadLinkW(const std::wstring& linkFile) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<WideLink> read;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(linkFile.c_str(), STGM_READ))) {
        wchar_t target[1024] = {}, folder[1024] = {}, icon[1024] = {};
        int index = 0;
        link->GetPath(target, 1024, nullptr, SLGP_RAWPATH);
        link->GetWorkingDirectory(folder, 1024);
        link->GetIconLocation(icon, 1024, &index);
        read = WideLink{target, folder, icon};
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return read;
}

TEST(Utf8Machine, AShortcutNamedInAnyScriptKeepsItsTextsExactly) {
    test::ScratchDir dir;
    const std::string group = dir / "\xCE\x9F\xCE\xBC\xCE\xAC\xCE\xB4\xCE\xB1";              // Ομάδα
    const std::string link = group + "\\\xD0\xAF\xD1\x80\xD0\xBB\xD1\x8B\xD0\xBA.lnk";  // Ярлык.lnk
    const std::string program = dir / "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3 \xF0\x9F\x98\x80\\";  // Прог 😀
    ASSERT_TRUE(CreateDirectoryW(e2e::WideOf(group).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(e2e::WideOf(program).c_str(), nullptr));
    const std::string target = program + "\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA.exe";  // пуск.exe
    const std::string icon = program + "\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xBA.ico";    // знак.ico
    for (const std::string& file : {target, icon}) {
        const HANDLE h = CreateFileW(e2e::WideOf(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    ASSERT_EQ(ChangeInUtf8Process(dir, "shortcut\t" + link + "\t" + target + "\t" + program + "\t" + icon + "\n" +
                                           "linktarget\t" + link + "\n"),
              "ok");
    const std::optional<WideLink> read = ReadLinkW(e2e::WideOf(link));
    ASSERT_TRUE(read);
    EXPECT_EQ(e2e::Utf8Of(read->workingFolder), program);
    EXPECT_EQ(e2e::Utf8Of(read->iconFile), icon);
    // Wine keeps a link's target path in the code page of the process that
    // saved it, and a reader decodes it in its own: it reads back exactly in
    // a process with the UTF-8 code page, as setup.exe's removal reads it.
    EXPECT_EQ(test::ReadFile(dir / "changes.txt.out"), target + "\n");
    // The scratch folder's own clean-up cannot name these in cp1252.
    for (const std::string& file : {link, target, icon}) DeleteFileW(e2e::WideOf(file).c_str());
    for (const std::string& folder : {group, program}) RemoveDirectoryW(e2e::WideOf(folder).c_str());
}

}  // namespace
}  // namespace pellmark::win32
