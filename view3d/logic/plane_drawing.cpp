#include "view3d/logic/plane_drawing.h"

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

texture_shrink shrink_texture(int64_t w, int64_t h) {
  if (w < h) return {w, h / 2, true, false};
  if (w == h) return {w / 2, h / 2, true, true};
  return {w / 2, h, false, true};
}
