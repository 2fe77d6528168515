// The region map of a contour set: box, area and centroid with holes found by
// nesting, and a raster whose pixels near the boundary carry their signed
// distance to it. A fast scan-line fill makes the raster; when a check finds it
// inconsistent (crossing contours), the raster is rebuilt by crossing parity.

#include "core/contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>
#include <wx/log.h>

namespace {

constexpr int16_t far_inside = 32700;
constexpr int16_t far_outside = -32700;
constexpr double untouched = 1e10;
// Maps beyond this many pixels come only from corrupt coordinates.
constexpr long long max_map_pixels = 1LL << 25;

struct band_pixel {
  double d = untouched; // signed distance to the nearest edge, positive inside
  double k = 0.0;       // tie key: how perpendicular the approach was
};

// Signed distances within one pixel of every edge of one contour.
void distance_band(const contour &c, bool flip, int left, int top, int width, int height,
                   std::vector<band_pixel> &band) {
  const size_t n = c.vertices.size();
  const vertex2d half(0.5, 0.5);
  vertex2d p = c.vertices[n - 1] - half;
  for (size_t i = 0; i < n; ++i) {
    const vertex2d cur = c.vertices[i] - half;
    const vertex2d e = cur - p;
    const double len = e.length();
    if (len == 0.0) {
      p = cur;
      continue;
    }
    const vertex2d u = e / len;
    const int c0 = std::max(static_cast<int>(std::floor(std::min(p.x, cur.x) - left)) - 1, 0);
    const int c1 = std::min(static_cast<int>(std::ceil(std::max(p.x, cur.x) - left)) + 1, width - 1);
    const int r0 = std::max(static_cast<int>(std::floor(std::min(p.y, cur.y) - top)) - 1, 0);
    const int r1 = std::min(static_cast<int>(std::ceil(std::max(p.y, cur.y) - top)) + 1, height - 1);
    for (int row = r0; row <= r1; ++row) {
      const double y = top + row;
      band_pixel *line = band.data() + static_cast<size_t>(row) * width;
      for (int col = c0; col <= c1; ++col) {
        const double x = left + col;
        const vertex2d w(x - p.x, y - p.y);
        const double t = w.dot(u);
        vertex2d o;
        if (t > 0.0 && t < len)
          o = w - u * t;
        else if (t > 0.0)
          o = vertex2d(x - cur.x, y - cur.y);
        else
          o = w;
        const double m = o.length();
        if (m > 1.0) continue;
        band_pixel &px = line[col];
        if (m == 0.0) {
          px.d = 0.0;
          px.k = 1.0;
          continue;
        }
        const double sigma = (o.y * u.x - o.x * u.y) / m;
        double d = sigma < 0.0 ? -m : m;
        if (flip) d = -d;
        const double ad = std::fabs(px.d);
        if (m < ad - 0.00001 || (m < ad + 0.00001 && std::fabs(sigma) > px.k)) {
          px.d = d;
          px.k = std::fabs(sigma);
        }
      }
    }
    p = cur;
  }
}

// Scan-line fill: near pixels keep their distance while they continue the run
// of the side last written; far pixels take the side of the last near pixel.
void fast_fill(const std::vector<band_pixel> &band, int width, int height, int16_t *map) {
  for (int row = 0; row < height; ++row) {
    const band_pixel *in = band.data() + static_cast<size_t>(row) * width;
    int16_t *out = map + static_cast<size_t>(row) * width;
    int t = far_outside, f = far_outside;
    for (int col = 0; col < width; ++col) {
      const double d = in[col].d;
      if (d == untouched) {
        out[col] = static_cast<int16_t>(f);
        t = f;
        continue;
      }
      const int v = static_cast<int>(std::round(12.0 * d));
      if (d >= 0.0) {
        if (t == far_inside || std::abs(t - v) <= 13) {
          t = v == 0 ? 1 : v;
          f = far_inside;
        } else {
          t = f;
        }
      } else {
        if (t == far_outside || std::abs(t - v) <= 13) {
          t = v == 0 ? -1 : v;
          f = far_outside;
        } else {
          t = f;
        }
      }
      out[col] = static_cast<int16_t>(t);
    }
  }
}

// The first pixel where the fast fill shows itself inconsistent, or false.
bool find_fault(const int16_t *map, int width, int height, int *fc, int *fr) {
  auto at = [&](int col, int row) { return map[static_cast<size_t>(row) * width + col]; };
  for (int row : {0, height - 1})
    for (int col = 0; col < width; ++col)
      if (at(col, row) > 0) return *fc = col, *fr = row, true;
  if (height < 3) return false;
  for (int row = 1; row <= height - 2; ++row)
    if (at(0, row) > 0) return *fc = 0, *fr = row, true;
  if (width >= 2) {
    for (int row = 1; row <= height - 2; ++row) {
      if (at(width - 1, row) <= 0) continue;
      // Walk left under the outside run above to where the fill went wrong.
      int col = width - 1;
      while (at(col, row - 1) < 0) {
        if (col == 0) break;
        --col;
        if (at(col, row) <= 0) break;
      }
      return *fc = col, *fr = row, true;
    }
  }
  if (width < 3) return false;
  for (int row = 1; row <= height - 2; ++row)
    for (int col = 1; col <= width - 2; ++col) {
      const int v = at(col, row);
      if (v != far_inside && v != far_outside) continue;
      const int n[4] = {at(col - 1, row), at(col + 1, row), at(col, row - 1), at(col, row + 1)};
      for (int x : n)
        if ((v == far_inside && x < 1) || (v == far_outside && x > 0)) return *fc = col, *fr = row, true;
    }
  return false;
}

// Crossing parity at every pixel centre: 1 where a ray from the centre to
// the left crosses the closed contours an odd number of times. Each edge
// toggles, in every row whose centre line it crosses, the first pixel whose
// centre lies to its right; a running sum along the row gives the parity.
std::vector<unsigned char> centre_parity(const std::vector<contour> &contours, int left, int top, int width,
                                         int height) {
  const size_t stride = static_cast<size_t>(width) + 1;
  std::vector<unsigned char> toggle(stride * height, 0);
  for (const contour &c : contours) {
    if (!c.closed || c.vertices.empty()) continue;
    vertex2d p = c.vertices.back();
    for (const vertex2d &q : c.vertices) {
      // Frame pixel (left + col, top + row) has its centre at (left + col +
      // 1/2, top + row + 1/2); an edge crosses the rows whose centre line lies
      // in [low y, high y).
      const double lo = std::min(p.y, q.y) - top - 0.5, hi = std::max(p.y, q.y) - top - 0.5;
      const int r0 = std::max(static_cast<int>(std::ceil(lo)), 0),
                r1 = std::min(static_cast<int>(std::ceil(hi)), height);
      for (int row = r0; row < r1; ++row) {
        const double y = top + row + 0.5;
        const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
        const double first = std::floor(x - left - 0.5) + 1;
        const int col = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(width)));
        toggle[static_cast<size_t>(row) * stride + col] ^= 1;
      }
      p = q;
    }
  }
  std::vector<unsigned char> inside(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    unsigned char bit = 0;
    for (int col = 0; col < width; ++col) {
      bit ^= toggle[static_cast<size_t>(row) * stride + col];
      inside[static_cast<size_t>(row) * width + col] = bit;
    }
  }
  return inside;
}

