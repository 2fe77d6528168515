#pragma once
// Blank frames of w x h pixels with the given poses (x, y, z, azimuth, elevation,
// roll) appended to the frame buffer and announced in one batch.

#include <vector>

void load_posed_frames(int w, int h, const std::vector<std::vector<float>> &poses);
