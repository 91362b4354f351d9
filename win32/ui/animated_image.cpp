/*
 * Shows a decoded picture in a child window and steps through its frames. Loading stops the timer,
 * replaces the picture, goes back to frame 0, fits the window and resumes if it was animating.
 * From then on each WM_TIMER advances current_, asks for a repaint and arms the timer for the next
 * frame. Painting only reads this state, and current_ has to stay a valid index while there are
 * frames.
 */
#include "win32/ui/animated_image.h"

#include <optional>

#include "win32/install/text_file.h"
#include "win32/ui/picture_drawing.h"

namespace pellmark::ui {
namespace {

constexpr char kAnimatedImageClass[] = "TAnimatedImage";
constexpr UINT_PTR kFrameTimer = 1;
constexpr size_t kMaxPictureBytes = 64 * 1024 * 1024;

}  // namespace

AnimatedImage::AnimatedImage(Window& parent, int left, int top, int width, int height)
    : background_(GetSysColor(COLOR_BTNFACE)) {
    EnsureClass(kAnimatedImageClass);
    // Left and width are scaled separately, so rounding gives the same width at every position.
    Create(kAnimatedImageClass, "", WS_CHILD | WS_VISIBLE, 0, parent.Handle(),
           RECT{Scale(left), Scale(top), Scale(left) + Scale(width), Scale(top) + Scale(height)});
}

bool AnimatedImage::LoadFromFile(const std::string& path) {
    const std::optional<std::string> bytes = win32::ReadWholeFile(path, kMaxPictureBytes);
    if (!bytes || bytes->empty()) {
        // An unreadable file also ends the animation, whereas bytes that fail to decode leave it
        // switched on for the next picture.
        Clear();
        return false;
    }
    return LoadFromMemory(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

bool AnimatedImage::LoadFromMemory(const std::vector<std::uint8_t>& bytes) {
    const bool wasAnimating = animating_;
    Stop();
    {
        GdiPlusSession gdiplus;
        picture_ = gdiplus.Decode(bytes, background_);
    }
    // The new picture may have fewer frames than the old index allows.
    current_ = 0;
    Layout();
    if (wasAnimating) Start();
    return !picture_.frames.empty();
}

void AnimatedImage::Clear() {
    Stop();
    picture_ = DecodedPicture{};
    current_ = 0;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void AnimatedImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Layout();
}

void AnimatedImage::SetFillParent(bool fill) {
    fillParent_ = fill;
    Layout();
}

void AnimatedImage::Layout() {
    if (fillParent_) {
        RECT parent;
        GetClientRect(GetParent(hwnd_), &parent);
        SetWindowPos(hwnd_, nullptr, 0, 0, parent.right, parent.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (autoSize_ && !picture_.frames.empty()) {
        SetWindowPos(hwnd_, nullptr, 0, 0, picture_.width, picture_.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void AnimatedImage::Start() {
    animating_ = true;
    ArmTimer();
}

void AnimatedImage::Stop() {
    animating_ = false;
    // A WM_TIMER already queued survives KillTimer; the cleared animating_ makes the handler
    // ignore it.
    if (hwnd_) KillTimer(hwnd_, kFrameTimer);
}

void AnimatedImage::ArmTimer() {
    if (!animating_ || picture_.frames.size() < 2) return;
    // Setting a timer under the same id replaces the earlier one, so calling Start twice does not
    // double the speed.
    SetTimer(hwnd_, kFrameTimer, static_cast<UINT>(picture_.frames[static_cast<size_t>(current_)].delayMs), nullptr);
}

void AnimatedImage::PaintFrame(HDC dc) const {
    if (picture_.frames.empty()) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    int left = 0, top = 0;
    if (fillParent_) {
        // The frame panel's inside: the picture centred, the rest in the background colour.
        BrushHandle fill(CreateSolidBrush(background_));
        FillRect(dc, &client, fill.Get());
        // The picture keeps its own size: 200 pixels wide in a client width of 300 it starts at
        // 50, and 300 wide in 200 it starts at -50, cropped equally on both sides.
        left = (client.right - picture_.width) / 2;
        top = (client.bottom - picture_.height) / 2;
    }
    const RECT target{left, top, left + picture_.width, top + picture_.height};
    DrawPicture(dc, picture_.frames[static_cast<size_t>(current_)].bitmap.Get(), SIZE{picture_.width, picture_.height},
                target, false);
}

LRESULT AnimatedImage::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam != kFrameTimer) break;
        // Window timers repeat, but each frame has its own delay, so the timer is used for one
        // tick and armed again.
        KillTimer(hwnd_, kFrameTimer);
        if (!animating_ || picture_.frames.size() < 2) return 0;
        // Wraps to the start: with 3 frames, 2 is followed by 0. The check above also rules out a
        // division by zero.
        current_ = (current_ + 1) % FrameCount();
        InvalidateRect(hwnd_, nullptr, FALSE);
        ArmTimer();
        return 0;
    case WM_ERASEBKGND:
        // Reported as erased because WM_PAINT fills the whole client area itself; erasing first
        // would only add flicker.
        return 1;
    case WM_PAINT: {
        PaintDc paint(hwnd_);
        RECT client;
        GetClientRect(hwnd_, &client);
        BrushHandle fill(CreateSolidBrush(background_));
        FillRect(paint.Get(), &client, fill.Get());
        PaintFrame(paint.Get());
        return 0;
    }
    default:
        break;
    }
    return CustomWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace pellmark::ui
