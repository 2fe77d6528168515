// A measurement at one surface point: the bundle of lines laid along the
// normal (parallel lines in the frame, or a disc of lines through the stack of
// frames), the image sampled along them, the lines aligned and averaged into
// one profile, and the estimator run on it.

#include "analysis/thickness.h"

#include "core/dynabuf.h"
#include "core/no_value.h"
#include "resources/res_catalogue.h"
#include "volume/bicubic.h"

#include <algorithm>
#include <cmath>

namespace {

using stored_values::none;
// W as a settings file may hold it is capped before (2W+1)^2 lines are laid.
constexpr long max_width = 50;

template <class P>
double thickness_bicubic(const P *px, const thickness_settings &s, long col, long row, double dx, double dy) {
  // A frame without pixels reads as the invalid value, like a place with no data.
  if (!px) return s.invalid;
  return bicubic_value(px, s.buf_width, s.buf_height, col, row, dx, dy, s.hum, s.hub, s.invalid);
}

} // namespace

double thickness::interp(const unsigned short *pixels, long column, long row, double dx, double dy) const {
  return thickness_bicubic(pixels, settings, column, row, dx, dy);
}

double thickness::interp(const unsigned char *pixels, long column, long row, double dx, double dy) const {
  return thickness_bicubic(pixels, settings, column, row, dx, dy);
}

void thickness::fit_at_point(long frame_index, vertex3d p, vertex3d n, bool fixed_mode, double value, vertex3d dir,
                             double density) {
  fit_at_point(read_thickness_settings(), frame_index, p, n, fixed_mode, value, dir, density);
}

void thickness::fit_at_point(const thickness_settings &s, long frame_index, vertex3d p, vertex3d n, bool fixed_mode,
                             double value, vertex3d dir, double density, const side_noise *noise) {
  // The noise is stored after lay_lines because that begins with reset(). Only a solve status of 3
  // or less marks the measurement as fitted.
  if (!lay_lines(s, frame_index, p, n, fixed_mode, value, dir, density)) return;
  if (noise) given_noise = *noise;
  if (solve(frame_index) <= 3) fitted = true;
}

bool thickness::lay_lines(const thickness_settings &s, long frame_index, vertex3d p, vertex3d n, bool fixed_mode,
                          double value, vertex3d dir, double density) {
  // The point, normal and direction arrive by value, so recalc can pass this object's own members
  // through the reset.
  reset();
  settings = s;
  // Without a volume the count is 0 and every frame index is refused, so bufp can be used below
  // without a null test.
  const long frames = std::min<long>(s.buf_frames, bufp ? (long)bufp->images.size() : 0);
  if (!s.buf_dicom || !s.loaded || frame_index < 0 || frame_index >= frames || s.type == 8) return false;
  // Settings it cannot use give no measurement (a mapping says which).
  if (!fixed_mode && !thickness_setting_refusal(s).empty()) return false;
  reversed = s.reverse;
  line_length = s.line;
  line_width = std::clamp(s.width, 0L, max_width);
  settings.width = line_width;
  fixed = fixed_mode;
  // The meaning of value depends on the mode: in fixed mode it is the line length, centred on the
  // point, otherwise the offset.
  if (fixed) {
    point_fraction = 0.5;
    line_length = value;
    inner_layer = outer_layer = true;
    offset = 0;
  } else {
    // This is the share of the line lying on the side the normal points to. At one third, a 3 cm
    // line starts 1 cm out along the normal and ends 2 cm behind the point.
    point_fraction = s.outer_layer && !s.inner_layer ? 0.4 : 1.0 / 3.0;
    inner_layer = s.inner_layer;
    outer_layer = s.outer_layer;
    offset = value;
  }
  // A frame with no pose cannot be placed in the stack, so its lines stay in the frame whatever
  // the setting.
  in_frame = s.in_frame || !bufp->pose_of(frame_index);
  if (reversed) n = -n, dir = -dir;
  const long W = line_width, K = 2 * W + 1;
  const double L = line_length, pf = point_fraction;
  if (in_frame) {
    const double r2 = n.x * n.x + n.y * n.y;
    // A normal with an in-frame part of 0.1 or less is nearly perpendicular to the image and gives
    // no usable direction within it.
    if (r2 <= 0.01) return false;
    const double r = std::sqrt(r2), mx = n.x / r, my = n.y / r;
    const vertex2d t(my, -mx), D(L * mx / s.xscale, L * my / s.yscale), P(p.x, p.y);
    num_lines = K;
    line_start.assign((size_t)K, {});
    line_end.assign((size_t)K, {});
    for (long j = -W; j <= W; ++j) {
      // Wrapping puts the line through the point at index 0. For W = 2, offsets 0, 1, 2, -2, -1 go
      // to 0, 1, 2, 3, 4.
      const size_t k = (size_t)(((j % K) + K) % K);
      line_start[k] = P + t * (double)j + D * pf;
      line_end[k] = P + t * (double)j - D * (1 - pf);
    }
    // For a unit normal this is the tangent of its tilt out of the frame times the slice
    // thickness: n.z = 0.6 gives 0.75 of a slice.
    slice_blur = std::fabs(n.z) / std::sqrt(1 - n.z * n.z) * s.slice_thickness;
    dir = n;
  } else {
    // The slots form a full square but only the disc is filled; the others keep z = -1. W = 1
    // gives 9 slots and 5 lines.
    num_lines = K * K;
    vertex3d t = vertex3d(n.y, -n.x, 0).norm();
    const vertex3d u = n.cross(t).norm();
    line_start.assign((size_t)num_lines, {});
    line_end.assign((size_t)num_lines, {});
    line_start_z.assign((size_t)num_lines, -1.0);
    line_end_z.assign((size_t)num_lines, -1.0);
    for (long i = -W; i <= W; ++i)
      for (long j = -W; j <= W; ++j) {
        if (i * i + j * j > W * W) continue;
        const size_t k = (size_t)((((i % K) + K) % K) * K + ((j % K) + K) % K);
        const vertex3d o = t * (double)j + u * (double)i;
        line_start[k] = {p.x + o.x + pf * L * n.x / s.xscale, p.y + o.y + pf * L * n.y / s.yscale};
        line_end[k] = {p.x + o.x - (1 - pf) * L * n.x / s.xscale, p.y + o.y - (1 - pf) * L * n.y / s.yscale};
        // Here x and y are in pixels, but z is in cm: p.z and the bundle offset count in pixel
        // widths and are scaled by xscale.
        line_start_z[k] = (p.z + o.z) * s.xscale + pf * L * n.z;
        line_end_z[k] = (p.z + o.z) * s.xscale - (1 - pf) * L * n.z;
      }
    slice_blur = 0;
    if (dir.length2() == 0) dir = n;
  }
  frame = frame_index;
  point = p;
  normal = n;
  direction = dir;
  // The density goes into the shared fit context, so it has to be set before solve runs.
  fit_context.static_thickness_b = density != none ? density : s.b;
  return true;
}

void thickness::recalc() {
  if (!sampled) return;
  // The stored vectors were already flipped when reversed, and lay_lines flips them again
  // according to the current setting, so the originals are restored first.
  if (reversed) normal = -normal, direction = -direction;
  const bool reverse_now = res->RES_THICKNESS_REVERSE->read(nullptr);
  // An offset found along the old direction does not carry over to a line running the other way.
  if (reverse_now != reversed) offset = 0;
  const double pass_offset = offset;
  fit_at_point(frame, point, normal, fixed, fixed ? line_length : pass_offset, direction, none);
}
