// The aligned frame, bounds and plane count of every slice, the crossing line
// of neighbouring freehand frames, and the grid and storage set-up.

#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include "core/ordered_workers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <wx/log.h>

namespace {

using std::numbers::sqrt2;
// Works out where each slice lies in the interpolation grid and how large that grid must be.
// prepare_aligned_bound walks the slices in order, since each aligned frame is derived from the
// one before; it gathers bounds and plane counts and, for freehand frames (zscale of 0), the line
// where neighbours cross. initialise_interp_sequence then allocates the grid from those sizes.
// Bounds are in pixels and kept in 16 bits, so oversized results end in a construction error.
constexpr int16_t empty_lo = 16000, empty_hi = -16000;

// Starts inside out so that the first point sets both limits. add changes both axes together, so
// testing x alone is enough for empty.
struct extent {
  double x_lo = std::numeric_limits<double>::infinity(), x_hi = -std::numeric_limits<double>::infinity();
  double y_lo = std::numeric_limits<double>::infinity(), y_hi = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(x_lo <= x_hi); }
  void add(double x, double y) {
    x_lo = std::min(x_lo, x);
    x_hi = std::max(x_hi, x);
    y_lo = std::min(y_lo, y);
    y_hi = std::max(y_hi, y);
  }
};

const char *too_large = "The surface interpolation grid is too large for these contours and this resolution.";

bool fits16(double v) { return v >= -32767.0 && v <= 32767.0; }

// Minimum above maximum marks a slice without bounds. Merging it by min and max leaves bounds
// within 16000 of zero unchanged.
void set_empty(image_slice_t &s) {
  s.x_min = s.y_min = empty_lo;
  s.x_max = s.y_max = empty_hi;
}

} // namespace

// Rounds to multiples of twice the step with a margin of more than one step on either side. With
// step 4, a range of 10 to 50 gives trunc(-0.25) * 8 = 0 and trunc(7.75) * 8 = 56. Returns false,
// writing nothing, if a limit does not fit 16 bits; NaN fails that test too.
bool bound_rule(double lo, double hi, int step, int16_t *min, int16_t *max) {
  const double s = 2.0 * step;
  const double a = std::trunc(lo / s - 1.5) * s, b = std::trunc(hi / s + 1.5) * s;
  if (!fits16(a) || !fits16(b)) return false;
  *min = static_cast<int16_t>(a);
  *max = static_cast<int16_t>(b);
  return true;
}

namespace {

void apply_bounds(image_slice_t &s, const extent &e, int step) {
  if (e.empty()) {
    set_empty(s);
    return;
  }
  if (!bound_rule(e.x_lo, e.x_hi, step, &s.x_min, &s.x_max) || !bound_rule(e.y_lo, e.y_hi, step, &s.y_min, &s.y_max))
    construction_error(too_large);
}

// The four corners of a region box placed through `frame`, projected along
// `dir` onto the plane of `aligned`: aligned coordinates into e, heights (-t in
// pixels) into z_lo..z_hi.
void project_box(const contour_set &box, const matrix16d &frame, const vertex3d &dir, const matrix16d &aligned,
                 double xs, double ys, extent &e, double *z_lo, double *z_hi) {
  const double xc[2] = {double(box.left), double(box.left + box.width)};
  const double yc[2] = {double(box.top), double(box.top + box.height)};
  for (double x : xc)
    for (double y : yc) {
      // Pixels are scaled to world units before the frame is applied, and the results are divided
      // back into pixels below.
      const vertex3d w = frame * vertex3d(x * xs, y * ys, 0.0);
      const vertex3d q = w.intersect(dir, aligned);
      e.add(q.x / xs, q.y / ys);
      const double z = -q.z / xs;
      if (z_lo) *z_lo = std::min(*z_lo, z);
      if (z_hi) *z_hi = std::max(*z_hi, z);
    }
}

} // namespace

// Starts the chain of aligned frames. The y axis is shortened by the square root of 2, so aligned
// y values are that much larger: a contour at 100 lies at about 141.4.
void surface_interp::first_aligned_bound(image_slice_t *s) {
  s->aligned = s->frame_matrix;
  for (int i = 4; i < 7; ++i)
    s->aligned[i] /= sqrt2;
  // Freehand only: moves the aligned origin slightly off the frame's own, from 100 to 100.1 for
  // instance.
  if (zscale == 0.0)
    for (int i = 12; i < 15; ++i)
      s->aligned[i] *= 1.001;
  extent e;
  if (s->contoured()) {
    const contour_set &b = *s->contours;
    if (zscale != 0.0) {
      e.add(b.left, b.top * sqrt2);
      e.add(b.left + b.width, (b.top + b.height) * sqrt2);
    } else {
      project_box(b, s->frame_matrix, s->aligned.get_z(), s->aligned, xscale, yscale, e, nullptr, nullptr);
    }
  }
  apply_bounds(*s, e, step);
  s->planes = 1;
}

