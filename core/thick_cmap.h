#pragma once
// The seven colour maps of thickness and density displays (the key, the
// surface vertex colours), chosen by RES_THICKNESS_DISP_COL. Entry 0 colours a
// point without a value, 1 a value below the display range, 2 to 254 the range
// and 255 a value above it; 1 and 255 are darker shades of 2 and 254.

#include <array>

constexpr int thick_cmap_count = 7;
using thick_cmap_t = std::array<std::array<std::array<unsigned char, 3>, 256>, thick_cmap_count>;

extern const thick_cmap_t thick_cmap;
