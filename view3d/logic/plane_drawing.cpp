/*
 * Works out plane faces and texture sizes, and repacks texels when a texture has to shrink.
 */
#include "view3d/logic/plane_drawing.h"

#include "analysis/panorama_internals.h"
#include "resources/res_catalogue.h"

std::vector<double> plane_faces(const reslice_info &plane) {
  if (plane.slice_half_thickness > 0) return {-1, 1};
  return {0};
}

int64_t texture_size(int64_t n) {
  int64_t s = 1;
  while (s < n)
    s *= 2;
  return s;
}

// A 512 × 1024 texture becomes 512 × 512 with its last row filled; 1024 × 1024 loses half of both
// sides.
texture_shrink shrink_texture(int64_t w, int64_t h) {
  if (w < h) return {w, h / 2, true, false};
  if (w == h) return {w / 2, h / 2, true, true};
  return {w / 2, h, false, true};
}

void shrink_texels(unsigned char *texels, int64_t w, const texture_shrink &s, const unsigned char fill[4]) {
  // Going upwards is what makes the in-place copy work: the new width is not larger than w, so no
  // texel is overwritten before it is read.
  for (int64_t y = 0; y < s.height; ++y)
    for (int64_t x = 0; x < s.width; ++x) {
      unsigned char *to = texels + 4 * (y * s.width + x);
      const unsigned char *from = texels + 4 * (y * w + x);
      const bool edge = (s.fill_last_row && y == s.height - 1) || (s.fill_last_column && x == s.width - 1);
      for (int c = 0; c < 4; ++c)
        to[c] = edge ? fill[c] : from[c];
    }
}

bool panoramic_data() {
  const panorama_internals *p = res ? res->RES_PANORAMA->value : nullptr;
  return p && p->is_panoramic_data();
}
