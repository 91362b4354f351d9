// An animated picture (a GIF, or any picture GDI+ reads): every frame is
// decoded once at load time into a bitmap, and a window timer steps through
// them with each frame's own delay. Auto-sized, it takes the picture's size;
// with fill-parent it covers its parent's client area (a frame panel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/ui/gdiplus_session.h"
#include "win32/ui/window.h"

namespace pellmark::ui {

class AnimatedImage : public CustomWindow {
public:
    AnimatedImage(Window& parent, int left, int top, int width, int height);

    // Load a picture; false (and no picture) when it cannot be read or decoded.
    bool LoadFromFile(const std::string& path);
    bool LoadFromMemory(const std::vector<std::uint8_t>& bytes);
    void Clear();

    // Colour under the picture's transparent pixels; set it before loading.
    void SetBackground(COLORREF color) { background_ = color; }
    void SetAutoSize(bool autoSize);
    void SetFillParent(bool fill);

    void Start();  // animates when there is more than one frame
    void Stop();
    bool Animating() const { return animating_; }

    int FrameCount() const { return static_cast<int>(picture_.frames.size()); }
    int CurrentFrame() const { return current_; }
    int FrameDelayMs(int frame) const { return picture_.frames.at(static_cast<size_t>(frame)).delayMs; }
    SIZE PictureSize() const { return SIZE{picture_.width, picture_.height}; }

    // Draws the current frame into dc at the client origin (stretched to the client area when filling).
    void PaintFrame(HDC dc) const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout();
    void ArmTimer();

    DecodedPicture picture_;
    COLORREF background_;
    int current_ = 0;
    bool animating_ = false;
    bool autoSize_ = true;
    bool fillParent_ = false;
};

}  // namespace pellmark::ui
