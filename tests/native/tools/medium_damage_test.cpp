// Damaged media: a real medium built by pellmark-pack (and a set of several
// archives built by the set writer), changed in one bit or one byte at a
// time, must never expand as setup.exe expands it, nor pass pellmark-arc's
// test. Fixed seeds: the same damages on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/bootstrap/bootstrap.h"
#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tools/arc/arc_cli.h"
#include "tools/pack/pack.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

// xorshift32: the damages must not depend on the standard library's
// distributions.
class Dice {
public:
    explicit Dice(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t state_;
};

// The box of a silent run: nobody puts a disk in, messages are only counted.
struct SilentBox : BootstrapUi {
    void ShowMessage(const std::string&) override {}
    MountReply ConfirmMount(const std::string&) override { return MountReply::GiveUp; }
    void SetProgress(int, int) override {}
    void ProcessMessages() override {}
};

// One byte of one segment file.
struct Place {
    std::string File;
    size_t Offset = 0;
};

// The segment files of a medium, read once; a damage is made in place and
// undone after each run, so every run sees the whole medium but one change.
class DamageableMedium {
public:
    explicit DamageableMedium(std::vector<std::string> segments) : segments_(std::move(segments)) {
        for (const auto& s : segments_) {
            contents_.push_back(ReadFile(s));
            total_ += contents_.back().size();
        }
    }

    size_t Bytes() const { return total_; }

    // The place of the n-th byte of the segment files taken one after the other.
    Place At(size_t n) const {
        for (size_t i = 0; i < segments_.size(); ++i) {
            if (n < contents_[i].size()) return {segments_[i], n};
            n -= contents_[i].size();
        }
        return {};
    }

    uint8_t Original(const Place& p) const {
        for (size_t i = 0; i < segments_.size(); ++i)
            if (segments_[i] == p.File) return contents_[i][p.Offset];
        return 0;
    }

    void Set(const Place& p, uint8_t value) const {
        std::fstream f(p.File, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(p.Offset));
        f.put(static_cast<char>(value));
    }

private:
    std::vector<std::string> segments_;
    std::vector<testing::Bytes> contents_;
    size_t total_ = 0;
};

struct Damage {
    Place Where;
    uint8_t Value = 0;
    std::string Describe() const {
        return stdfs::path(Where.File).filename().string() + " offset " + std::to_string(Where.Offset) + " -> " +
               std::to_string(Value);
    }
};

// 200 single-bit flips and 200 random byte changes, anywhere in the segments.
std::vector<Damage> Damages(const DamageableMedium& medium, uint32_t seed, int flips, int changes) {
    Dice dice(seed);
    std::vector<Damage> damages;
    for (int i = 0; i < flips + changes; ++i) {
        const Place p = medium.At(dice.Below(static_cast<uint32_t>(medium.Bytes())));
        const uint8_t old = medium.Original(p);
        uint8_t value;
        if (i < flips)
            value = static_cast<uint8_t>(old ^ (1u << dice.Below(8)));
        else
            value = static_cast<uint8_t>(old + 1 + dice.Below(255));
        damages.push_back({p, value});
    }
    return damages;
}

// A product whose damage would show: text files, a binary that does not
// shrink (stored), an empty file; packed into five segments.
class DamagedMedium : public ::testing::Test {
public:
    ScratchDir scratch;
    std::string payload = scratch.Sub("payload");
    std::string out = scratch.At("medium");
    std::vector<std::string> segments;

    void SetUp() override {
        WriteFile(payload + "/license.txt", TextData(30000, 1));
        WriteFile(payload + "/readme.txt", TextData(3000, 2));
        WriteFile(payload + "/docs/manual.txt", TextData(25000, 3));
        WriteFile(payload + "/bin/app.exe", RandomBytes(52000, 4));
        WriteFile(payload + "/docs/empty.txt", {});
        WriteText(scratch.At("install.cfg"), "[Setup Screen]\r\nText Line 1=Damage\r\n");
        WriteText(scratch.At("files.map"), "Installation Directory\t./\n");
        PackOptions options;
        options.PayloadDir = payload;
        options.InstallCfg = scratch.At("install.cfg");
        options.FileMap = scratch.At("files.map");
        options.OutputDir = out;
        options.SegSize = 16384;
        options.Dating.FixedTime = true;
        for (const auto& s : BuildMedium(options).Segments) segments.push_back(files::HostPath(s));
        WriteFile(scratch.At("bin/setup.exe"), RandomBytes(3000, 9));
    }

    // Expands the medium as setup.exe's expansion box does; true when it
    // reports success.
    bool SetupExpands(int run) const {
        BootstrapRequest request;
        request.SourceDir = out + "/";
        request.WorkDir = scratch.At("work" + std::to_string(run)) + "/";
        request.ProgramPath = scratch.At("bin/setup.exe");
        SilentBox box;
        const bool expanded = !RunBootstrapExpansion(request, box).ExpandFailed;
        std::error_code ec;
        stdfs::remove_all(files::HostPath(request.WorkDir), ec);
        return expanded;
    }