// Needs prev->aligned to be set already. Gives cur its aligned frame, bounds covering the boxes of
// both slices, and the number of planes between them.
void surface_interp::aligned_bounding_box(image_slice_t *prev, image_slice_t *cur) {
  extent e;
  double gap = 0.0;
  if (zscale != 0.0) {
    cur->aligned = prev->aligned;
    for (const image_slice_t *s : {prev, cur})
      if (s->contoured()) {
        const contour_set &b = *s->contours;
        e.add(b.left, b.top * sqrt2);
        e.add(b.left + b.width, (b.top + b.height) * sqrt2);
      }
    gap = (cur->frame_matrix.get_t() - prev->frame_matrix.get_t()).length() / xscale;
  } else {
    const vertex3d zp = prev->aligned.get_z();
    // Drops a point along the previous aligned z axis onto the previous frame's plane and returns
    // it in world coordinates.
    auto onto_prev = [&](const vertex3d &p) {
      const vertex3d q = p.intersect(zp, prev->frame_matrix);
      return prev->frame_matrix * vertex3d(q.x, q.y, 0.0);
    };
    const vertex3d p0 = onto_prev(prev->aligned * vertex3d(0, 0, 0));
    const vertex3d p1 = onto_prev(prev->aligned * vertex3d(1, 0, 0));
    const vertex3d p2 = onto_prev(prev->aligned * vertex3d(0, 1, 0));
    // The new normal lies midway between the two frames' normals, so these must not point in
    // opposite directions: their sum would be zero.
    const vertex3d n = (cur->frame_matrix.get_z() + prev->frame_matrix.get_z()).norm();
    // Taking out the part along n lays the axes in the new plane. They are not normalised, because
    // their lengths carry the scaling of the aligned frame.
    const vertex3d e1 = (p1 - p0) - n * (p1 - p0).dot(n);
    const vertex3d e2 = (p2 - p0) - n * (p2 - p0).dot(n);
    matrix16d a;
    a[0] = e1.x, a[1] = e1.y, a[2] = e1.z;
    a[4] = e2.x, a[5] = e2.y, a[6] = e2.z;
    a.set_z(n).set_t(p0);
    cur->aligned = a;
    if (prev->contoured() || cur->contoured()) {
      // If only one slice has contours, its box stands in for the other's, so both planes still
      // yield heights.
      const contour_set &pb = prev->contoured() ? *prev->contours : *cur->contours;
      const contour_set &cb = cur->contoured() ? *cur->contours : *prev->contours;
      double z1_lo = 1e300, z1_hi = -1e300, z2_lo = 1e300, z2_hi = -1e300;
      project_box(pb, prev->frame_matrix, n, a, xscale, yscale, e, &z1_lo, &z1_hi);
      project_box(cb, cur->frame_matrix, n, a, xscale, yscale, e, &z2_lo, &z2_hi);
      // For height ranges that do not overlap this is the distance between their middles: 0 to 2
      // and 10 to 14 give (14 + 8) / 2 = 11.
      gap = (std::fabs(z2_hi - z1_lo) + std::fabs(z1_hi - z2_lo)) / 2.0;
    }
  }
  if (!prev->contoured() && !cur->contoured()) {
    set_empty(*cur);
    cur->planes = 1;
    return;
  }
  apply_bounds(*cur, e, step);
  // Rounds to the nearest whole plane: a gap of 31 pixels at step 4 gives 8.
  const double planes = std::trunc(gap / step + 0.5);
  // Written as a negation so that NaN is refused as well, before the cast.
  if (!(planes <= 32767.0)) construction_error(too_large);
  cur->planes = static_cast<int16_t>(planes);
  if (cur->planes < 1) {
    cur->planes = 1;
    // A gap under half a step is raised to one plane, but only one under a quarter step warns. At
    // step 4, a gap of 1.5 stays quiet and 0.9 warns, once per surface.
    if (4.0 * gap < step && !low_resolution_warned && !quiet) {
      low_resolution_warned = true;
      wxLogWarning("This surface resolution is too low for the current set of contours.\nEither increase the "
                   "resolution, or increase contour frame spacing.");
    }
  }
}

// Finds where the two frames' planes cross inside cur's bounds, which must be set by then, and
// stores the line on prev. d is the height difference between the planes at each corner; an edge
// whose ends differ in sign is cut by the line.
void surface_interp::plane_intersection(image_slice_t *prev, image_slice_t *cur) {
  prev->has_crossing = 0;
  const vertex3d zc = cur->aligned.get_z();
  const vertex2d corner[4] = {
      {double(cur->x_min), double(cur->y_min)},
      {double(cur->x_max), double(cur->y_min)},
      {double(cur->x_max), double(cur->y_max)},
      {double(cur->x_min), double(cur->y_max)},
  };
  double d[4];
  for (int i = 0; i < 4; ++i) {
    const vertex3d w = cur->aligned * vertex3d(corner[i].x * xscale, corner[i].y * yscale, 0.0);
    d[i] = w.intersect(zc, prev->frame_matrix).z - w.intersect(zc, cur->frame_matrix).z;
  }
  vertex2d found[4];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const int k = (i + 1) % 4;
    // Linear interpolation along the edge: differences of 2 and -6 put the point a quarter of the
    // way. Differing signs keep the divisor from being zero.
    if ((d[i] > 0) != (d[k] > 0)) found[n++] = corner[i] + (corner[k] - corner[i]) * (d[i] / (d[i] - d[k]));
  }
  if (n != 2) return;
  prev->has_crossing = 1;
  prev->crossing_point = found[0];
  // A line that only touches a corner gives the same point twice, which has no direction to
  // normalise.
  prev->crossing_dir = found[1] == found[0] ? vertex2d(1e10, 1e10) : (found[1] - found[0]).norm();
}

