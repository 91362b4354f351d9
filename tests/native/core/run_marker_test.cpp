// Run markers: what a run writes is read back as the same run, and any
// marker that is not whole names nobody (its folder is then left alone).
#include <gtest/gtest.h>

#include "engine/core/run_marker.h"

namespace pellmark {
namespace {

TEST(RunMarker, ReadsBackWhatIsWritten) {
    const RunMarker written{{4294967295u, 133476543210987654ull}, "work"};
    const std::optional<RunMarker> read = ParseRunMarker(RunMarkerText(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->run, written.run);
    EXPECT_EQ(read->kind, "work");
    // A kind cannot smuggle in a second value.
    const std::optional<RunMarker> cut = ParseRunMarker(RunMarkerText({{7, 9}, "work\r\nProcess=1"}));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->run.processId, 7u);
    EXPECT_EQ(cut->kind, "work");
}

TEST(RunMarker, AMarkerThatIsNotWholeNamesNobody) {
    const char* broken[] = {
        "",
        "Process=12\r\nStarted=34\r\nKind=work\r\n",           // outside [Run]
        "[Run]\r\nProcess=12\r\nKind=work\r\n",                // no start time
        "[Run]\r\nStarted=34\r\nKind=work\r\n",                // no process
        "[Run]\r\nProcess=12\r\nStarted=34\r\n",               // no kind
        "[Run]\r\nProcess=0\r\nStarted=34\r\nKind=work\r\n",   // no process is 0
        "[Run]\r\nProcess=12\r\nStarted=0\r\nKind=work\r\n",   // no start time is 0
        "[Run]\r\nProcess=4294967296\r\nStarted=34\r\nKind=work\r\n",
        "[Run]\r\nProcess=12x\r\nStarted=34\r\nKind=work\r\n",
        "[Run]\r\nProcess=-1\r\nStarted=34\r\nKind=work\r\n",
        "[Run]\r\nProcess=12\r\nStarted=99999999999999999999999\r\nKind=work\r\n",
        "[Run]\r\nProcess=12\r\ngarbage\r\nStarted=34\r\nKind=work\r\n",
    };
    for (const char* text : broken) EXPECT_FALSE(ParseRunMarker(text)) << text;
    EXPECT_TRUE(ParseRunMarker("[Run]\nProcess=12\nStarted=34\nKind=\n"));  // plain line ends, empty kind
}

}  // namespace
}  // namespace pellmark
