// Outliers of a mapped measure: vertices whose displaced cortical layers fold
// over (with the small good islands left among the folds), lie too far from
// the surface, or disagree with the distance to a second surface.

#include "surface/surface_interp.h"

#include "resources/res_catalogue.h"

#include <cmath>
#include <vector>

namespace {

vertex3d unit_normal(const vertex3d &a, const vertex3d &b, const vertex3d &c) {
  const vertex3d n = (b - a).cross(c - a);
  const double l = n.length();
  // A triangle without area gives a zero vector, whose dot products are 0, so the angle test below
  // counts it as folded.
  return l > 0 ? n * (1 / l) : vertex3d();
}

} // namespace

// Fills out, which must hold np entries. It is cleared first, so the early returns leave no vertex
// marked.
void surface_interp::find_outliers(bool *out, long kind) const {
  const int64_t np = surf.np;
  for (int64_t i = 0; i < np; ++i)
    out[i] = false;
  if (!vertex_offset || !res || !surf.points) return;
  const long angle = res->RES_THICKNESS_OUTLIER_REJECT->read(nullptr);
  const long distance = res->RES_THICKNESS_DISTANCE_REJECT->read(nullptr);
  // An angle above 89 switches the fold test off and a distance above 39 the distance tests; with
  // both off nothing is left to do.
  if (angle > 89 && distance > 39) return;
  // Without the gap array the kind falls back to 0, where B is the inner cortical edge.
  if (kind == 6 && !vertex_outer_gap) kind = 0;
  if (kind == 8 && !vertex_inner_gap) kind = 0;

  // The displaced layers: the outer cortical edge A and the other layer's
  // point B of every vertex.
  std::vector<vertex3d> A((size_t)np), B((size_t)np);
  for (int64_t i = 0; i < np; ++i) {
    const point_t &p = surf.points[i];
    const double thick = vertex_thickness ? vertex_thickness[i] : 0.0;
    // Signed distances along the normal in cm, positive outwards. Offset 0.5 and thickness 2 give
    // a = 0.05 and b = -0.15; for kind 8 an inner gap of 1 takes b to -0.25.
    double a = vertex_offset[i] / 10, b;
    if (kind == 6)
      b = a + vertex_outer_gap[i] / 10;
    else if (kind == 8)
      b = a - (thick + vertex_inner_gap[i]) / 10;
    else
      b = a - thick / 10;
    vertex3d n = p.normal;
    if (mapping_direction) {
      // Dividing by g keeps the depth along the normal the same when the layers are displaced
      // along a slanted direction.
      const double g = mapping_direction[i].dot(n);
      // A direction across the normal places the layers on the surface
      // rather than at infinity.
      if (g != 0) a /= g, b /= g;
      n = mapping_direction[i];
    }
    A[(size_t)i] = p.pos + n * a;
    B[(size_t)i] = p.pos + n * b;
  }

  if (angle <= 89 && surf.triangles) {
    const double c = std::cos(angle * M_PI / 180);
    std::vector<int64_t> folded((size_t)np, 0);
    std::vector<std::vector<int64_t>> next((size_t)np);
    for (int64_t t = 0; t < surf.nt; ++t) {
      const int64_t *v = surf.triangles[t].v;
      const vertex3d &p0 = surf.points[v[0]].pos, &p1 = surf.points[v[1]].pos, &p2 = surf.points[v[2]].pos;
      const vertex3d nm = unit_normal(p0, p1, p2);
      const vertex3d na = unit_normal(A[(size_t)v[0]], A[(size_t)v[1]], A[(size_t)v[2]]);
      const vertex3d nb = unit_normal(B[(size_t)v[0]], B[(size_t)v[1]], B[(size_t)v[2]]);
      // With an angle of 60, c is 0.5, and a triangle counts as folded when the plane of either
      // layer is tilted more than 60 degrees from the surface triangle.
      if (c > std::fabs(na.dot(nm)) || c > std::fabs(nb.dot(nm)))
        for (int k = 0; k < 3; ++k)
          ++folded[(size_t)v[k]];
      for (int k = 0; k < 3; ++k)
        next[(size_t)v[k]].push_back(v[(k + 1) % 3]);
    }
    auto degree = [&](int64_t i) { return (int64_t)next[(size_t)i].size(); };

    // Connected components.
    std::vector<int64_t> component((size_t)np, -1), stack;
    int64_t components = 0;
    for (int64_t s = 0; s < np; ++s) {
      if (component[(size_t)s] >= 0) continue;
      component[(size_t)s] = components;
      stack.assign(1, s);
      while (!stack.empty()) {
        const int64_t x = stack.back();
        stack.pop_back();
        for (int64_t y : next[(size_t)x])
          if (component[(size_t)y] < 0) component[(size_t)y] = components, stack.push_back(y);
      }
      ++components;
    }

    // Good regions, grown from the vertices on the border of a fold.
    std::vector<char> visited((size_t)np, 0);
    std::vector<std::vector<int64_t>> regions;
    for (int64_t s = 0; s < np; ++s) {
      // Seeds are vertices with some but not all triangles folded.
      if (visited[(size_t)s] || folded[(size_t)s] == 0 || folded[(size_t)s] >= degree(s)) continue;
      visited[(size_t)s] = 1;
      std::vector<int64_t> region;
      stack.assign(1, s);
      while (!stack.empty()) {
        const int64_t x = stack.back();
        stack.pop_back();
        for (int64_t y : next[(size_t)x]) {
          if (visited[(size_t)y]) continue;
          // Unfolded vertices join and are grown further. A vertex with folds joins only from an
          // unfolded one and is not grown, so it forms the region's rim.
          if (folded[(size_t)y] == 0) {
            visited[(size_t)y] = 1;
            region.push_back(y);
            stack.push_back(y);
          } else if (folded[(size_t)x] == 0) {
            visited[(size_t)y] = 1;
            region.push_back(y);
          }
        }
      }
      if (region.empty())
        folded[(size_t)s] = degree(s);
      else
        regions.push_back(std::move(region));
    }
    // The largest region of each component is the yardstick for the others. front() exists because
    // empty regions were not stored.
    std::vector<size_t> largest((size_t)components, 0);
    for (const auto &r : regions) {
      size_t &l = largest[(size_t)component[(size_t)r.front()]];
      l = std::max(l, r.size());
    }
    // Regions below an eighth of the largest are marked as folded, in whole numbers: with a
    // largest of 100 the limit is 12, so 11 vertices are marked and 12 are kept. A largest below 8
    // gives 0 and marks none.
    for (const auto &r : regions)
      if (r.size() < largest[(size_t)component[(size_t)r.front()]] / 8)
        for (int64_t v : r)
          folded[(size_t)v] = degree(v);
    for (int64_t i = 0; i < np; ++i)
      if (folded[(size_t)i] == degree(i)) out[i] = true;
  }

  if (distance <= 39) {
    // The limit is distance times the mean pixel size: scales 0.03 and 0.05 with distance 10 give
    // 0.4. It is applied to the outer edge A only.
    const double t = (res->RES_XSCALE->read(nullptr) + res->RES_YSCALE->read(nullptr)) * distance / 2;
    for (int64_t i = 0; i < np; ++i)
      if (!out[i] && (A[(size_t)i] - surf.points[i].pos).length() > t) out[i] = true;
    if (vertex_extra)
      for (int64_t i = 0; i < np; ++i) {
        const double thick = vertex_thickness ? vertex_thickness[i] : 0.0;
        // The left side is the depth of the cortex's middle below the surface. Thickness 2 and
        // offset 0.5 give 0.5, which is marked when vertex_extra is under 2.
        if (!out[i] && 0.5 * thick - vertex_offset[i] > 0.25 * vertex_extra[i]) out[i] = true;
      }
  }
}
