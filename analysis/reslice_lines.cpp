// The plane's crossings with the frames, for the views' frame lines and the
// snapping of landmarks, and the saving of the plane's image.

#include "analysis/reslice_internals.h"
#include "core/atomic_file.h"

#include "analysis/image_correlation.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/rgb_image_file.h"

#include <wx/log.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

bool reslice_internals::bscan_intersection(long frame, vertex2d *ends) {
  if (!info || !info->located || !bufp) return false;
  if (frame < 0 || frame >= (long)bufp->positions.size()) return false;
  // With the correction switched on, a pending correction's pose stands for
  // the recorded one.
  image_correlation *correction = pressure ? res->RES_CORRELATION->value : nullptr;
  const counted_array_ptr<float> held = correction ? correction->corrected_pos(frame) : bufp->positions[(size_t)frame];
  const float *pose = held.get();
  if (!pose) return false;
  matrix16d to_world;
  to_world.forward(pose);
  to_world = to_world * calibration;
  const double w = (double)res->RES_BUF_WIDTH->value * xscale, h = (double)res->RES_BUF_HEIGHT->value * yscale;
  const vertex3d corners[4] = {to_world * vertex3d(0, 0, 0), to_world * vertex3d(0, h, 0), to_world * vertex3d(w, h, 0),
                               to_world * vertex3d(w, 0, 0)};
  vertex3d q[4];
  info->world_to_reslice(corners, q, 4);
  int found = 0;
  for (int e = 0; e < 4 && found < 2; ++e) {
    const vertex3d &a = q[e], &b = q[(e + 1) % 4];
    if ((a.z < 0) == (b.z < 0)) continue;
    const double t = a.z / (a.z - b.z);
    ends[found++] = {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y};
  }
  return found == 2;
}

long reslice_internals::snap_landmark(vertex2d &point) {
  const long n = res->RES_BUF_FRAMES->value;
  long best = -1;
  double best_d = std::numeric_limits<double>::infinity();
  vertex2d best_p = point;
  for (long f = 0; f < n; ++f) {
    vertex2d s[2];
    if (!bscan_intersection(f, s)) continue;
    const vertex2d d = s[1] - s[0];
    const double l2 = d.x * d.x + d.y * d.y;
    double t = l2 > 0 ? ((point.x - s[0].x) * d.x + (point.y - s[0].y) * d.y) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const vertex2d c{s[0].x + d.x * t, s[0].y + d.y * t};
    const double dist = (c.x - point.x) * (c.x - point.x) + (c.y - point.y) * (c.y - point.y);
    if (dist < best_d) {
      best_d = dist;
      best = f;
      best_p = c;
    }
  }
  if (best >= 0) point = best_p;
  return best;
}

void reslice_internals::reslice_file_name_chosen(const write_pass &pass, const wxString &name, wxBitmapType type) {
  if (!info) return;
  const long w = info->width, h = info->height;
  // Sized in 64 bits: a product past 32 bits is refused, never wrapped.
  const int64_t bytes = (int64_t)w * (int64_t)h * 3;
  std::vector<unsigned char> rgb;
  try {
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) throw std::bad_alloc();
    rgb.assign((size_t)bytes, 0);
  } catch (const std::bad_alloc &) {
    wxLogError("Error allocating buffer for saving reslice image file.\n");
    return;
  }
  if (!valid && info->id < 0) build_reslice();
  // An image of another size than the plane's (a size change not yet built)
  // is not read; the picture stays black like a missing one.
  if (valid && image && built_width == w && built_height == h)
    colourmap->map_to_rgb(image, (int)w, (int)h, rgb.data(), (int)w, (int)h, 1);
  int error = 0;
  if (!write_rgb_image(pass, rgb.data(), (int)w, (int)h, nullptr, name, type, &error))
    log_file_error("Error writing reslice image file", "'" + name + "'", error);
}
