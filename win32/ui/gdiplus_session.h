// GDI+ through its flat API, loaded at run time from System32 (gdiplus is not
// a KnownDLL, so a static import could be planted beside the program). A
// session loads the DLL, starts GDI+ and shuts both down at its end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/ui/ui_handles.h"

namespace pellmark::ui {

// One frame of a picture decoded by GDI+, drawn over a background colour.
struct DecodedFrame {
    BitmapHandle bitmap;  // 32-bit DIB section of the picture's size
    int delayMs = 0;
};

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<DecodedFrame> frames;
};

class GdiPlusSession {
public:
    GdiPlusSession();
    ~GdiPlusSession();
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;

    bool Ready() const { return token_ != 0; }

    // Decodes every frame of a picture (GIF, BMP, PNG...) held in memory; the
    // frames of an animation come composited, with their delays. Pixels the
    // picture leaves transparent show `background`. Empty on failure and for
    // pictures too big to hold (over 1024 frames or 256 MiB of frames).
    DecodedPicture Decode(const std::vector<std::uint8_t>& bytes, COLORREF background) const;

    struct Api;

private:
    LoadedModule module_;
    std::unique_ptr<Api> api_;
    ULONG_PTR token_ = 0;
};

}  // namespace pellmark::ui
