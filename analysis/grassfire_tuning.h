#pragma once
// Settings the 2D and 3D region engines share.

#include <cstdint>

namespace grassfire_tuning {
// The largest hole filled at each step of hole filling, in pixels.
inline constexpr int max_holes_dist[5] = {1, 2, 4, 6, 8};
// How often a long 3D pass lets the user interface run, in microseconds.
inline constexpr int64_t touch_interval_us = 100999;
} // namespace grassfire_tuning
