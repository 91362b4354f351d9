/*
 * Paints a two-colour gradient as a series of filled bands. AppendGradient picks a shape for the
 * direction, builds the colour table once and pairs each band's rectangle with a table entry, so
 * reversing or mirroring changes only which colour a band gets.
 */
#include "engine/layout/gradient.h"

namespace pellmark::layout {

namespace {

// i stops at kGradientSteps - 1, so the table begins exactly at first and its last entry is worked
// out one step short of second.
int ChannelEntry(int first, int second, int i) {
    const double step = (second - first) / static_cast<double>(kGradientSteps);
    return static_cast<int>(i * step + first);  // truncation toward zero
}

struct GradientShape {
    bool fromEnd;  // the table runs from the end colour to the start colour
    BandAxis axis;
    bool mirrored;
};

GradientShape ShapeOf(TDirection effect) {
    switch (effect) {
    case bdUp: return {false, BandAxis::Horizontal, false};
    case bdDown: return {true, BandAxis::Horizontal, false};
    case bdLeft: return {false, BandAxis::Vertical, false};
    case bdRight: return {true, BandAxis::Vertical, false};
    case bdHorzIn: return {false, BandAxis::Horizontal, true};
    case bdHorzOut: return {true, BandAxis::Horizontal, true};
    case bdVertIn: return {false, BandAxis::Vertical, true};
    // Callers must rule out values that are no gradient, as they would land here too.
    default: return {true, BandAxis::Vertical, true};  // bdVertOut
    }
}

}  // namespace

ColourTable BuildColourTable(Colour first, Colour second) {
    ColourTable table{};
    for (int i = 0; i < kGradientSteps; ++i)
        table[i] = MakeColour(ChannelEntry(RedOf(first), RedOf(second), i),
                              ChannelEntry(GreenOf(first), GreenOf(second), i),
                              ChannelEntry(BlueOf(first), BlueOf(second), i));
    return table;
}

Rect BandRect(BandAxis axis, Size panel, int band) {
    // A band ends at the same rounded product where the next one starts, so there are no gaps or
    // overlaps.
    if (axis == BandAxis::Horizontal)
        return {0, MulDivRound(panel.height, band, kGradientSteps), panel.width,
                MulDivRound(panel.height, band + 1, kGradientSteps)};
    return {MulDivRound(panel.width, band, kGradientSteps), 0,
            MulDivRound(panel.width, band + 1, kGradientSteps), panel.height};
}

int MirroredEntry(int band) {
    // The first half climbs the odd entries from 1 and the second comes down the even ones to 0,
    // so the table's far end sits in the middle.
    return band < kGradientSteps / 2 ? 2 * band + 1 : 2 * (kGradientSteps - 1) - 2 * band;
}

bool IsGradient(TDirection effect) {
    return effect >= bdUp && effect <= bdVertOut;
}

void AppendGradient(PaintOps& ops, TDirection effect, Colour start, Colour end, Size panel) {
    if (!IsGradient(effect)) return;
    const GradientShape shape = ShapeOf(effect);
    const ColourTable table = shape.fromEnd ? BuildColourTable(end, start) : BuildColourTable(start, end);
    for (int band = 0; band < kGradientSteps; ++band) {
        const Rect rect = BandRect(shape.axis, panel, band);
        // A panel with fewer pixels than bands leaves some bands empty.
        if (rect.IsEmpty()) continue;
        ops.push_back(FillOp{rect, table[shape.mirrored ? MirroredEntry(band) : band]});
    }
}

}  // namespace pellmark::layout
