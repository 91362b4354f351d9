// Names fold as ASCII whatever C locale the process has set: under code page
// 1252 the C runtime's toupper also folds "é" to "É", and a name compare that
// used it would then match names the file system keeps apart.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "engine/core/paths.h"
#include "engine/core/text.h"

namespace pellmark {
namespace {

class Locale1252 : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, ".1252"), nullptr);
        // The premise: this locale folds more than ASCII.
        // volatile: the compiler would fold toupper of a constant as in the "C" locale.
        volatile int small = 0xE9;
        ASSERT_EQ(std::toupper(small), 0xC9);
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

TEST_F(Locale1252, NamesStillFoldAsAscii) {
    EXPECT_FALSE(EqualsIgnoringCase("caf\xE9.txt", "CAF\xC9.TXT"));
    EXPECT_TRUE(EqualsIgnoringCase("caf\xE9.txt", "CAF\xE9.TXT"));
    EXPECT_EQ(UpperCaseAscii("caf\xE9"), "CAF\xE9");
    EXPECT_FALSE(SamePath("C:\\Caf\xE9\\", "c:\\CAF\xC9"));
    EXPECT_TRUE(SamePath("C:\\Caf\xE9\\", "c:\\CAF\xE9"));
    EXPECT_FALSE(IsRootPath("\xE9:\\"));
}

}  // namespace
}  // namespace pellmark
