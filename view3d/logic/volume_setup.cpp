/*
 * Holds the sums behind volume rendering's choices of size, smoothing and quality. Skips are first
 * chosen from the texture limit; after a failed allocation the caller grows one of them and tries
 * again, and the message is worded from the resulting skips and flags. The z skip also sets the
 * smoothing window and its weights, which have to be made with the same skip. Paint quality is
 * chosen apart from this, from the setting, the zoom and the time an earlier paint took.
 */
#include "view3d/logic/volume_setup.h"

#include <algorithm>
#include <cmath>

namespace {

// With n = 512 and a limit of 256, skip 2 leaves 511 / 2 + 1 = 256 texels and fits; n = 513 leaves
// 257 and needs skip 3. The fallback of 10 is returned without testing that it fits.
long fitting_skip(long n, long limit) {
  for (long s = 1; s <= 9; ++s)
    if (limit >= reduced_size(n, s)) return s;
  return 10;
}

} // namespace

texture_skips choose_skips(long nx, long ny, long nz, long limit) {
  texture_skips s;
  // Both in-plane axes share the larger skip, so the reduction is the same in x and y.
  s.xy_skip = std::max(fitting_skip(nx, limit), fitting_skip(ny, limit));
  s.z_skip = fitting_skip(nz, limit);
  s.for_limit = s.xy_skip > 1 || s.z_skip > 1;
  return s;
}

void grow_skip_for_memory(texture_skips *s, double dx, double dy, double dz) {
  // Compares the spacing of the reduced texels, so repeated calls even them out; a tie goes to z.
  // From skips 1 and 1 with dx = dy = 1 and dz = 2, the first call raises xy_skip to 2 and the
  // second finds 2 > 2 false and raises z_skip.
  if (double(s->z_skip) * dz > double(s->xy_skip) * (dx + dy) / 2)
    ++s->xy_skip;
  else
    ++s->z_skip;
  s->for_memory = true;
}

wxString reduction_message(const texture_skips &s, long limit, bool dicom16, long dicom_filter, long dicom_filter_z) {
  if (!s.for_limit && !s.for_memory) return {};
  if (s.xy_skip <= 1 && s.z_skip <= 1) return {};
  wxString m;
  if (s.xy_skip > 1 && s.z_skip > 1)
    m = wxString::Format("Reduced volume rendering in-plane resolution by x%li\nand reduced out-of-plane resolution by "
                         "x%li,\n",
                         s.xy_skip, s.z_skip);
  else if (s.xy_skip > 1)
    m = wxString::Format("Reduced volume rendering in-plane resolution by x%li,\n", s.xy_skip);
  else
    m = wxString::Format("Reduced volume rendering out-of-plane resolution by x%li,\n", s.z_skip);
  if (s.for_limit && s.for_memory)
    m += wxString::Format("due to overall memory and maximum 3D texture width limit of %i.", int(limit));
  else if (s.for_limit)
    m += wxString::Format("due to maximum 3D texture width limit of %i.", int(limit));
  else
    m += "due to overall graphics memory limit.";
  if (dicom16) {
    if (dicom_filter < s.xy_skip - 1)
      m += wxString::Format("\nThe rendering would be better if you set the image display (xy) filter to at least %li.",
                            s.xy_skip - 1);
    // A z filter of 0 gets no advice; with z_skip 4 a filter of 1 or 2 is told to use at least 3.
    if (dicom_filter_z >= 1 && dicom_filter_z < s.z_skip - 1)
      m += wxString::Format("\nThe rendering would be better if you set the image display (z) filter to at least %li.",
                            s.z_skip - 1);
  }
  return m;
}

long smoothing_half_width(long z_skip, bool dicom16, long dicom_filter_z) {
  // The display has already filtered 16-bit DICOM frames across frames.
  if (dicom16 && dicom_filter_z >= 1) return 0;
  return std::max(z_skip - 1, 0L);
}

std::vector<double> smoothing_weights(long half_width, long z_skip) {
  std::vector<double> w(size_t(2 * half_width + 1));
  for (long i = 0; i <= 2 * half_width; ++i) {
    // The peak falls at i = z_skip − 1, the middle of the window when the half-width is z_skip −
    // 1. For z_skip 2 the weights are about 0.31, 1, 0.31; they are not scaled to sum to 1.
    const double t = double(i + 1 - z_skip) * 2.15 / double(z_skip);
    w[size_t(i)] = std::exp(-t * t);
  }
  return w;
}

render_quality choose_render_quality(long quality, double zoom, bool detail_drawn, bool dragging, double last_ms) {
  render_quality q;
  switch (quality) {
  case 1:
    q = {1, 2, 4, 1};
    break;
  case 2:
    q = {2, 2, 4, 1};
    break;
  case 3:
    q = {1, 1, 2, 1};
    break;
  case 4:
    q = {2, 1, 2, 1};
    break;
  case 5:
    q = {1, 0.5, 1, 1};
    break;
  case 6:
    q = {2, 0.5, 1, 1};
    break;
  case 7:
    q = {2, 0.5, 6, 1};
    break;
  default:
    q = {1, 4, 6, 1};
    break;
  }
  if (zoom < 1) {
    // A zoomed-out view takes thicker steps instead of a smaller target.
    const double r = double(std::lround(1 / zoom));
    q.s = 1;
    q.k *= r;
    q.c *= r;
  } else if (detail_drawn || quality == 7) {
    q.s = 1;
  } else {
    q.s = zoom > 2 ? std::max(std::lround(zoom / 2), 1L) : 1;
  }
  if (!dragging) return q;
  const double t = last_ms;
  if (t <= 0) {
    q.s *= 4;
    q.interpolation = 1;
    q.c = 2 * q.k;
  } else if (t > 75) {
    // f is how many times too slow the last paint was against 75 ms; each saving divides it by its
    // expected gain, and the steps stop mattering once it is 1 or less. Quality 7 after 300 ms
    // starts at f = 4; cutting c from 6 to 1 leaves 1.33, dropping to interpolation 1 leaves 0.74,
    // and it returns with s still 1.
    double f = t / 75;
    if (q.c / q.k > 3) {
      const double c_old = q.c;
      q.c = 2 * q.k;
      f /= c_old / (4 * q.k);
    }
    if (q.interpolation == 2 && f > 1) {
      q.interpolation = 1;
      f /= 1.8;
    }
    if (q.k < 2) {
      if (f <= 1) return q;
      f /= std::sqrt(2 / q.k);
      q.k = 2;
      q.c = 4;
    }
    // Only what is left of f shrinks the target: f = 8 gives 8^(2/3) = 4, and the factor stops at
    // 6.
    if (f > 1) q.s *= std::min(std::lround(std::pow(f, 2.0 / 3.0)), 6L);
  }
  return q;
}

// Doubles every 25 units: 0 gives 0.5, 25 gives 1 and 50 gives 2.
double translucency_factor(long translucency) { return std::pow(2.0, double(translucency - 25) / 25.0); }

// Equals 1 for a 512 × 512 slice at skips of 1; skips of 2 and 4 double it, as the cube root of 8
// is 2.
double map_step_scale(long xy_skip, long z_skip, long nx, long ny) {
  return std::cbrt(double(xy_skip * z_skip)) * double(nx + ny) / 1024.0;
}
