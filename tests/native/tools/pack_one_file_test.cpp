// pellmark-pack --one-file: the single setup.exe carries exactly the folder
// medium, its program part is the setup.exe given, the same inputs give the
// same bytes, and a target that would clobber the payload or the medium is
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/onefile/one_file_reader.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tools/pack/pack.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

// One small payload with its install.cfg, file map and a stand-alone setup.exe, all below one
// scratch folder. The members are initialised in the order they are declared, so scratch has to
// stay first: the paths after it are built from it.
class PackOneFile : public ::testing::Test {
public:
    ScratchDir scratch;
    std::string payload = scratch.Sub("payload");
    std::string out = scratch.At("medium");
    std::string cfg = scratch.At("install.cfg");
    std::string map = scratch.At("files.map");
    std::string setupExe = scratch.At("build/setup.exe");

    void SetUp() override {
        // Random bytes hardly shrink, so the packed size stays near 60000 and spans several
        // 16384-byte segments.
        WriteFile(payload + "/bin/app.exe", RandomBytes(60000, 5));
        WriteText(payload + "/readme.txt", "Read me\r\n");
        WriteText(cfg, "[Setup Screen]\r\nText Line 1=Test\r\n");
        WriteText(map, "Installation Directory\treadme.txt\nInstallation Directory\tbin\tbin/app.exe\n");
        // Plain data does as setup.exe here; the tests compare its bytes and never run it.
        WriteFile(setupExe, BinaryData(40000, 3));
    }

protected:
    // Runs the packer in this process with the options placed before the four paths. setupExe is
    // passed as the one built setup.exe, so it is used unless an option says otherwise. Returns
    // the exit code; errText, if given, is overwritten with the error output.
    int Pack(std::vector<std::string> options, std::string* errText = nullptr) {
        options.insert(options.end(), {payload, cfg, map, out});
        std::ostringstream o, e;
        const int rc = RunPack(options, o, e, false, {setupExe});
        if (errText) *errText = e.str();
        return rc;
    }
};

TEST_F(PackOneFile, CarriesTheFolderMediumAndTheProgramAlone) {
    const std::string one = scratch.At("one.exe");
    std::string err;
    ASSERT_EQ(Pack({"--segment-size", "16384", "--one-file", one}, &err), 0) << err;

    OneFileMedium medium(one);
    std::vector<std::string> names;
    for (const auto& m : medium.Members()) names.push_back(m.Name);
    // About 60000 bytes in segments of 16384 make four disks. setup.exe is not among the members,
    // because it is the program part in front of them.
    EXPECT_EQ(names, (std::vector<std::string>{"install.cfg", "finstall.cfg", "disk.001", "disk.002", "disk.003",
                                               "disk.004"}));
    const std::string extracted = scratch.Sub("extracted");
    medium.ExtractTo(extracted);
    // The count is checked first, since the loop below would pass on an empty folder.
    EXPECT_EQ(FilesWithContents(extracted).size(), 6u);
    for (const auto& [name, bytes] : FilesWithContents(extracted)) EXPECT_EQ(bytes, ReadFile(out + "/" + name)) << name;
    // Written without the medium, the program must equal the setup.exe that went in, byte for
    // byte.
    medium.WriteProgram(scratch.At("alone.exe"));
    EXPECT_EQ(ReadFile(scratch.At("alone.exe")), ReadFile(setupExe));
    // The folder medium is there as without the option.
    EXPECT_EQ(ReadFile(out + "/setup.exe"), ReadFile(setupExe));
}

TEST_F(PackOneFile, SameInputsGiveTheSameBytes) {
    ASSERT_EQ(Pack({"--one-file", scratch.At("a.exe")}), 0);
    // The medium folder is removed so that the second run starts as the first did. The targets
    // differ in name, so the name cannot be part of the bytes.
    stdfs::remove_all(out);
    ASSERT_EQ(Pack({"--one-file", scratch.At("b.exe")}), 0);
    EXPECT_EQ(ReadFile(scratch.At("a.exe")), ReadFile(scratch.At("b.exe")));
}

// A bad target ends with 1, options that contradict each other with 2.
TEST_F(PackOneFile, RefusedTargetsAndSetups) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int exitCode;
        const char* message;  // part of the one error line
    };
    const std::string inPayload = payload + "/setup-one.exe";
    const std::string onMedium = out + "/setup.exe";
    // No such file exists, before or after, so the refusal goes by the name and not by something
    // found there.
    const std::string asSegment = out + "/disk.009";
    const Case cases[] = {
        {"inside the payload", {"--one-file", inPayload}, 1, "lies inside the payload folder"},
        {"the medium's setup.exe", {"--one-file", onMedium}, 1, "would replace a file of the medium"},
        {"a segment's name", {"--one-file", asSegment}, 1, "would replace a file of the medium"},
        {"no setup.exe", {"--no-setup-exe", "--one-file", scratch.At("x.exe")}, 2, "--one-file needs setup.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(Pack(c.options, &err), c.exitCode);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // A refusal must come before the target is created.
    EXPECT_FALSE(stdfs::exists(inPayload));
    EXPECT_FALSE(stdfs::exists(asSegment));
    EXPECT_FALSE(stdfs::exists(scratch.At("x.exe")));

    // A setup.exe that is itself a one-file setup is not nested.
    ASSERT_EQ(Pack({"--one-file", scratch.At("one.exe")}), 0);
    std::string err;
    // The file just made is given as the program part. --setup-exe takes the place of the built
    // one, and the medium it carries is noticed.
    EXPECT_EQ(Pack({"--setup-exe", scratch.At("one.exe"), "--one-file", scratch.At("two.exe")}, &err), 1);
    EXPECT_NE(err.find("already carries a medium"), std::string::npos) << err;
    EXPECT_FALSE(stdfs::exists(scratch.At("two.exe")));
}

}  // namespace
}  // namespace pellmark
