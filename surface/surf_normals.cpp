// Vertex normals of a finished mesh and their smoothing, and the two older
// position-smoothing passes. Rim and cap points keep their normals so the
// edge of a cap stays sharp.

#include "surface/surface_interp.h"

#include <vector>

namespace {

bool held(int32_t state) { return state == state_rim || state == state_cap; }

// Adds to each vertex the value (position or normal) of its two neighbours in
// every triangle it belongs to.
void add_neighbours(const surf_t &s, vertex3d point_t::*field, std::vector<vertex3d> &acc) {
  // acc is only added to, so callers put in the vertex's own share first. A neighbour across an
  // edge shared by two triangles is added twice.
  for (int64_t t = 0; t < s.nt; ++t) {
    const int64_t *v = s.triangles[t].v;
    const vertex3d a = s.points[v[0]].*field, b = s.points[v[1]].*field, c = s.points[v[2]].*field;
    acc[v[0]] += b + c;
    acc[v[1]] += a + c;
    acc[v[2]] += a + b;
  }
}

} // namespace

// Each triangle's normal is made unit length before it is summed, so small and large triangles
// count alike. Rim and cap vertices are overwritten too.
void surface_interp::recalc_normals() {
  if (!surf.points || !surf.triangles) return;
  std::vector<vertex3d> sum(static_cast<size_t>(surf.np));
  for (int64_t t = 0; t < surf.nt; ++t) {
    const int64_t *v = surf.triangles[t].v;
    const vertex3d p0 = surf.points[v[0]].pos, p1 = surf.points[v[1]].pos, p2 = surf.points[v[2]].pos;
    const vertex3d n = (p1 - p0).cross(p2 - p1).norm();
    for (int k = 0; k < 3; ++k)
      sum[v[k]] += n;
  }
  for (int64_t i = 0; i < surf.np; ++i)
    surf.points[i].normal = sum[i].norm();
}

void surface_interp::laplacian_smooth_normals(int passes) {
  if (!surf.points || !surf.triangles || passes <= 0) return;
  std::vector<vertex3d> acc(static_cast<size_t>(surf.np));
  // Each pass fills acc completely before it writes a normal, so all vertices see the previous
  // pass. norm() makes a division by the weights unnecessary.
  for (int pass = 0; pass < passes; ++pass) {
    for (int64_t i = 0; i < surf.np; ++i)
      acc[i] = surf.points[i].normal * 2.0;
    add_neighbours(surf, &point_t::normal, acc);
    for (int64_t i = 0; i < surf.np; ++i)
      if (!held(surf.points[i].state)) surf.points[i].normal = acc[i].norm();
  }
}

// Moves positions and leaves the normals as they were.
void surface_interp::old_smooth_const_normals() {
  if (!surf.points || !surf.triangles) return;
  std::vector<vertex3d> acc(static_cast<size_t>(surf.np));
  // Counts the weights in acc: 2 for the vertex itself and 2 for each triangle. A vertex in six
  // triangles is divided by 14.
  std::vector<int> count(static_cast<size_t>(surf.np), 2);
  for (int64_t i = 0; i < surf.np; ++i)
    acc[i] = surf.points[i].pos * 2.0;
  add_neighbours(surf, &point_t::pos, acc);
  for (int64_t t = 0; t < surf.nt; ++t)
    for (int64_t v : surf.triangles[t].v)
      count[v] += 2;
  for (int64_t i = 0; i < surf.np; ++i)
    if (!held(surf.points[i].state)) surf.points[i].pos = acc[i] / count[i];
}

void surface_interp::old_smooth() {
  if (!surf.points || !surf.triangles) return;
  // The positions must move first, since the normals below are formed from them.
  old_smooth_const_normals();
  std::vector<vertex3d> sum(static_cast<size_t>(surf.np));
  for (int64_t t = 0; t < surf.nt; ++t) {
    const int64_t *v = surf.triangles[t].v;
    const vertex3d p0 = surf.points[v[0]].pos, p1 = surf.points[v[1]].pos, p2 = surf.points[v[2]].pos;
    // Not normalised, so each triangle counts in proportion to its area, unlike in recalc_normals.
    const vertex3d n = (p1 - p0).cross(p2 - p0);
    for (int k = 0; k < 3; ++k)
      sum[v[k]] += n;
  }
  for (int64_t i = 0; i < surf.np; ++i) {
    const int32_t s = surf.points[i].state;
    // Cap points keep their normals; rim points do so only while assoc_object_no is negative.
    if (s == state_cap || (s == state_rim && assoc_object_no < 0)) continue;
    surf.points[i].normal = sum[i].norm();
  }
}
