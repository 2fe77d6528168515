// The chamfer distance map: two raster passes of 16-bit integer arithmetic
// with weights 12 (axial) and 17 (diagonal) per pixel. The next slice's map
// may be transformed on another thread while this slice is triangulated, and
// the region map of the slice after it rasterised on a third.

#include "surface/distance_maps.h"
#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <wx/log.h>

namespace {

const char *no_second_map = "Surface_interp: Unable to malloc second copy of distance field dimensions.";
// Maps of fewer pixels are transformed on the constructing thread.
constexpr long ahead_pixels = 1 << 16;

} // namespace

void chamfer_transform(const int16_t *in, int16_t *m, int w, int h) {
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
}

std::unique_ptr<int16_t[]> chamfer_map(const int16_t *in, int w, int h) {
  auto out = surf_alloc<int16_t>(static_cast<size_t>(w) * h, no_second_map);
  chamfer_transform(in, out.get(), w, h);
  return out;
}

void surface_interp::chamfer_code(image_slice_t *slice) {
  if (!slice->map) return;
  const int w = static_cast<int16_t>(slice->width()), h = static_cast<int16_t>(slice->height());
  if (w < 3 || h < 3) return;
  slice->map = chamfer_map(slice->map.get(), w, h);
}

void surface_interp::prepare_next_map(image_slice_t &s) {
  // Rasterising may log, so it stays on this thread; the transform is pure.
  if (s.contours) prepare_slice_map(s);
  if (!s.map) return;
  const int w = static_cast<int16_t>(s.width()), h = static_cast<int16_t>(s.height());
  if (w < 3 || h < 3) return;
  next_map = surf_alloc<int16_t>(static_cast<size_t>(w) * h, no_second_map);
  const int16_t *in = s.map.get();
  int16_t *out = next_map.get();
  // A small map is transformed sooner than a thread is started for it.
  if (static_cast<long>(w) * h < ahead_pixels) return chamfer_transform(in, out, w, h);
  try {
    next_map_done = std::async(std::launch::async, [=] { chamfer_transform(in, out, w, h); });
  } catch (const std::system_error &) {
    chamfer_transform(in, out, w, h); // no thread to be had: here and now
  }
}

void surface_interp::take_next_map(image_slice_t &s) {
  if (next_map_done.valid()) next_map_done.get();
  if (next_map) s.map = std::move(next_map);
}

void surface_interp::drop_next_map() {
  if (next_map_done.valid()) next_map_done.wait();
  next_map_done = std::future<void>();
  next_map.reset();
  // The rasterising reads and measures its slice's contour set.
  if (next_region.valid()) next_region.wait();
  next_region = std::future<made_region>();
  next_region_slice = nullptr;
}

void surface_interp::start_region_ahead(image_slice_t &s) {
  // The box is the one measured when the slices were made.
  if (!s.contours || !s.map_pending || static_cast<long>(s.width()) * s.height() < ahead_pixels) return;
  contour_set *set = s.contours;
  const int margin = 3 * step;
  try {
    next_region = std::async(std::launch::async, [set, margin] {
      made_region r;
      r.map = set->region(margin, false, &r.failure);
      return r;
    });
    next_region_slice = &s;
  } catch (const std::system_error &) {
    // No thread to be had: the map is made in its turn.
  }
}

bool surface_interp::take_region_ahead(const image_slice_t &s, std::unique_ptr<int16_t[]> *map) {
  if (next_region_slice != &s || !next_region.valid()) return false;
  next_region_slice = nullptr;
  made_region r = next_region.get();
  if (!r.failure.empty()) wxLogError("%s", wxString::FromUTF8(r.failure));
  *map = std::move(r.map);
  return true;
}
