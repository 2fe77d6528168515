// Built by splitting the triangles at the median of their centres along the
// longest side of the centres' box, down to leaves of a few triangles.

#include "surface/nearest_tree.h"
#include "surface/surf_vertex_arrays.h"
#include "surface/triangle_nearest.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t leaf_size = 4;

double axis_of(const vertex3d &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

vertex3d low(const vertex3d &a, const vertex3d &b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
vertex3d high(const vertex3d &a, const vertex3d &b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Squared distance from p to the box lo .. hi (0 inside).
double box_distance2(const vertex3d &p, const vertex3d &lo, const vertex3d &hi) {
  const double dx = std::max({lo.x - p.x, 0.0, p.x - hi.x});
  const double dy = std::max({lo.y - p.y, 0.0, p.y - hi.y});
  const double dz = std::max({lo.z - p.z, 0.0, p.z - hi.z});
  return dx * dx + dy * dy + dz * dz;
}

} // namespace

nearest_tree::nearest_tree(const surface_hash &h) : hash(h) {
  // Each mesh's triangles, as indices into its points.
  std::vector<std::vector<uint32_t>> indices(h.surfaces.size());
  for (const std::vector<int64_t> &cell : h.cells)
    for (int64_t id : cell) {
      triangle_t *t;
      const point_t *pts = h.triangle_and_points(id, &t);
      std::vector<uint32_t> &corners = indices[h.mesh_of(id)];
      for (int k = 0; k < 3; ++k)
        corners.push_back(uint32_t(t->v[k]));
      const vertex3d a = pts[t->v[0]].pos, b = pts[t->v[1]].pos, c = pts[t->v[2]].pos, m = (a + b + c) / 3.0;
      const double r = std::sqrt(std::max({(a - m).length2(), (b - m).length2(), (c - m).length2()}));
      tris.push_back({make_triangle_shape(a, b, c), m, r, id});
    }
  if (tris.empty()) return;
  closes = true;
  for (size_t m = 0; m < indices.size(); ++m)
    closes = closes && (indices[m].empty() || closes_surface(*h.surfaces[m], indices[m].data(), indices[m].size() / 3));
  std::vector<int32_t> order(tris.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = int32_t(i);
  nodes.reserve(2 * tris.size() / leaf_size + 2);
  nodes.emplace_back();
  // Each entry: a node and the range of `order` it holds; children are made in pairs.
  struct job_t {
    int32_t node, begin, end;
  };
  std::vector<job_t> jobs{{0, 0, int32_t(order.size())}};
  while (!jobs.empty()) {
    const job_t j = jobs.back();
    jobs.pop_back();
    const tri_t &first = tris[size_t(order[size_t(j.begin)])];
    vertex3d lo = first.shape.a, hi = lo, clo = first.centre, chi = clo;
    for (int32_t k = j.begin; k < j.end; ++k) {
      const tri_t &t = tris[size_t(order[size_t(k)])];
      const triangle_shape &s = t.shape;
      lo = low(low(lo, s.a), low(s.b, s.c));
      hi = high(high(hi, s.a), high(s.b, s.c));
      clo = low(clo, t.centre);
      chi = high(chi, t.centre);
    }
    nodes[size_t(j.node)].lo = lo;
    nodes[size_t(j.node)].hi = hi;
    if (j.end - j.begin <= leaf_size) {
      nodes[size_t(j.node)].first = j.begin;
      nodes[size_t(j.node)].count = j.end - j.begin;
      continue;
    }
    const vertex3d extent = chi - clo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    const int32_t mid = j.begin + (j.end - j.begin) / 2;
    std::nth_element(order.begin() + j.begin, order.begin() + mid, order.begin() + j.end, [&](int32_t x, int32_t y) {
      return axis_of(tris[size_t(x)].centre, axis) < axis_of(tris[size_t(y)].centre, axis);
    });
    const int32_t children = int32_t(nodes.size());
    nodes[size_t(j.node)].first = children;
    nodes.emplace_back();
    nodes.emplace_back();
    jobs.push_back({children, j.begin, mid});
    jobs.push_back({children + 1, mid, j.end});
  }
  // Leaves hold consecutive triangles in the tree's order.
  std::vector<tri_t> sorted(tris.size());
  for (size_t i = 0; i < order.size(); ++i)
    sorted[i] = tris[size_t(order[i])];
  tris.swap(sorted);
}

void nearest_tree::nearest(const vertex3d &p, double r, double &distance, vertex3d &point, vertex3d &normal) const {
  distance = 1e10;
  if (nodes.empty()) return;
  const double R = std::fabs(r);
  double best2 = R * R;
  const tri_t *best = nullptr;
  triangle_nearest_t best_w;
  vertex3d best_point;
  // Neighbouring queries from one thread mostly share their nearest triangle:
  // starting from the last one found bounds the search at once, so that only
  // boxes nearer than it are opened. It is a start and nothing more: any
  // nearer triangle still replaces it.
  thread_local const nearest_tree *hint_tree = nullptr;
  thread_local size_t hint = 0;
  if (hint_tree == this && hint < tris.size()) {
    const tri_t &t = tris[hint];
    triangle_nearest_t w;
    if (triangle_nearest(p, t.shape, best2, &w)) {
      const vertex3d candidate = t.shape.a * w.wa + t.shape.b * w.wb + t.shape.c * w.wc;
      const double d2 = (candidate - p).length2();
      if (d2 < best2) {
        best2 = d2;
        best = &t;
        best_w = w;
        best_point = candidate;
      }
    }
  }
  // Nodes still to open, each with its box's squared distance from p. Halving
  // at the median keeps the tree at most 31 levels deep for int32 counts, and
  // the stack never holds more than one node a level and the one being opened.
  struct open_t {
    int32_t node;
    double d2;
  } stack[64];
  int depth = 0;
  if (const double d2 = box_distance2(p, nodes[0].lo, nodes[0].hi); d2 < best2) stack[depth++] = {0, d2};
  while (depth > 0) {
    const open_t top = stack[--depth];
    // The box may have been left behind by a nearer triangle found since it was stacked.
    if (!(top.d2 < best2)) continue;
    const node_t &n = nodes[size_t(top.node)];
    if (n.count > 0) {
      for (int32_t k = n.first; k < n.first + n.count; ++k) {
        const tri_t &t = tris[size_t(k)];
        // No point of the triangle is nearer than its sphere.
        const double beyond = std::sqrt((t.centre - p).length2()) - t.radius;
        if (beyond > 0 && beyond * beyond >= best2) continue;
        triangle_nearest_t w;
        if (!triangle_nearest(p, t.shape, best2, &w)) continue;
        const vertex3d candidate = t.shape.a * w.wa + t.shape.b * w.wb + t.shape.c * w.wc;
        const double d2 = (candidate - p).length2();
        if (!(d2 < best2)) continue;
        best2 = d2;
        best = &t;
        best_w = w;
        best_point = candidate;
      }
      continue;
    }
    // The nearer child goes on the stack last, so that it is searched first.
    const node_t &l = nodes[size_t(n.first)], &h = nodes[size_t(n.first) + 1];
    const double dl = box_distance2(p, l.lo, l.hi), dh = box_distance2(p, h.lo, h.hi);
    const int32_t near_child = dl <= dh ? n.first : n.first + 1, far_child = dl <= dh ? n.first + 1 : n.first;
    const double near_d = std::min(dl, dh), far_d = std::max(dl, dh);
    if (far_d < best2) stack[depth++] = {far_child, far_d};
    if (near_d < best2) stack[depth++] = {near_child, near_d};
  }
  if (!best) return;
  hint_tree = this;
  hint = size_t(best - tris.data());
  triangle_t *t;
  const point_t *pts = hash.triangle_and_points(best->id, &t);
  const point_t &A = pts[t->v[0]], &B = pts[t->v[1]], &C = pts[t->v[2]];
  distance = std::sqrt(best2);
  point = best_point;
  normal = A.normal * best_w.wa + B.normal * best_w.wb + C.normal * best_w.wc;
  // A nearest point on the open edge of a mesh says nothing about which side
  // of the surface p lies on.
  const bool open_edge =
      best_w.on_rim && ((best_w.wa != 0 && A.state == state_boundary) ||
                        (best_w.wb != 0 && B.state == state_boundary) || (best_w.wc != 0 && C.state == state_boundary));
  if (open_edge) distance = 1e10;
}
