#pragma once
// How the 3D view lays the current frame and the reslice planes out as textured
// quads: the faces of a slab and the texture sizes and coordinates.

#include "core/reslice_info.h"

#include <cstdint>
#include <vector>

// The offsets, in half depths, of the faces a plane is drawn at: both faces of a
// thick slice, else the plane itself.
std::vector<double> plane_faces(const reslice_info &plane);

// The smallest power of two not below n (at least 1).
int64_t texture_size(int64_t n);

// A texture of w × h texels the driver refused, shrunk once: the taller side is
// halved, or the width (and the height too when square).
struct texture_shrink {
  int64_t width, height;
  bool fill_last_row, fill_last_column;
};
texture_shrink shrink_texture(int64_t w, int64_t h);

// Repacks w-wide RGBA texels in place to the shrunk size, keeping the first
// columns of each row, and paints the edges the shrink asks for in `fill`.
void shrink_texels(unsigned char *texels, int64_t w, const texture_shrink &s, const unsigned char fill[4]);

// What tells a frame texture from a plane texture: the colour (as fractions)
// of the texels the image leaves, whether value 0 and that fill are
// transparent, and the two failure reports with their once-per-run flag.
struct texture_kind {
  float fill_red, fill_green, fill_blue;
  bool zero_clear;
  const char *disabled, *partial;
  bool *warned;
};

// Whether the held panorama judged the sweep panoramic, so that it stands in
// for every reslice plane.
bool panoramic_data();
