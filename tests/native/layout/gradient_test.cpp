/*
 * Checks how a blend of two colours turns into at most 100 flat strips of a panel.
 * BuildColourTable supplies one colour per step, BandRect the strip for each step, and
 * MirroredEntry the order of colours for effects that run to the middle and back. AppendGradient
 * joins the three into a paint list. Its tests run that list through Raster and compare single
 * pixels with the same tables and rectangles, so the helper tests above them have to hold before a
 * pixel mismatch points at AppendGradient itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/layout/gradient.h"
#include "tests/native/layout/raster.h"

namespace pellmark::layout {
namespace {

using test::Raster;

// Red sits in the lowest byte and blue in the third, so 0xFF0000 is blue here, not red.
constexpr Colour kBlue = 0xFF0000;
constexpr Colour kRed = 0x0000FF;

// Entry i lies i hundredths of the way along and loses its fraction at the end, not in the step:
// cutting 2.55 down to 2 first would give 253 for entry 1. Entry 99 is 255 - 252.45 = 2.55, kept
// as 2.
TEST(ColourTable, BlueToBlackStepsByTruncatedHundredths) {
    const ColourTable t = BuildColourTable(kBlue, kBlack);
    EXPECT_EQ(t[0], kBlue);
    EXPECT_EQ(t[1], MakeColour(0, 0, 252));   // 255 - 2.55 = 252.45
    EXPECT_EQ(t[50], MakeColour(0, 0, 127));  // 127.5
    EXPECT_EQ(t[98], MakeColour(0, 0, 5));    // 5.1
    EXPECT_EQ(t[99], MakeColour(0, 0, 2));    // one step short of black
}

// Red rises by 200, green falls by 200 and blue rises by 100. A quarter of the way that is 10 +
// 50, 200 - 50 and 0 + 25, all whole numbers, so rounding plays no part here.
TEST(ColourTable, ChannelsMoveOnTheirOwn) {
    const ColourTable t = BuildColourTable(MakeColour(10, 200, 0), MakeColour(210, 0, 100));
    EXPECT_EQ(t[0], MakeColour(10, 200, 0));
    EXPECT_EQ(t[25], MakeColour(60, 150, 25));
    EXPECT_EQ(t[99], MakeColour(208, 2, 99));
}

TEST(ColourTable, StaysBetweenTheTwoColoursAndRepeatsSmallSteps) {
    const struct {
        Colour first, second;
    } cases[] = {
        {kBlue, kBlack}, {kBlack, kWhite}, {kWhite, kBlack}, {0x808000, 0xFFFFFF},
        {MakeColour(0, 50, 200), MakeColour(40, 0, 170)}, {MakeColour(7, 7, 7), MakeColour(7, 7, 7)},
        {0xFF123456, 0x80654321},  // the top byte plays no part
    };
    const auto channels = [](Colour c) { return std::array<int, 3>{RedOf(c), GreenOf(c), BlueOf(c)}; };
    for (const auto& c : cases) {
        const ColourTable t = BuildColourTable(c.first, c.second);
        const auto a = channels(c.first), b = channels(c.second);
        for (int ch = 0; ch < 3; ++ch) {
            // Starting at the first colour holds entry 0 to the same rule as the rest. The two
            // distances checked below add up to the old distance only if v lies between previous
            // and the goal: going from 252 to 249 on the way to 0 gives 3 + 249 = 252, but a step
            // back to 254 would give 2 + 254.
            int previous = a[ch];
            for (int i = 0; i < kGradientSteps; ++i) {
                EXPECT_EQ(t[i] >> 24, 0u);
                const int v = channels(t[i])[ch];
                EXPECT_GE(v, std::min(a[ch], b[ch])) << std::hex << c.first << "->" << c.second << " entry " << i;
                EXPECT_LE(v, std::max(a[ch], b[ch])) << std::hex << c.first << "->" << c.second << " entry " << i;
                // Never steps back against the direction of travel.
                EXPECT_LE(std::abs(v - previous) + std::abs(b[ch] - v), std::abs(b[ch] - previous));
                previous = v;
            }
        }
    }
    // Less than 100 apart per channel: entries repeat until a channel has
    // moved by a whole unit.
    const ColourTable t = BuildColourTable(kBlack, MakeColour(40, 30, 20));
    EXPECT_EQ(t[1], kBlack);
    EXPECT_EQ(t[2], kBlack);
    // Three hundredths of 40, 30 and 20 are 1.2, 0.9 and 0.6, so red is the first channel to move.
    EXPECT_EQ(t[3], MakeColour(1, 0, 0));
    EXPECT_EQ(t[99], MakeColour(39, 29, 19));
}

// Lengths below 100 leave some bands empty, and lengths that are no multiple of 100 give bands of
// unequal size. Both must still cover each row or column exactly once.
TEST(BandRect, BandsTileThePanelWithoutGapOrOverlap) {
    for (int length : {1, 7, 50, 99, 100, 101, 435, 768, 1080}) {
        for (BandAxis axis : {BandAxis::Horizontal, BandAxis::Vertical}) {
            const Size panel = axis == BandAxis::Horizontal ? Size{33, length} : Size{length, 33};
            // Holds the edge where the last band ended. Each band has to start there, which rules
            // out gaps and overlaps at once, and the final value must be the full length.
            int next = 0;
            for (int k = 0; k < kGradientSteps; ++k) {
                const Rect r = BandRect(axis, panel, k);
                const int from = axis == BandAxis::Horizontal ? r.top : r.left;
                const int to = axis == BandAxis::Horizontal ? r.bottom : r.right;
                const int across = axis == BandAxis::Horizontal ? r.Width() : r.Height();
                EXPECT_EQ(from, next) << length << " band " << k;
                // Equality is allowed: an empty band has from equal to to and leaves next where it
                // was.
                EXPECT_GE(to, from);
                EXPECT_EQ(across, 33);
                next = to;
            }
            EXPECT_EQ(next, length);
        }
    }
}

// Band k runs from k to k + 1 hundredths of the length, each end rounded by itself. Neighbours
// round the same product and therefore share an edge, whereas rounding a band height of 4.35 to 4
// would cover only 400 of 435 rows.
TEST(BandRect, EndsAreRoundedProducts) {
    EXPECT_EQ(BandRect(BandAxis::Horizontal, {640, 435}, 0), (Rect{0, 0, 640, 4}));
    EXPECT_EQ(BandRect(BandAxis::Horizontal, {640, 435}, 1), (Rect{0, 4, 640, 9}));   // 4.35 .. 8.7
    EXPECT_EQ(BandRect(BandAxis::Horizontal, {640, 435}, 99), (Rect{0, 431, 640, 435}));
    // A half goes up: 2.5 becomes 3.
    EXPECT_EQ(BandRect(BandAxis::Vertical, {250, 10}, 1), (Rect{3, 0, 5, 10}));  // 2.5 .. 5
}

// The first 50 bands climb through the odd entries, 2k + 1, and the last 50 come back through the
// even ones, 2(99 - k). Band 49 gets 99 and band 50 gets 98, so the two halves meet without a
// visible jump.
TEST(MirroredEntry, OuterBandsNearFirstColourMiddleBandsNearLast) {
    EXPECT_EQ(MirroredEntry(0), 1);
    EXPECT_EQ(MirroredEntry(1), 3);
    EXPECT_EQ(MirroredEntry(49), 99);
    EXPECT_EQ(MirroredEntry(50), 98);
    EXPECT_EQ(MirroredEntry(98), 2);
    EXPECT_EQ(MirroredEntry(99), 0);
    // One hundred different values from 0 to 99 mean that no table entry is left out or used
    // twice.
    std::set<int> used;
    for (int k = 0; k < kGradientSteps; ++k) used.insert(MirroredEntry(k));
    EXPECT_EQ(used.size(), 100u);
    EXPECT_EQ(*used.begin(), 0);
    EXPECT_EQ(*used.rbegin(), 99);
}

TEST(AppendGradient, HorzInBlueToBlackOn435Rows) {
    const Size panel{20, 435};
    PaintOps ops;
    AppendGradient(ops, bdHorzIn, kBlue, kBlack, panel);
    EXPECT_EQ(ops.size(), 100u);
    // The background has some green in it, which no blend of blue and black has, so an unpainted
    // pixel can't pass for a painted one.
    Raster raster(panel, 0x123456);
    raster.Run(ops);
    const ColourTable t = BuildColourTable(kBlue, kBlack);
    for (int y : {0, 3}) EXPECT_EQ(raster.At(10, y), t[1]) << y;
    // The two bands on either side of the turning point carry the last two table entries.
    const Rect band49 = BandRect(BandAxis::Horizontal, panel, 49), band50 = BandRect(BandAxis::Horizontal, panel, 50);
    EXPECT_EQ(raster.At(0, band49.top), t[99]);
    EXPECT_EQ(raster.At(19, band49.bottom - 1), t[99]);
    EXPECT_EQ(raster.At(0, band50.top), t[98]);
    EXPECT_EQ(t[99], MakeColour(0, 0, 2));  // almost black
    for (int y : {431, 434}) EXPECT_EQ(raster.At(5, y), kBlue) << y;
    // Row 430 is the last row of band 98, just above the edge at 430.65 rounded to 431.
    EXPECT_EQ(raster.At(5, 430), t[2]);
}

// Where each effect puts which table entry: the colours at the two ends of
// the band axis and in its middle.
TEST(AppendGradient, EveryDirectionPutsItsColoursWhereItsNameSays) {
    // Bands are 3 columns or 2 rows thick on this panel. Column 150 and row 100 both open band 50,
    // so one middle colour fits either axis.
    const Size panel{300, 200};
    const ColourTable forward = BuildColourTable(kRed, kBlue);  // start -> end
    // Swapping the colours isn't the same as reading the forward table from its end: backward[0]
    // is pure blue, while forward[99] is still one step short of it.
    const ColourTable backward = BuildColourTable(kBlue, kRed);  // end -> start
    const struct {
        TDirection effect;
        bool vertical;  // bands side by side, so the axis runs left to right
        Colour first, middle, last;
    } cases[] = {
        {bdUp, false, forward[0], forward[50], forward[99]},
        {bdDown, false, backward[0], backward[50], backward[99]},
        {bdLeft, true, forward[0], forward[50], forward[99]},
        {bdRight, true, backward[0], backward[50], backward[99]},
        {bdHorzIn, false, forward[1], forward[98], forward[0]},
        {bdHorzOut, false, backward[1], backward[98], backward[0]},
        {bdVertIn, true, forward[1], forward[98], forward[0]},
        {bdVertOut, true, backward[1], backward[98], backward[0]},
    };
    for (const auto& c : cases) {
        PaintOps ops;
        AppendGradient(ops, c.effect, kRed, kBlue, panel);
        Raster raster(panel, 0x123456);
        raster.Run(ops);
        const int length = c.vertical ? panel.width : panel.height;
        // Turns a place along the band axis and one across it into x and y, so one set of checks
        // serves both orientations.
        const auto at = [&](int along, int across) {
            return c.vertical ? raster.At(along, across) : raster.At(across, along);
        };
        for (int across : {0, 99, 199}) {
            EXPECT_EQ(at(0, across), c.first) << int(c.effect);
            EXPECT_EQ(at(length / 2, across), c.middle) << int(c.effect);
            EXPECT_EQ(at(length - 1, across), c.last) << int(c.effect);
        }
        // Bands run across the other axis: constant along it.
        EXPECT_EQ(at(length / 3, 0), at(length / 3, 199)) << int(c.effect);
    }
}

TEST(AppendGradient, OtherEffectsAndEmptyBandsAddNothing) {
    for (TDirection effect : {bdFlat, bdStretchImage, bdTileImage}) {
        PaintOps ops;
        AppendGradient(ops, effect, kRed, kBlue, {100, 100});
        EXPECT_TRUE(ops.empty()) << int(effect);
        EXPECT_FALSE(IsGradient(effect));
    }
    PaintOps ops;
    AppendGradient(ops, bdUp, kRed, kBlue, {10, 30});
    // With 30 rows for 100 bands each band is 0.3 rows high, so 70 of them come out empty and are
    // dropped from the list.
    EXPECT_EQ(ops.size(), 30u);  // one row per non-empty band
    for (const FillOp& fill : test::OpsOfKind<FillOp>(ops)) EXPECT_FALSE(fill.rect.IsEmpty());
    PaintOps none;
    // The panel has rows but no columns, and these bands divide the width, so all of them are
    // empty.
    AppendGradient(none, bdVertIn, kRed, kBlue, {0, 30});
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace pellmark::layout
