// Splitting a mesh along a closed curve path: the path's vertices move onto
// the path and are duplicated, and the triangles on one side of the path take
// the duplicates, so the two sides no longer share a vertex.

#include "surface/surface_interp.h"
#include "surface/vertex_triangles.h"

#include "resources/res_catalogue.h"

#include <cstdlib>
#include <new>

namespace {

// Where in triangle t the step a -> b runs (as first -> second, second ->
// third or third -> first): the index of a, or -1.
int step_at(const triangle_t &t, int64_t a, int64_t b) {
  for (int e = 0; e < 3; ++e)
    if (t.v[e] == a && t.v[(e + 1) % 3] == b) return e;
  return -1;
}

// The array grown by one value per duplicate, copied from the vertex it
// duplicates; null stays null.
template <class T>
std::unique_ptr<T[]> grown(const std::unique_ptr<T[]> &a, int64_t np, const std::vector<surf_intersection_t> &items) {
  if (!a) return nullptr;
  auto out = std::make_unique<T[]>(np + items.size());
  std::copy(a.get(), a.get() + np, out.get());
  for (size_t k = 0; k < items.size(); ++k)
    out[np + k] = a[items[k].vertex];
  return out;
}

} // namespace

bool surface_interp::cut_surface(curve *c) {
  if (curve_paths.empty() || !c) return false;
  curve *path = nullptr, *named = nullptr;
  for (curve &p : curve_paths)
    if (&p == c) path = &p;
  if (!path && res) {
    if (curve_set *curves = res->RES_CURVE->read(nullptr)) {
      size_t k = 0;
      for (curve &rc : *curves) {
        if (rc.object != object_no) continue;
        if (&rc == c) {
          if (k < curve_paths.size()) path = &curve_paths[k], named = &rc;
          break;
        }
        ++k;
      }
    }
  }
  if (!path || path->on_surface || path->points.size() <= 2) return false;
  std::vector<surf_intersection_t> &items = path->points;
  bool any_positive = false;
  for (const surf_intersection_t &q : items)
    any_positive = any_positive || q.vertex > 0;
  if (!any_positive) return true; // already used
  if (!path->closed) return false;
  for (const surf_intersection_t &q : items)
    if (q.vertex < 0 || q.vertex >= surf.np) return false;
  if (!surf.points || !surf.triangles) return false;

  const int64_t np = surf.np, n = static_cast<int64_t>(items.size());
  std::unique_ptr<point_t[]> points;
  std::vector<triangle_t> copy;
  std::vector<char> removed;
  std::unique_ptr<double[]> kept[11];
  std::unique_ptr<vertex3d[]> directions;
  std::unique_ptr<triangle_t[]> triangles;
  std::unique_ptr<double[]> *measures[11] = {
      &vertex_thickness,           &vertex_thickness_error, &vertex_density,         &vertex_outer_gap,
      &vertex_outer_gap_error,     &vertex_inner_gap,       &vertex_inner_gap_error, &vertex_inner_density,
      &vertex_inner_density_error, &vertex_outer_density,   &vertex_shown_value};
  // Everything is made before the surface changes, so running out of memory
  // leaves it as it was.
  try {
    points = std::make_unique<point_t[]>(np + n);
    std::copy(surf.points.get(), surf.points.get() + np, points.get());
    for (const surf_intersection_t &q : items) {
      point_t &p = points[q.vertex];
      p.pos = q.pos;
      p.normal = q.normal;
      p.state = state_boundary;
    }
    for (int64_t k = 0; k < n; ++k)
      points[np + k] = points[items[k].vertex];

    const vertex_triangles around(surf);
    removed.assign(static_cast<size_t>(surf.nt), 0);
    for (const surf_intersection_t &q : items)
      for (int64_t t : around.of(q.vertex)) {
        const int64_t *v = surf.triangles[t].v;
        const vertex3d p0 = points[v[0]].pos, u = (p0 - points[v[1]].pos).norm(), w = (p0 - points[v[2]].pos).norm();
        if (u.cross(w).length2() < 0.0001) removed[t] = 1;
      }

    copy.assign(surf.triangles.get(), surf.triangles.get() + surf.nt);
    auto replace = [&](int64_t t, int64_t from, int64_t to) {
      for (int64_t &v : copy[t].v)
        if (v == from) v = to;
    };
    for (int64_t k = 0; k < n; ++k) {
      const int64_t cur = items[k].vertex, prev = items[(k + n - 1) % n].vertex, next = items[(k + 1) % n].vertex;
      const auto fan = around.of(cur);
      int64_t o = -1;
      for (int64_t t : fan) {
        const int e = step_at(surf.triangles[t], prev, cur);
        if (e < 0) continue;
        replace(t, prev, np + (k + n - 1) % n);
        replace(t, cur, np + k);
        o = surf.triangles[t].v[(e + 2) % 3];
        break;
      }
      if (o < 0) continue;
      // Round the fan from prev's side to next's; one full turn at most, for a
      // next vertex outside the fan.
      for (size_t turn = 0; o != next && turn < fan.size(); ++turn) {
        int64_t x = -1;
        for (int64_t t : fan) {
          const int e = step_at(surf.triangles[t], o, cur);
          if (e < 0) continue;
          const int64_t other = surf.triangles[t].v[(e + 2) % 3];
          if (other == next) continue;
          replace(t, cur, np + k);
          x = other;
          break;
        }
        if (x < 0) break;
        o = x;
      }
    }
    for (int i = 0; i < 11; ++i)
      kept[i] = grown(*measures[i], np, items);
    directions = grown(mapping_direction, np, items);
    triangles = std::make_unique<triangle_t[]>(copy.size());
  } catch (const std::bad_alloc &) {
    return false;
  }

  int64_t nt = 0;
  for (size_t t = 0; t < copy.size(); ++t)
    if (!removed[t]) triangles[nt++] = copy[t];
  surf.triangles = std::move(triangles);
  surf.nt = nt;
  surf.points = std::move(points);
  surf.np = np + n;
  for (int i = 0; i < 11; ++i)
    *measures[i] = std::move(kept[i]);
  mapping_direction = std::move(directions);
  for (std::unique_ptr<double[]> *gone : {&vertex_offset, &vertex_extra, &vertex_blur, &vertex_blur_error,
                                          &vertex_endocortical, &vertex_endocortical_error})
    gone->reset();
  // The duplicates follow the old points, so point i no longer pairs with i + n/2.
  shell = false;
  for (surf_intersection_t &q : items)
    q.vertex = -q.vertex;
  path->on_surface = true;
  if (named) named->on_surface = true;
  vbo_valid = false;
  return true;
}
