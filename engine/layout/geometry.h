// Plain geometry of the screen layer: rectangles, sizes, colours and the
// rounding multiply-divide every layout computation uses.
#pragma once

#include <cstdint>

namespace pellmark::layout {

// An RGB colour in the Windows layout 0x00BBGGRR (red in the lowest byte).
using Colour = std::uint32_t;

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;
constexpr Colour kGrey = 0x808080;

constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr Colour MakeColour(int red, int green, int blue) {
    return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 | static_cast<Colour>(blue) << 16;
}

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive, as in GDI.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect RectAt(Point origin, Size size) {
    return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
}

// number × numerator / denominator with a 64-bit product, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit, the
// way the system's MulDiv answers.
int MulDivRound(int number, int numerator, int denominator);

// Where a box of size inner goes to sit centred in outer: each half
// truncated toward zero before subtracting, so odd sizes lean left and up.
Point CentreIn(Size outer, Size inner);

}  // namespace pellmark::layout
