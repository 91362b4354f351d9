// The probes name what this program's own code page (cp1252) cannot: they
// take and give UTF-8 and read through the Unicode functions.
#include "tests/win/e2e_install/machine_probe.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "tests/win/support/scratch.h"
#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {
namespace {

const std::string kCyrillic = "\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C";  // Путь
const std::string kGreek = "\xCE\xA9mega";                          // Ωmega

TEST(MachineProbe, RegistryNamesAndStringsOutsideTheCodePageReadBackInUtf8) {
    const std::string key = "Software\\Pellmark Probe\\" + kGreek;
    // Written as the registry holds it, in UTF-16.
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, e2e::WideOf(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    const std::wstring data = e2e::WideOf(kGreek + " " + kCyrillic) + L'\0';
    RegSetValueExW(opened, e2e::WideOf(kCyrillic).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(opened);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, key));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, kCyrillic), kGreek + " " + kCyrillic);
    const RegistryTree tree = ReadRegistryTree(HKEY_CURRENT_USER, key, "K");
    EXPECT_EQ(tree.at("K|" + kCyrillic), "1:" + kGreek + " " + kCyrillic + std::string(1, '\0'));
    // And what the probe writes reads back so through the Unicode functions.
    WriteRegistryString(HKEY_CURRENT_USER, key, kGreek, kCyrillic);
    wchar_t back[64] = {};
    DWORD size = sizeof back;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, e2e::WideOf(key).c_str(), e2e::WideOf(kGreek).c_str(), RRF_RT_REG_SZ, nullptr, back,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(back), e2e::WideOf(kCyrillic));
    RegDeleteKeyW(HKEY_CURRENT_USER, e2e::WideOf(key).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Pellmark Probe");
}

TEST(MachineProbe, FilesIniValuesAndShortcutsNamedOutsideTheCodePageAreFound) {
    test::ScratchDir dir;
    const std::string folder = dir / kCyrillic;
    ASSERT_TRUE(CreateDirectoryW(e2e::WideOf(folder).c_str(), nullptr));
    const std::string ini = folder + "\\" + kGreek + ".ini";
    // A Unicode INI file: its mark, then UTF-16 LE.
    const std::wstring text = L"\xFEFF[Main]\r\n" + e2e::WideOf(kCyrillic) + L"=" + e2e::WideOf(kGreek) + L"\r\n";
    const HANDLE h = CreateFileW(e2e::WideOf(ini).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(h);
    EXPECT_EQ(ReadIniValue(ini, "Main", kCyrillic), kGreek);
    EXPECT_EQ(FolderEntries(folder, "*.ini"), std::vector<std::string>{kGreek + ".ini"});
    EXPECT_EQ(ReadFileTree(dir.Path()).count(kCyrillic + "\\" + kGreek + ".ini"), 1u);

    const std::string link = folder + "\\" + kGreek + ".lnk";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* shell = nullptr;
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shell))));
    shell->SetPath(e2e::WideOf(ini).c_str());
    shell->SetWorkingDirectory(e2e::WideOf(folder).c_str());
    shell->SetIconLocation(e2e::WideOf(ini).c_str(), 2);
    shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    ASSERT_TRUE(SUCCEEDED(file->Save(e2e::WideOf(link).c_str(), TRUE)));
    file->Release();
    shell->Release();
    CoUninitialize();
    const ShortcutInfo info = ReadShortcut(link);
    // (Wine keeps a link's target in the saving program's code page: only the
    // working folder and the icon are Unicode in the file.)
    EXPECT_EQ(info.workingFolder, folder);
    EXPECT_EQ(info.iconFile, ini);
    EXPECT_EQ(info.iconIndex, 2);
    RemovePath(folder);
    EXPECT_EQ(GetFileAttributesW(e2e::WideOf(folder).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace pellmark::e2e
