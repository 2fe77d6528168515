// Moving the connected piece of a mesh round a picked vertex into the import
// object, so that another object can be given it.

#include "surface/surf_results.h"
#include "surface/surface_interp.h"
#include "surface/vertex_triangles.h"
#include "surface/wrl_object.h"

#include "resources/res_catalogue.h"

#include <new>
#include <vector>

// Splits a mesh in two: a flood fill from one vertex marks the points and triangles it can reach,
// the marked part is copied into the target object, and the rest is renumbered into new arrays
// that replace the mesh. The refusals and the nothrow allocations come before the target is
// cleared. Values stored per vertex go stale with the renumbering, so they are dropped before the
// intersections are updated and the vertex buffer is marked out of date.
void surface_interp::release_measures() {
  for (auto measure : measure_arrays)
    (this->*measure).reset();
  vertex_shown_value.reset();
  mapping_direction.reset();
}

namespace {

bool twins(const point_t &rim, const point_t &cap) {
  return rim.state == state_rim && cap.state == state_cap && rim.pos == cap.pos;
}

} // namespace

bool surface_interp::patch_to_wrl_object(surf_intersection_t hit) {
  const int64_t s = hit.vertex;
  if (s < 0 || s >= surf.np || !surf.points || !surf.triangles) return false;
  wrl_object *target = res ? res->RES_WRL_OBJECT->read(nullptr) : nullptr;
  if (!target) return false;

  std::vector<char> point_seen(static_cast<size_t>(surf.np), 0), triangle_seen(static_cast<size_t>(surf.nt), 0);
  bool stopped = false, cap_met = false, twinned_rim_met = false;
  {
    const vertex_triangles around(surf);
    std::vector<int64_t> stack{s};
    point_seen[s] = 1;
    // Marking on push, not on pop, puts a vertex on the stack at most once.
    auto visit = [&](int64_t v) {
      if (point_seen[v]) return;
      point_seen[v] = 1;
      stack.push_back(v);
    };
    while (!stack.empty()) {
      const int64_t e = stack.back();
      const point_t &p = surf.points[e];
      if (p.state == state_rim) {
        // A contour vertex belongs to its cap copy; without one the piece
        // would leave a hole in an end cap.
        if (e + 1 >= surf.np || !twins(p, surf.points[e + 1])) {
          // The marks are incomplete from here on, so the return below must come before anything
          // uses them.
          stopped = true;
          break;
        }
        stack.pop_back();
        visit(e + 1);
        twinned_rim_met = true;
      } else {
        stack.pop_back();
        if (p.state == state_cap) {
          cap_met = true;
          // Twins are separate vertices at one position; this step takes the fill from cap to wall
          // even where no triangle joins them.
          if (e > 0 && twins(surf.points[e - 1], p)) visit(e - 1);
        }
      }
      for (int64_t t : around.of(e)) {
        if (triangle_seen[t]) continue;
        triangle_seen[t] = 1;
        for (int64_t v : surf.triangles[t].v)
          visit(v);
      }
    }
  }
  // A cap reached without a twinned rim is a cap with no wall attached, which is refused.
  if (stopped || (cap_met && !twinned_rim_met)) return false;

  std::vector<int64_t> point_to(static_cast<size_t>(surf.np));
  int64_t piece_points = 0, rest_points = 0;
  // Both halves count from 0 in the old order: with points 1 and 3 of five marked, point_to is 0,
  // 0, 1, 1, 2. Twins are marked together, so a kept rim still directly precedes its cap.
  for (int64_t i = 0; i < surf.np; ++i)
    point_to[i] = point_seen[i] ? piece_points++ : rest_points++;
  int64_t piece_triangles = 0, rest_triangles = 0;
  for (int64_t t = 0; t < surf.nt; ++t)
    (triangle_seen[t] ? piece_triangles : rest_triangles)++;

  // Allocated before anything changes, so a failure leaves both sides as they were.
  std::unique_ptr<point_t[]> kept_points(new (std::nothrow) point_t[rest_points]);
  std::unique_ptr<triangle_t[]> kept_triangles(new (std::nothrow) triangle_t[rest_triangles]);
  if (!kept_points || !kept_triangles) return false;
  target->clear_wrl_object();
  target->points.reserve(piece_points);
  target->normals.reserve(piece_points);
  target->triangles.reserve(piece_triangles);
  for (int64_t i = 0; i < surf.np; ++i) {
    const point_t &p = surf.points[i];
    if (point_seen[i]) {
      target->points.push_back(p.pos * 10.0);
      target->normals.push_back(p.normal);
    } else {
      kept_points[point_to[i]] = p;
    }
  }
  int64_t kept = 0;
  for (int64_t t = 0; t < surf.nt; ++t) {
    // A marked vertex marks its triangles and their corners, so no triangle mixes the two
    // numberings.
    triangle_t tri = surf.triangles[t];
    for (int64_t &v : tri.v)
      v = point_to[v];
    if (triangle_seen[t])
      target->triangles.push_back({{tri.v[0], tri.v[1], tri.v[2]}});
    else
      kept_triangles[kept++] = tri;
  }
  target->n_points = target->n_normals = piece_points;
  target->n_triangles = piece_triangles;

  surf.points = std::move(kept_points);
  surf.triangles = std::move(kept_triangles);
  surf.np = rest_points;
  surf.nt = rest_triangles;
  release_measures();
  shell = false;
  update_intersections(false);
  vbo_valid = false;
  return true;
}
