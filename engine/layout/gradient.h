// Colour gradients of the gradient panel: the 100-entry colour table, the
// 100 bands a panel is cut into, and which entry each band shows.
#pragma once

#include <array>
#include <cstdint>

#include "engine/layout/geometry.h"
#include "engine/layout/paint_ops.h"

namespace pellmark::layout {

// Background effects of the gradient panel, in their stored order.
enum TDirection : std::uint8_t {
    bdFlat,
    bdStretchImage,
    bdTileImage,
    bdUp,
    bdDown,
    bdLeft,
    bdRight,
    bdHorzIn,
    bdHorzOut,
    bdVertIn,
    bdVertOut,
};

constexpr int kGradientSteps = 100;
using ColourTable = std::array<Colour, kGradientSteps>;

// Entry i holds, per channel, first + i × (second − first) / 100 computed in
// floating point and truncated toward zero. Entry 0 is first; entry 99 is one
// step short of second. Only the three colour channels are used.
ColourTable BuildColourTable(Colour first, Colour second);

// Horizontal bands are stacked top to bottom and span the full width;
// vertical bands stand side by side and span the full height.
enum class BandAxis { Horizontal, Vertical };

// Band k (0 to 99) of a panel: from size × k / 100 to size × (k+1) / 100,
// each end rounded. Bands meet without gap or overlap; on a panel smaller
// than 100 pixels some are empty.
Rect BandRect(BandAxis axis, Size panel, int band);

// The table entry band k shows in a mirrored gradient: 2k + 1 for the first
// half, 198 − 2k for the second, so both outer bands are near the table's
// first colour and the two middle bands near its last.
int MirroredEntry(int band);

// True for the eight effects painted as a gradient.
bool IsGradient(TDirection effect);

// The fills of a gradient effect over the whole panel, empty bands left
// out. Does nothing for the other effects.
void AppendGradient(PaintOps& ops, TDirection effect, Colour start, Colour end, Size panel);

}  // namespace pellmark::layout