    // pellmark-arc t on the medium's folder; true when it says OK.
    bool ArcTestPasses(std::string* said = nullptr) const {
        std::ostringstream o, e;
        const int rc = RunArc({"t", out}, o, e, false);
        if (said) *said = o.str() + e.str();
        return rc == 0;
    }
};

TEST_F(DamagedMedium, NoSingleBitFlipOrByteChangeExpandsOrPassesTheTest) {
    ASSERT_EQ(segments.size(), 5u);
    std::string said;
    ASSERT_TRUE(SetupExpands(0));
    ASSERT_TRUE(ArcTestPasses(&said)) << said;
    // Both kinds of member are there: lh5 for the texts, stored for the binary.
    std::ostringstream listing, ignored;
    ASSERT_EQ(RunArc({"l", out}, listing, ignored, false), 0);
    EXPECT_NE(listing.str().find("LH5"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("NON"), std::string::npos) << listing.str();

    const DamageableMedium medium(segments);
    int run = 1;
    for (const Damage& d : Damages(medium, 20270101, 200, 200)) {
        medium.Set(d.Where, d.Value);
        EXPECT_FALSE(SetupExpands(run)) << "setup's expansion accepted " << d.Describe();
        EXPECT_FALSE(ArcTestPasses(&said)) << "pellmark-arc t accepted " << d.Describe() << ": " << said;
        medium.Set(d.Where, medium.Original(d.Where));
        ++run;
    }
    // Every damage undone: the medium is whole again, and no run wrote
    // anything beside its work folder.
    EXPECT_TRUE(ArcTestPasses(&said)) << said;
    std::set<std::string> top;
    for (const auto& entry : stdfs::directory_iterator(scratch.Path())) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"bin", "files.map", "install.cfg", "medium", "payload"}));
}

// Three archives in one set, each with its own template and name list, the
// middle one naming only some of its members.
TEST(DamagedSet, NoDamageInAnyArchiveOfASetGoesUnnoticed) {
    ScratchDir scratch;
    std::vector<SetArchiveInput> archives;
    for (int a = 0; a < 3; ++a) {
        std::vector<SetMemberInput> members;
        std::vector<std::string> names;
        for (int m = 0; m < 3; ++m) {
            const std::string name = "f" + std::to_string(m) + (m == 1 ? ".bin" : ".txt");
            const testing::Bytes data = m == 1 ? RandomBytes(9000, static_cast<uint32_t>(a * 7 + m))
                                               : TextData(12000, static_cast<uint32_t>(a * 7 + m));
            WriteFile(scratch.At("src" + std::to_string(a) + "/" + name), data);
            members.push_back({scratch.At("src" + std::to_string(a) + "/" + name), name});
            if (a != 1 || m != 2) names.push_back(name);
        }
        const std::string arc = scratch.At("a" + std::to_string(a) + ".arc");
        BuildArchive(members, arc, a == 2 ? coLZH : coLZH5, 0, 0x00210000);
        archives.push_back({"C:\\Product\\part" + std::to_string(a) + "\\*.*", names, arc});
    }
    const std::string media = scratch.Sub("media");
    SegmentSetWriter writer(media);
    writer.SetSegSize(16384);
    std::vector<std::string> segments;
    for (const auto& s : writer.Write(archives)) segments.push_back(files::HostPath(s));
    ASSERT_GE(segments.size(), 3u);

    auto run = [&](ExpansionAction action, int n) {
        ExpansionRequest request;
        request.Action = action;
        request.Source = ExpansionSource::SegmentSet;
        request.SetFolder = media;
        request.TargetRoot = scratch.Sub("out" + std::to_string(n));
        ExpansionObserver nobody;
        const ExpansionResult result = RunExpansion(request, nobody);
        std::error_code ec;
        stdfs::remove_all(request.TargetRoot, ec);
        return result.Outcome == ExpansionOutcome::Done;
    };
    ASSERT_TRUE(run(ExpansionAction::Extract, 0));
    ASSERT_TRUE(run(ExpansionAction::Test, 0));

    const DamageableMedium medium(segments);
    int n = 1;
    for (const Damage& d : Damages(medium, 4242, 100, 100)) {
        medium.Set(d.Where, d.Value);
        EXPECT_FALSE(run(ExpansionAction::Extract, n)) << "extraction accepted " << d.Describe();
        EXPECT_FALSE(run(ExpansionAction::Test, n)) << "test accepted " << d.Describe();
        medium.Set(d.Where, medium.Original(d.Where));
        ++n;
    }
}

}  // namespace
}  // namespace pellmark
