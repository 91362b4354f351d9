// The artefacts folder: named by PELLMARK_ARTEFACTS, created when missing,
// file names made safe.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/win/driver/artefacts.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {
namespace {

// Sets the variable for one test and puts the old value back.
class ArtefactsVariable {
public:
    explicit ArtefactsVariable(const std::string& value) {
        char old[MAX_PATH] = {};
        hadValue_ = GetEnvironmentVariableA(kArtefactsVariable, old, sizeof old) > 0;
        old_ = old;
        SetEnvironmentVariableA(kArtefactsVariable, value.c_str());
    }
    ~ArtefactsVariable() { SetEnvironmentVariableA(kArtefactsVariable, hadValue_ ? old_.c_str() : nullptr); }

private:
    bool hadValue_ = false;
    std::string old_;
};

TEST(Artefacts, FolderIsCreatedWhereTheVariableSays) {
    test::ScratchDir scratch;
    ArtefactsVariable variable(scratch / "run\\shots\\");
    EXPECT_EQ(ArtefactsDir(), scratch / "run\\shots");
    EXPECT_TRUE(test::Exists(scratch / "run\\shots"));
    EXPECT_EQ(ArtefactPath("Suite/Case: page<1>?"), scratch / "run\\shots\\Suite_Case_ page_1__");
}

}  // namespace
}  // namespace pellmark::e2e
