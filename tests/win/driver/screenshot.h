// Screenshots of the whole screen (the Xvfb display under Wine) taken with GDI
// from the screen DC, kept as pixels for sampling and saved as PNG (through
// GDI+, loaded when needed) or BMP.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb colour);
inline Rgb ToRgb(COLORREF colour) { return {GetRValue(colour), GetGValue(colour), GetBValue(colour)}; }

class Screenshot {
public:
    // Copies the whole screen as it is now. Throws DriverError on failure.
    static Screenshot OfScreen();
    // Copies the screen the moment event() returns (what the copy needs is
    // made ready before, so that only the copy itself follows it).
    static Screenshot OfScreenWhen(const std::function<void()>& event);
    // Copies the screen once it has stopped changing (two copies in a row
    // alike), so windows just shown have been painted. Throws DriverError
    // when it is still changing after the timeout (an animation).
    static Screenshot OfSettledScreen(Milliseconds timeout = kDefaultTimeout);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixel at screen coordinates; throws DriverError outside the shot.
    Rgb Pixel(int x, int y) const;
    // The pixel at client coordinates of window (as placed when called).
    Rgb PixelOfWindow(HWND window, int x, int y) const;
    // The colour most pixels of the window's whole rectangle (as placed when
    // called, cut to the shot) have, leaving out those inside any of the
    // screen rectangles leaveOut; ties go to the colour met first.
    Rgb MostCommonColourOf(HWND window, const std::vector<RECT>& leaveOut = {}) const;

    void SaveBmp(const std::string& path) const;
    // Needs GDI+; throws DriverError when it cannot be loaded.
    void SavePng(const std::string& path) const;
    // Saves as PNG (BMP when GDI+ is missing) into the artefacts folder under
    // name plus the extension; returns the path written.
    std::string SaveArtefact(const std::string& name) const;

    bool operator==(const Screenshot&) const = default;

private:
    Screenshot(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height) {}

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;  // top-down rows of 0x00RRGGBB
};

}  // namespace pellmark::e2e
