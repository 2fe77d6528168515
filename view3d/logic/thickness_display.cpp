/*
 * Maps a measurement from frame coordinates to world lines and edge marks. thickness_geometry
 * clears the output, leaves when there is nothing to draw, mirrors z for a flipped stack, then
 * builds a bundle of lines parallel to the central one and, for a fit, the edge points along it.
 */
#include "view3d/logic/thickness_display.h"

#include <algorithm>

namespace {

vertex3d unit_or_zero(const vertex3d &v) {
  const double l = v.length();
  return l > 0 ? v / l : v;
}

// The stack runs downwards when frame 1 lies further along frame 0's normal than
// frame 0 itself; frames without pose count as not flipped.
bool stack_flipped(const thickness_frames &f) {
  if (!f.pose0 || !f.pose1) return false;
  const matrix16d i0 = (matrix16d().forward(f.pose0) * f.calibration).invertT();
  const matrix16d i1 = (matrix16d().forward(f.pose1) * f.calibration).invertT();
  return i1[14] > i0[14];
}

} // namespace

bool thickness_geometry(const thickness &t, const thickness_frames &f, thickness_display *out) {
  *out = thickness_display();
  if (!t.sampled || !f.pose || f.frames < 2) return false;
  const matrix16d Fm = matrix16d().forward(f.pose) * f.calibration;
  vertex3d point = t.point, n = t.normal;
  if (stack_flipped(f)) {
    point.z = -point.z;
    n.z = -n.z;
  }
  const vertex3d P = Fm * vertex3d(point.x * f.xscale, point.y * f.yscale, point.z * f.xscale);
  // Taking the translation off leaves a pure direction, which must not depend on where the frame
  // lies.
  const vertex3d N = Fm * n - Fm.get_t();
  const double L = t.line_length, fo = t.point_fraction;
  // With L 2 and fo 0.25 the line runs 0.5 outwards and 1.5 inwards from P.
  const vertex3d out_end = N * (L * fo), in_end = N * (L * (1 - fo));

  const long W = std::clamp(t.line_width, 0L, thickness_max_width);
  if (W > 0) {
    const vertex3d u = unit_or_zero(N.cross(vertex3d(0, 0, 1))) * f.xscale;
    const vertex3d w = unit_or_zero(N.cross(u)) * f.xscale;
    // Keeps the offsets within a circle of W steps: W 1 gives 5 lines, one through P itself.
    for (long j = -W; j <= W; ++j)
      for (long i = -W; i <= W; ++i)
        if (i * i + j * j <= W * W) {
          const vertex3d Q = P + u * double(j) + w * double(i);
          out->stippled.push_back({Q + out_end, Q - in_end});
        }
  }
  out->central = {P + out_end, P - in_end};

  if (t.fitted) {
    // Edge distances count inwards from the outer end; with L 2 and fo 0.25, a distance of 0.5
    // lands on P.
    const vertex3d E = P + out_end;
    const rgba red = {1, 0, 0, 1}, pink = {1, 0.5f, 0.5f, 1};
    auto edge = [&](double d, const rgba &c) { out->edges.push_back({E - N * d, c}); };
    if (t.outer_layer) {
      edge(t.outer_layer_start, red);
      edge(t.outer_layer_end, red);
    }
    edge(t.outer_edge, red);
    const bool endocortical = t.endo_edge > t.inner_edge;
    edge(t.inner_edge, endocortical ? pink : red);
    if (endocortical) edge(t.endo_edge, pink);
    if (t.inner_layer) {
      edge(t.inner_layer_start, red);
      edge(t.inner_layer_end, red);
    }
  }
  return true;
}
