#pragma once
// Windowing every frame of the buffer at once, as after a load or a window
// change when all frames are wanted (saving them, a volume view).

#include "core/dynabuf.h"

#include <cstddef>

// Brings the 8-bit images of the first `count` frames up to date (those with
// 16-bit pixels), the frames shared out over the machine's cores. Each frame's
// image is the one its own update() gives.
void window_frames(const cip_t *images, size_t count);
