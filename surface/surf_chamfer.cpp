// The chamfer distance map: two raster passes of 16-bit integer arithmetic
// with weights 12 (axial) and 17 (diagonal) per pixel.

#include "surface/distance_maps.h"
#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include <algorithm>

std::unique_ptr<int16_t[]> chamfer_map(const int16_t *in, int w, int h) {
  auto out = surf_alloc<int16_t>(static_cast<size_t>(w) * h,
                                 "Surface_interp: Unable to malloc second copy of distance field dimensions.");
  int16_t *m = out.get();
  auto at = [&](int r, int c) -> int16_t & { return m[static_cast<size_t>(r) * w + c]; };
  for (int c = 0; c < w; ++c)
    at(0, c) = at(h - 1, c) = -map_far;
  for (int r = 0; r < h; ++r)
    at(r, 0) = at(r, w - 1) = -map_far;
  for (int r = 1; r < h - 1; ++r)
    for (int c = 1; c < w - 1; ++c) {
      const int v = in[static_cast<size_t>(r) * w + c];
      const int l = at(r, c - 1), u = at(r - 1, c), ul = at(r - 1, c - 1), ur = at(r - 1, c + 1);
      int n = v;
      if (v == map_far) {
        const int lp = l + 12 <= 32699 ? l + 12 : map_far;
        n = std::min({lp, u + 12, ul + 17, ur + 17});
      } else if (v == -map_far) {
        const int mm = std::max(std::max(l - 12, u - 12), -int(map_far));
        n = std::max({mm, ul - 17, ur - 17});
      }
      at(r, c) = static_cast<int16_t>(n);
    }
  for (int r = h - 2; r >= 1; --r)
    for (int c = w - 2; c >= 1; --c) {
      const int v = at(r, c), rr = at(r, c + 1), d = at(r + 1, c), dl = at(r + 1, c - 1), dr = at(r + 1, c + 1);
      int n;
      if (v > 0)
        n = std::min({v, std::min(rr + 12, int(map_far)), d + 12, dl + 17, dr + 17});
      else
        n = std::max({v, std::max(rr - 12, -int(map_far)), d - 12, dl - 17, dr - 17});
      at(r, c) = static_cast<int16_t>(n);
    }
  for (int c = 1; c < w - 1; ++c) {
    at(0, c) = static_cast<int16_t>(at(1, c) - 12);
    at(h - 1, c) = static_cast<int16_t>(at(h - 2, c) - 12);
  }
  for (int r = 0; r < h; ++r) {
    at(r, 0) = static_cast<int16_t>(at(r, 1) - 12);
    at(r, w - 1) = static_cast<int16_t>(at(r, w - 2) - 12);
  }
  return out;
}

void surface_interp::chamfer_code(image_slice_t *slice) {
  if (!slice->map) return;
  const int w = static_cast<int16_t>(slice->width()), h = static_cast<int16_t>(slice->height());
  if (w < 3 || h < 3) return;
  slice->map = chamfer_map(slice->map.get(), w, h);
}