// Returns 1 and the closest point on the crossing line if (x, y) lies near it; otherwise ox and oy
// are untouched. Nearness is measured along y (under a step) and along both diagonals (under half
// a step in x), skipping directions parallel to the line. With step 4 and a line along x through
// the origin, (10, 3) is near and gives (10, 0).
int surface_interp::near_intersection(double x, double y, double *ox, double *oy, const image_slice_t *s) const {
  if (!s->has_crossing) return 0;
  const double px = s->crossing_point.x, py = s->crossing_point.y;
  const double dx = s->crossing_dir.x, dy = s->crossing_dir.y;
  const double l = (py - y) * dx - (px - x) * dy;
  const bool near = (dx != 0 && std::fabs(l / dx) < step) || (dx - dy != 0 && std::fabs(l / (dx - dy)) < step / 2.0) ||
                    (dx + dy != 0 && std::fabs(l / (dx + dy)) < step / 2.0);
  if (!near) return 0;
  const double c = (x - px) * dx + (y - py) * dy;
  *ox = px + c * dx;
  *oy = py + c * dy;
  return 1;
}

// Needs at least one slice, as the first is used without a test.
void surface_interp::prepare_aligned_bound() {
  int x_lo = empty_lo, y_lo = empty_lo, x_hi = empty_hi, y_hi = empty_hi;
  long planes = 0;
  auto widen = [&](const image_slice_t &s) {
    if (s.x_min > s.x_max) return;
    x_lo = std::min<int>(x_lo, s.x_min);
    y_lo = std::min<int>(y_lo, s.y_min);
    x_hi = std::max<int>(x_hi, s.x_max);
    y_hi = std::max<int>(y_hi, s.y_max);
  };
  slices[0].has_crossing = 0;
  first_aligned_bound(&slices[0]);
  widen(slices[0]);
  planes += slices[0].planes;
  for (size_t i = 1; i < slices.size(); ++i) {
    image_slice_t &p = slices[i - 1], &c = slices[i];
    c.has_crossing = 0;
    aligned_bounding_box(&p, &c);
    // Widens the earlier slice to cover its successor as well, so its bounds hold for the space on
    // both sides of it.
    p.x_min = std::min(p.x_min, c.x_min);
    p.y_min = std::min(p.y_min, c.y_min);
    p.x_max = std::max(p.x_max, c.x_max);
    p.y_max = std::max(p.y_max, c.y_max);
    if (zscale == 0.0) plane_intersection(&p, &c);
    planes += c.planes;
    widen(c);
  }
  // Limits are multiples of twice the step, so the division is exact: 0 to 56 at step 4 gives 15
  // columns. The check must precede the 16-bit casts below.
  const long cols = (x_hi - x_lo) / step + 1, rows = (y_hi - y_lo) / step + 1;
  if (cols > 32767 || rows > 32767 || planes > 32767 || cols < 1 || rows < 1) construction_error(too_large);
  grid_x0 = static_cast<int16_t>(x_lo);
  grid_y0 = static_cast<int16_t>(y_lo);
  grid_x1 = static_cast<int16_t>(x_hi);
  grid_y1 = static_cast<int16_t>(y_hi);
  nx = static_cast<int16_t>(cols);
  ny = static_cast<int16_t>(rows);
  nz = static_cast<int16_t>(planes);
}

// The bounds come first because they set nx, ny and nz.
void surface_interp::initialise_interp_sequence() {
  prepare_aligned_bound();
  // Frees the old grid before allocating, so that two are not held at once.
  grid.reset();
  grid.reset(new (std::nothrow) lattice_grid(nx, ny));
  if (!grid) construction_error("Unable to allocate surface interpolation grid");
  // Too little work on a small plane pays no thread's wake-up. Each plane shares
  // out four passes in a row with little between them: the helpers stay awake
  // for the next pass rather than being woken for each.
  const unsigned threads = int64_t(nx) * ny >= (1 << 14) ? load_thread_count() : 1;
  // A failed allocation leaves workers null, just as a single thread does.
  workers.reset(threads > 1 ? new (std::nothrow) band_workers(threads, std::chrono::microseconds(300)) : nullptr);
  // Widened to 64 bits first, as the product of three 16-bit sizes can overflow an int.
  set_block_sizes(int64_t(nx) * ny * nz);
  planes_done = 0;
  parity = 0;
  orientation_sum = 0;
}