// Rebuilds the map from crossing parity and measures the region from the
// map's pixel weights. The band still gives each pixel near the boundary its
// distance, but parity its side: a contour that crosses itself runs one way
// round one of its loops and the other way round the next, so the side the
// band took from the contour's direction is wrong in half of them (and the
// fast fill, which went wrong, may have dropped some of its distances).
void rebuild(contour_set &set, const std::vector<band_pixel> &band, int16_t *map) {
  const int width = set.width, height = set.height;
  const std::vector<unsigned char> inside = centre_parity(set.contours, set.left, set.top, width, height);

  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const size_t i = static_cast<size_t>(row) * width + col;
      int16_t &v = map[i];
      const double d = band[i].d;
      if (row == 0 || row == height - 1 || col == 0 || col == width - 1) {
        v = far_outside;
      } else if (d == untouched) {
        v = inside[i] ? far_inside : far_outside;
      } else {
        const int16_t near = static_cast<int16_t>(std::max(std::lround(12.0 * std::fabs(d)), 1L));
        v = inside[i] ? near : static_cast<int16_t>(-near);
      }
    }

  for (int row = 1; row < height - 1; ++row)
    for (int col = 1; col < width - 1; ++col) {
      int16_t *p = map + static_cast<size_t>(row) * width + col;
      if (*p != far_inside && *p != far_outside) continue;
      const int16_t n[4] = {p[-1], p[1], p[-width], p[width]};
      bool other_side = false;
      for (int16_t x : n)
        if (*p == far_outside ? x >= 0 : x < 0) other_side = true;
      if (other_side) *p = *p == far_outside ? -6 : 6;
    }

  // Pixel (col, row) covers the frame from (left + col, top + row) to one
  // further: its weight sits at its centre, as the contours' own centroid is
  // measured.
  double sum = 0.0, sum_col = 0.0, sum_row = 0.0;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const int v = map[static_cast<size_t>(row) * width + col];
      if (v < -5) continue;
      const double weight = std::min((v + 6) / 12.0, 1.0);
      sum += weight;
      sum_col += (col + 0.5) * weight;
      sum_row += (row + 0.5) * weight;
    }
  set.area = sum;
  set.centroid = sum != 0.0 ? vertex2d(set.left + sum_col / sum, set.top + sum_row / sum) : vertex2d(set.left, set.top);
}

} // namespace

