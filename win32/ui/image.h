// A still picture (a BMP file or a bitmap handed over). Auto-sized images take
// the picture's size; transparent ones let the parent show through wherever
// the picture has the colour of its bottom-left pixel. Images start hidden.
#pragma once

#include <string>

#include "win32/ui/window.h"

namespace pellmark::ui {

class Image : public CustomWindow {
public:
    Image(Window& parent, int left, int top, int width, int height);

    // Loads a BMP file; false (and no picture) when it cannot be read.
    bool LoadFromFile(const std::string& path);
    void SetBitmap(BitmapHandle bitmap);
    bool HasPicture() const { return static_cast<bool>(bitmap_); }
    SIZE PictureSize() const { return size_; }

    void SetAutoSize(bool autoSize);
    void SetTransparent(bool transparent);
    void SetStretch(bool stretch);

    // Draws the picture into dc over whatever dc already holds.
    void PaintPicture(HDC dc) const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Changed();

    BitmapHandle bitmap_;
    SIZE size_{0, 0};
    bool autoSize_ = true;
    bool transparent_ = false;
    bool stretch_ = false;
};

}  // namespace pellmark::ui
