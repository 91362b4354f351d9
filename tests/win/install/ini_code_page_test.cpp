// INI files changed by a process with the UTF-8 code page (setup.exe's),
// read back by this test program, which runs in cp1252 without the manifest,
// as a product's own program would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/win/driver/process.h"
#include "tests/win/support/scratch.h"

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

std::wstring WideValue(const std::string& ini, const wchar_t* section, const wchar_t* key) {
    const std::wstring file(ini.begin(), ini.end());  // an ASCII path
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(section, key, L"<absent>", buffer, 256, file.c_str());
    return buffer;
}

const std::wstring kMueller = L"M\u00FCller";
const std::string kCyrillicUtf8 = "\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C";  // Путь
const std::wstring kCyrillic = L"\u041F\u0443\u0442\u044C";

TEST(IniCodePages, ALegacyFileKeepsItsOtherTextThroughAWriteAndTheRemoval) {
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

TEST(IniCodePages, ANewFileWithCyrillicValuesReadsRightWithoutTheManifest) {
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

TEST(IniCodePages, AFileThatDoesNotReadAsItsEncodingIsLeftAsItIs) {
    test::ScratchDir dir;
    const std::string ini = dir / "broken.ini";
    const std::string broken = "\xEF\xBB\xBF[Main]\r\nName=M\xFCller\r\n";  // a UTF-8 mark, then cp1252
    test::WriteFile(ini, broken);
    const std::string result = ChangeInUtf8Process(dir, "write\t" + ini + "\tMain\tPath\tC:\\x\n");
    EXPECT_NE(result.find("Cannot write the INI value Main\\Path"), std::string::npos) << result;
    EXPECT_EQ(test::ReadFile(ini), broken);
}

}  // namespace
}  // namespace pellmark::win32