std::unique_ptr<int16_t[]> contour_set::region(int margin, bool measure_only, std::string *failure) {
  // Told here, or handed to a caller that tells it on its own thread.
  auto fail = [failure](const wxString &text) {
    if (failure)
      *failure = text.utf8_string();
    else
      wxLogError("%s", text);
  };
  area = 0.0;
  centroid = vertex2d(0.0, 0.0);
  fault_x = fault_y = -1;
  if (contours.empty()) return nullptr;

  double min_x = 1e10, min_y = 1e10, max_x = -1e10, max_y = -1e10;
  bool any = false, finite = true;
  for (const contour &c : contours) {
    if (!c.closed || c.vertices.empty()) continue;
    any = true;
    for (const vertex2d &v : c.vertices) {
      // min and max pass over NaN, so it is caught here before any cast.
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
      min_x = std::min(min_x, v.x), max_x = std::max(max_x, v.x);
      min_y = std::min(min_y, v.y), max_y = std::max(max_y, v.y);
    }
  }
  if (!any) {
    width = height = 0;
    return nullptr;
  }
  // Coordinates come from files and segmentation; a box that does not fit the
  // integer fields (or NaN) is refused rather than cast.
  const double fl_x = std::floor(min_x - 0.5), fl_y = std::floor(min_y - 0.5);
  const double box_w = std::ceil(max_x - 0.5) - fl_x + 1 + 2.0 * margin;
  const double box_h = std::ceil(max_y - 0.5) - fl_y + 1 + 2.0 * margin;
  constexpr double limit = 1e9;
  bool box_ok = finite && std::fabs(fl_x) < limit && std::fabs(fl_y) < limit && box_w > 0 && box_w < limit &&
                box_h > 0 && box_h < limit && std::fabs(static_cast<double>(margin)) < limit;
  if (box_ok) {
    left = static_cast<int32_t>(fl_x) - margin;
    top = static_cast<int32_t>(fl_y) - margin;
    width = static_cast<int32_t>(box_w);
    height = static_cast<int32_t>(box_h);
  }

  // Nesting: a contour inside an odd number of others is a hole.
  const size_t count = contours.size();
  std::vector<int> depth(count, 0);
  for (size_t r = 0; r < count; ++r) {
    if (contours[r].vertices.empty()) continue;
    const vertex2d first = contours[r].vertices[0];
    for (size_t o = 0; o < count; ++o)
      if (o != r && contours[o].vertices.size() >= 3 && contours[o].point_inside(first)) ++depth[r];
  }

  std::vector<char> flip(count, 0);
  double sum_s = 0.0;
  vertex2d sum_cs(0.0, 0.0);
  vertex2d c(0.0, 0.0);
  for (size_t i = 0; i < count; ++i) {
    const double a = contours[i].centroid_and_area(&c);
    const bool hole = depth[i] % 2 == 1;
    const double s = hole ? std::fabs(a) : -std::fabs(a);
    sum_s += s;
    sum_cs += c * s;
    flip[i] = hole ? a < 0.0 : a >= 0.0;
  }
  if (sum_s != 0.0) centroid = sum_cs / sum_s;
  area = std::fabs(sum_s);
  if (measure_only) return nullptr;

  if (!finite) {
    fail(wxString::Format("The contours of frame %d hold a vertex that is not a number; the frame is not mapped.",
                          static_cast<int>(frame)));
    return nullptr;
  }
  const long long pixels = static_cast<long long>(width) * height;
  if (!box_ok || pixels > max_map_pixels) {
    fail(wxString::Format("The contours of frame %d lie too far apart to map (%.0f by %.0f pixels).",
                          static_cast<int>(frame), box_w, box_h));
    return nullptr;
  }
  std::unique_ptr<int16_t[]> map(new (std::nothrow) int16_t[static_cast<size_t>(pixels)]);
  if (!map) {
    fail(wxString::Format("Out of memory for the region map of frame %d.", static_cast<int>(frame)));
    return nullptr;
  }
  std::vector<band_pixel> band(static_cast<size_t>(pixels));
  for (size_t i = 0; i < count; ++i) {
    const contour &k = contours[i];
    if (!k.closed || k.vertices.empty() || k.area() == 0.0) continue;
    distance_band(k, flip[i] != 0, left, top, width, height, band);
  }
  fast_fill(band, width, height, map.get());

  int fc = 0, fr = 0;
  if (find_fault(map.get(), width, height, &fc, &fr)) {
    fault_x = left + fc;
    fault_y = top + fr;
    rebuild(*this, band, map.get());
  }
  return map;
}
