// The paths of an object's curves over its surface. Each curve point is bound
// again to the mesh by the line along its normal, then the walk from point to
// point crosses the triangles in the plane that holds the point's normal and
// the direction to the next point, stepping each time to the end of the
// crossed edge nearer that plane.

#include "surface/surface_interp.h"
#include "surface/vertex_triangles.h"

#include "resources/res_catalogue.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace {

// A step of the walk: where it crosses, the vertex it is bound to and the
// other end of the crossed edge, taken when the bound vertex is already in
// the path.
struct step_t {
  surf_intersection_t at;
  int64_t alternative = -1;
};

// The crossing of the edges round vertex v that heads most nearly towards d,
// in the plane through p with normal m; false when no edge round v is crossed.
bool best_crossing(const surf_t &s, std::span<const int64_t> around, int64_t v, vertex3d p, vertex3d d, vertex3d m,
                   step_t *out) {
  double best = -1.0;
  for (int64_t t : around) {
    const int64_t *tv = s.triangles[t].v;
    // The other two vertices in the triangle's cyclic order after v.
    const int at = tv[0] == v ? 0 : tv[1] == v ? 1 : 2;
    const int64_t a = tv[(at + 1) % 3], b = tv[(at + 2) % 3];
    const vertex3d pa = s.points[a].pos, pb = s.points[b].pos;
    const double sa = m.dot(pa - p), sb = m.dot(pb - p);
    if (sa == 0.0 && sb == 0.0) continue; // the edge lies in the plane
    if (sa != 0.0 && sb != 0.0 && (sa > 0.0) == (sb > 0.0)) continue;
    const double fa = std::fabs(sa), fb = std::fabs(sb);
    const vertex3d q = (pa * fb + pb * fa) / (fa + fb);
    const double score = d.dot((q - p).norm());
    if (!(score > best)) continue;
    best = score;
    const int64_t near = fa < fb ? a : b;
    out->at.pos = q;
    out->at.vertex = near;
    out->at.normal = s.points[near].normal;
    out->alternative = near == a ? b : a;
  }
  return best > -1.0;
}

void mark(surf_intersection_t &point) { point.vertex = -point.vertex; }

} // namespace

bool surface_interp::update_intersections(bool reset) {
  curve_paths.clear();
  if (!res) return false;
  curve_set *curves = res->RES_CURVE->read(nullptr);
  if (!curves) return false;
  bool any = false;
  for (curve &c : *curves) {
    if (c.object != object_no) continue;
    any = true;
    curve path;
    path.closed = c.closed;
    path.object = c.object;
    if (reset) c.on_surface = false;
    path.on_surface = c.on_surface;
    if (!path.on_surface) {
      for (surf_intersection_t &q : c.points) {
        surf_intersection_t hit;
        double distance = 0.0;
        if (!surface_intersection(q.pos, q.pos + q.normal, &hit, &distance)) continue;
        path.points.push_back(hit);
        q.vertex = hit.vertex;
      }
      cut_curve(&path);
    }
    curve_paths.push_back(std::move(path));
  }
  return any;
}

void surface_interp::update_object(int object) {
  object_no = object;
  update_intersections(false);
}

bool surface_interp::cut_curve(curve *c) const {
  std::vector<surf_intersection_t> &points = c->points;
  const size_t n = points.size();
  if (n <= 2) return false;
  // With every point on one vertex there is no path to walk.
  bool one_vertex = true;
  for (const surf_intersection_t &q : points)
    one_vertex = one_vertex && std::llabs(q.vertex) == std::llabs(points[0].vertex);
  if (one_vertex) return false;
  for (surf_intersection_t &q : points) {
    q.vertex = std::llabs(q.vertex);
    if (q.vertex >= surf.np) return false;
  }
  if (!surf.points || !surf.triangles) return false;

  const vertex_triangles around(surf);
  std::vector<surf_intersection_t> path{points[0]};
  std::unordered_map<int64_t, size_t> place{{points[0].vertex, 0}}; // vertex -> index in the path
  auto found = [&](int64_t v) -> long {
    const auto it = place.find(v);
    return it == place.end() ? -1 : static_cast<long>(it->second);
  };
  bool complete = false;
  for (size_t i = 0; i < n && !complete; ++i) {
    if (i == n - 1 && !c->closed) break;
    const size_t target = (i + 1) % n;
    const surf_intersection_t &goal = points[target];
    while (!complete && path.back().vertex != goal.vertex) {
      const surf_intersection_t cur = path.back();
      const vertex3d d = (goal.pos - cur.pos).norm();
      const vertex3d m = cur.normal.cross(d).norm();
      step_t step;
      if (!best_crossing(surf, around.of(cur.vertex), cur.vertex, cur.pos, d, m, &step)) {
        mark(points[i]);
        mark(points[target]);
        return false;
      }
      if (d.dot((goal.pos - step.at.pos).norm()) < 0.0)
        step.at = goal; // the crossing lies beyond the target
      else if (step.at.vertex == goal.vertex) {
        step.at.pos = goal.pos;
        step.at.normal = goal.normal;
      }
      long seen = found(step.at.vertex);
      if (seen > 0) {
        const int64_t repeated = step.alternative;
        step.at.vertex = step.alternative;
        step.at.normal = surf.points[step.alternative].normal;
        seen = found(step.at.vertex);
        if (seen > 0) {
          const bool blame_start = repeated != goal.vertex, blame_target = repeated != points[i].vertex;
          if (blame_start) mark(points[i]);
          if (blame_target) mark(points[target]);
          return false;
        }
      }
      if (seen == 0) {
        complete = true; // back at the start
        break;
      }
      place.emplace(step.at.vertex, path.size());
      path.push_back(step.at);
    }
  }
  points = std::move(path);
  return true;
}
