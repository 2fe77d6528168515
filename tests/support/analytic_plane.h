#pragma once
// A reslice plane's image made up from its pixel position, served to the views
// in place of an image builder: 1 + (7x + 3y) mod 255, never 0 (no data).

#include "core/reslice_info.h"

#include <vector>

inline const unsigned char *analytic_plane_image(std::vector<unsigned char> &image, const reslice_info &p, long *w,
                                                 long *h) {
  image.assign(size_t(p.width) * p.height, 0);
  for (long y = 0; y < p.height; ++y)
    for (long x = 0; x < p.width; ++x)
      image[y * p.width + x] = (unsigned char)(1 + (x * 7 + y * 3) % 255);
  *w = p.width;
  *h = p.height;
  return image.data();
}
