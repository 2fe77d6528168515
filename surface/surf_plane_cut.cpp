// Which plane a cut uses, where its pixels lie, and where each triangle
// crosses it.

#include "surface/surf_plane_cut.h"

#include "core/reslice_info.h"
#include "resources/frame_pose.h"

#include <algorithm>
#include <climits>
#include <cmath>

void cut_plane::to_pixels(std::vector<vertex3d> &points) const {
  // The conversions count in int; a cut never comes near that, but a chunk
  // at a time costs nothing.
  for (size_t at = 0; at < points.size(); at += INT_MAX / 2) {
    const int n = (int)std::min<size_t>(points.size() - at, INT_MAX / 2);
    if (reslice)
      reslice->world_to_reslice(points.data() + at, points.data() + at, n);
    else
      world_to_bscan(pose.get(), points.data() + at, points.data() + at, n);
  }
}

bool find_cut_plane(int frame, const reslice_info *plane, cut_plane *out) {
  if (plane) {
    if (!plane->located || !plane->engine) return false;
    out->reslice = plane;
    out->normal = plane->normal;
    out->constant = plane->offset;
    return true;
  }
  counted_array_ptr<float> pose;
  if (frame == -1) {
    if (!get_current_pos(&pose)) return false;
  } else {
    if (frame < 0 || !bufp || frame >= (long)bufp->images.size()) return false;
    pose = bufp->positioncp(frame);
  }
  if (!pose || !pose.get()) return false;
  const matrix16d to_world = frame_to_world(pose.get());
  out->reslice = nullptr;
  out->pose = pose;
  out->normal = to_world.get_z().norm();
  out->constant = -out->normal.dot(to_world.get_t());
  return true;
}

namespace {

int64_t edge_key(int64_t a, int64_t b) { return std::min(a, b) + (std::max(a, b) << 32); }

// How far from the plane a point may lie and still count as on it: rounding
// of the largest value that went into the cut, with room for the poses and
// transforms the points came through, yet far below any pixel.
double on_plane_tolerance(const surf_t &surf, const vertex3d &normal, double constant) {
  double reach = 0;
  for (int64_t i = 0; i < surf.np; ++i)
    reach = std::max(reach, surf.points[i].pos.length());
  const double size = reach * normal.length() + std::fabs(constant);
  return std::isfinite(size) ? size * 1e-9 : 0.0;
}

} // namespace

plane_crossings cut_triangles(const surf_t &surf, const vertex3d &normal, double constant) {
  plane_crossings c;
  if (surf.nt <= 0 || !surf.points || !surf.triangles) return c;
  // Each point's value once, rather than once per triangle using it.
  std::vector<double> side(static_cast<size_t>(surf.np));
  for (int64_t i = 0; i < surf.np; ++i)
    side[i] = normal.dot(surf.points[i].pos) + constant;
  // A surface ending on a frame has its cap in the frame's plane, but turned
  // poses put its points, and the plane, there only to within rounding: an
  // exact test scatters them either side and cuts across the cap. A value
  // within rounding of the sizes that went into it counts as on the plane.
  const double tolerance = on_plane_tolerance(surf, normal, constant);
  for (double &s : side)
    if (std::fabs(s) <= tolerance) s = 0;
  // The two edges each class crosses, as corner pairs of the triangle.
  static const int edges[8][2][2] = {{{0, 0}, {0, 0}}, {{0, 2}, {1, 2}}, {{0, 1}, {1, 2}}, {{0, 1}, {0, 2}},
                                     {{0, 1}, {0, 2}}, {{0, 1}, {1, 2}}, {{0, 2}, {1, 2}}, {{0, 0}, {0, 0}}};
  for (int64_t t = 0; t < surf.nt; ++t) {
    const int64_t *v = surf.triangles[t].v;
    const int cls = 4 * (side[v[0]] > 0) + 2 * (side[v[1]] > 0) + (side[v[2]] > 0);
    if (cls == 0 || cls == 7) continue;
    for (const auto &e : edges[cls]) {
      const int64_t a = v[e[0]], b = v[e[1]];
      const double sa = side[a], sb = side[b];
      const vertex3d pa = surf.points[a].pos, pb = surf.points[b].pos;
      c.points.push_back(pa + (pb - pa) * (sa / (sa - sb)));
      c.keys.push_back(edge_key(a, b));
    }
  }
  return c;
}
