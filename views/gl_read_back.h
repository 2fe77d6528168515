#pragma once
// Reading a view's picture back from the back buffer of the current context,
// before the swap (the front buffer's contents are undefined after a swap and
// read black under some drivers).

#include "views/logic/screenshot_file.h"

// Rows y0 to y0 + height − 1 (up from the bottom) of width pixels from the left
// edge, as RGBA with alpha, else RGB.
screenshot_pixels read_back_buffer(int y0, int width, int height, bool with_alpha);
