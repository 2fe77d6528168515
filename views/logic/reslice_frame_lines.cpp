/*
 * Finds the line along which a frame's image rectangle crosses a reslice plane and the point on
 * such lines nearest to a given one. frame_cut places the frame's corners in the world and hands
 * them to rectangle_cut, which works in the plane's own coordinates, where z = 0 is the plane.
 * snap_to_frames runs this for each frame in the buffer and compares the distances from
 * nearest_on_segment. Poses, sizes and scales are read from the global buffer and settings at each
 * call.
 */
#include "views/logic/reslice_frame_lines.h"

#include "core/dynabuf.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <cmath>
#include <limits>

std::optional<plane_segment> rectangle_cut(const reslice_info &plane, const vertex3d corners[4]) {
  vertex3d q[4];
  plane.world_to_reslice(corners, q, 4);
  vertex2d ends[4];
  int n = 0;
  for (int i = 0; i < 4 && n < 4; ++i) {
    const vertex3d &a = q[i], &b = q[(i + 1) % 4];
    if (a.z == 0) {
      ends[n++] = {a.x, a.y};
      continue;
    }
    // A crossing strictly inside the edge; an end lying in the plane is taken
    // as the start of its own edge.
    if ((a.z < 0 && b.z > 0) || (a.z > 0 && b.z < 0)) {
      // The share of the edge before z reaches 0: from -1 to 3 it is 0.25. The signs differ
      // strictly, so the divisor is not 0.
      const double t = a.z / (a.z - b.z);
      ends[n++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
  }
  // A single end means that only a corner touches the plane.
  if (n < 2) return std::nullopt;
  // Of more than two (an edge lying in the plane), the two farthest apart.
  plane_segment best{ends[0], ends[1]};
  double longest = -1;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double d = (ends[i] - ends[j]).length();
      if (d > longest) {
        longest = d;
        best = {ends[i], ends[j]};
      }
    }
  // Ends that coincide make no segment.
  if (longest <= 0) return std::nullopt;
  return best;
}

std::optional<plane_segment> frame_cut(const reslice_info &plane, long frame) {
  resource_t &r = *res;
  // The frame number is checked against both the stored poses and the frame count before it is
  // used as an index.
  if (!plane.located || !bufp || frame < 0 || frame >= (long)bufp->positions.size() || frame >= r.RES_BUF_FRAMES->value)
    return std::nullopt;
  const float *pose = bufp->positions[frame].get();
  if (!pose || !r.RES_POS_REC->value) return std::nullopt;
  const matrix16d m = frame_to_world(pose);
  // The rectangle is in cm, pixel counts times pixel sizes, with the frame's first corner at the
  // origin.
  const double w = (double)r.RES_BUF_WIDTH->value * r.RES_XSCALE->value;
  const double h = (double)r.RES_BUF_HEIGHT->value * r.RES_YSCALE->value;
  const vertex3d corners[4] = {m * vertex3d(0, 0, 0), m * vertex3d(w, 0, 0), m * vertex3d(w, h, 0),
                               m * vertex3d(0, h, 0)};
  return rectangle_cut(plane, corners);
}

vertex2d nearest_on_segment(const plane_segment &s, vertex2d p, double *squared) {
  const vertex2d d = s.b - s.a;
  const double l2 = d.x * d.x + d.y * d.y;
  // A segment without length gives t = 0 and so its start point; clamping t keeps the result
  // between the ends.
  double t = l2 > 0 ? ((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const vertex2d q{s.a.x + d.x * t, s.a.y + d.y * t};
  *squared = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
  return q;
}

long snap_to_frames(const reslice_info &plane, vertex2d &p) {
  long best = -1;
  double best_d = std::numeric_limits<double>::infinity();
  vertex2d best_p = p;
  const long frames = bufp ? (long)bufp->positions.size() : 0;
  for (long f = 0; f < frames; ++f) {
    const std::optional<plane_segment> s = frame_cut(plane, f);
    if (!s) continue;
    double d = 0;
    const vertex2d q = nearest_on_segment(*s, p, &d);
    // The strict comparison lets the lowest frame number win a tie.
    if (d < best_d) {
      best_d = d;
      best = f;
      best_p = q;
    }
  }
  // p is moved only after the loop, so that every frame is measured from the original point.
  if (best >= 0) p = best_p;
  return best;
}
