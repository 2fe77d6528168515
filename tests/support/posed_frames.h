#pragma once
// Frames of w x h pixels with the given poses (x, y, z, azimuth, elevation,
// roll) appended to the frame buffer and announced in one batch: blank, or with
// pixel (x, y) of the f-th new frame of value value(f, x, y).

#include <functional>
#include <vector>

void load_posed_frames(int w, int h, const std::vector<std::vector<float>> &poses,
                       const std::function<int(int f, int x, int y)> &value = nullptr);
