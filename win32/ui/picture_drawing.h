// Drawing a bitmap into a DC, stretched to a target rectangle and, when
// asked, with the colour of its bottom-left pixel left out: the one routine
// every picture control paints with.
#pragma once

#include <windows.h>

namespace pellmark::ui {

// Copies picture (width x height) to dc, stretched to target. With
// transparent set, the pixels of the picture's bottom-left colour are left
// out, so whatever dc already holds shows through there.
void DrawPicture(HDC dc, HBITMAP picture, SIZE size, const RECT& target, bool transparent);

}  // namespace pellmark::ui
