// The triangle-level queries of the hash: the nearest surface point (or line
// crossing) and every crossing of a line. Whole cells are dropped by their
// least distance, single triangles by the distance of their first point, and
// the bounds shrink as better candidates turn up.

#include "surface/surface_hash.h"
#include "surface/triangle_nearest.h"

#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The best crossing so far on one side of p in a two-sided line search. d2 starts at the squared
// search radius, so found stays false until a crossing strictly nearer than the radius turns up.
struct best_t {
  double d2;
  vertex3d point, normal;
  bool found = false;
};

// Weights (s, v) of the second and third corner at x in the triangle's plane;
// false when x lies outside (within 1e-12).
bool inside(vertex3d x, vertex3d a, vertex3d b, vertex3d c, double *s, double *v) {
  const vertex3d e1 = b - a, e2 = c - a, w = x - a;
  const double d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), w1 = w.dot(e1), w2 = w.dot(e2);
  const double det = d11 * d22 - d12 * d12;
  // The determinant is zero for a triangle without area, and both divisions below need it.
  // Example: a (0,0,0), b (2,0,0), c (0,2,0) and x (0.5,0.5,0) give d11 = d22 = 4, d12 = 0, w1 =
  // w2 = 1, det 16, hence s = v = 0.25.
  if (det == 0.0) return false;
  *s = (d22 * w1 - d12 * w2) / det;
  *v = (d11 * w2 - d12 * w1) / det;
  return *s >= -1e-12 && *s <= 1 + 1e-12 && *v >= -1e-12 && *s + *v <= 1 + 1e-12;
}

} // namespace

void surface_hash::surface_nearest(vertex3d p, vertex3d dir, double r_in, double r, double &distance, vertex3d &point,
                                   vertex3d &normal, bool first_ring) const {
  // 1e10 means nothing was found. It is set before any return; point and normal keep the caller's
  // values unless a hit is stored.
  distance = 1e10;
  if (cell_count == 0) return;
  const bool line = !(dir == vertex3d());
  // The sign of r matters only along a line: negative asks for the best crossing on each side of p
  // and a choice between them at the end.
  const bool two_sided = line && r < 0.0;
  const double R = std::fabs(r);
  const vertex3d u = dir.norm();
  std::vector<long> visit;
  if (line)
    indices_along_line(p, u, R, visit);
  else
    indices_near_point(p, std::fabs(r_in), R, visit, first_ring);
  const double longest2 = longest_edge * longest_edge;
  // A triangle's first corner lies at most longest_edge from its other points, so one whose first
  // corner is beyond reach cannot hold a point nearer than the best. Both bounds must shrink
  // together.
  double best2 = R * R, reach = R + longest_edge;
  best_t forward{R * R, {}, {}}, backward{R * R, {}, {}};
  bool open_edge = false;

  for (long cell : visit) {
    if (cell < 0 || cell >= cell_count || cells[cell].empty()) continue;
    const double least = least_distance_to_section(p, cell);
    if (least * least > best2) continue;
    for (int64_t id : cells[cell]) {
      triangle_t *tri;
      const point_t *pts = triangle_and_points(id, &tri);
      const point_t &A = pts[tri->v[0]], &B = pts[tri->v[1]], &C = pts[tri->v[2]];
      const vertex3d ap = A.pos - p;
      if (ap.length2() > reach * reach) continue;
      // The squared distance of A from the line, by Pythagoras. If the line crosses the triangle,
      // A is within longest_edge of the crossing and so of the line; the factor 0.99 leaves room
      // for rounding.
      if (line && 0.99 * (ap.length2() - ap.dot(u) * ap.dot(u)) > longest2) continue;
      const vertex3d n = (B.pos - A.pos).cross(C.pos - A.pos);
      if (n == vertex3d()) continue;
      vertex3d candidate, cand_normal;
      double d2;
      bool on_rim = false;
      double wa = 0, wb = 0, wc = 0;
      if (line) {
        const double dn = u.dot(n);
        if (dn == 0.0) continue;
        // Since u has unit length, t is the signed distance from p to the plane; the length of n
        // cancels.
        const double t = ap.dot(n) / dn;
        if (t * t > best2) continue;
        const vertex3d x = p + u * t;
        if (0.99 * (x - A.pos).length2() > longest2) continue;
        double s, v;
        if (!inside(x, A.pos, B.pos, C.pos, &s, &v)) continue;
        candidate = x;
        d2 = t * t;
        wa = 1 - s - v, wb = s, wc = v;
      } else {
        triangle_nearest_t w;
        if (!triangle_nearest(p, A.pos, B.pos, C.pos, best2, &w)) continue;
        wa = w.wa, wb = w.wb, wc = w.wc;
        on_rim = w.on_rim;
        candidate = A.pos * wa + B.pos * wb + C.pos * wc;
        d2 = (candidate - p).length2();
      }
      cand_normal = A.normal * wa + B.normal * wb + C.normal * wc;
      if (two_sided) {
        best_t &side = (candidate - p).dot(u) >= 0.0 ? forward : backward;
        if (!(d2 < side.d2)) continue;
        side = {d2, candidate, cand_normal, true};
        // The bound is the worse of the two sides. Taking the better one would drop triangles that
        // could still improve the other side.
        best2 = std::max(forward.d2, backward.d2);
        reach = std::sqrt(best2) + longest_edge;
        continue;
      }
      if (!(d2 < best2)) continue;
      best2 = d2;
      distance = std::sqrt(d2);
      point = candidate;
      normal = cand_normal;
      reach = distance + longest_edge;
      // Rewritten with each better candidate, so the flag describes the final nearest point only.
      // A corner counts when its weight is not zero, that is, when the point depends on it.
      if (!line)
        open_edge = on_rim && ((wa != 0 && A.state == state_boundary) || (wb != 0 && B.state == state_boundary) ||
                               (wc != 0 && C.state == state_boundary));
    }
  }
  if (two_sided) {
    const best_t *pick = nullptr;
    // With hits on both sides the one whose normal lies more along the line wins, not the nearer:
    // 0.9 at 0.4 cm beats 0.5 at 0.1 cm. A tie goes to the backward hit.
    if (forward.found && backward.found)
      pick = std::fabs(forward.normal.dot(u)) > std::fabs(backward.normal.dot(u)) ? &forward : &backward;
    else if (forward.found)
      pick = &forward;
    else if (backward.found)
      pick = &backward;
    if (pick) {
      distance = std::sqrt(pick->d2);
      point = pick->point;
      normal = pick->normal;
    }
  }
  // A nearest point on the open edge of a mesh says nothing about which side
  // of the surface p lies on.
  if (open_edge) distance = 1e10;
}

// Crossings are appended to the two vectors, which are then sorted as pairs, so entries already in
// them must match one to one.
void surface_hash::surface_intersection(vertex3d a, vertex3d b, std::vector<double> &distances,
                                        std::vector<vertex3d> &points) const {
  if (cell_count == 0) return;
  const vertex3d d = b - a;
  const double length = d.length();
  if (length == 0.0) return;
  const vertex3d u = d / length;
  // Without a catalogue the limit is 1.8 cm; a setting of 10 or more in effect lifts it.
  const double line_setting = res ? res->RES_THICKNESS_LINE->read(nullptr) : 1.8;
  // How far from a (cm) crossings count, on either side.
  const double reach = line_setting >= 10.0 ? 100000.0 : line_setting;
  std::vector<long> visit;
  indices_along_line(a, u, reach, visit);
  const double longest2 = longest_edge * longest_edge;
  for (long cell : visit) {
    if (cell < 0 || cell >= cell_count || cells[cell].empty()) continue;
    for (int64_t id : cells[cell]) {
      triangle_t *tri;
      const point_t *pts = triangle_and_points(id, &tri);
      const vertex3d A = pts[tri->v[0]].pos, B = pts[tri->v[1]].pos, C = pts[tri->v[2]].pos;
      const vertex3d aa = A - a;
      if (0.99 * (aa.length2() - aa.dot(u) * aa.dot(u)) > longest2) continue;
      const vertex3d n = (B - A).cross(C - A);
      const double dn = d.dot(n);
      if (n == vertex3d() || dn == 0.0) continue;
      // Here f is a fraction of the way from a to b, as dn uses d and not u. It is negative behind
      // a and above 1 past b, and both count within reach.
      const double f = aa.dot(n) / dn;
      if (std::fabs(f) * length > reach) continue;
      const vertex3d x = a + d * f;
      if (0.99 * (x - A).length2() > longest2) continue;
      double s, v;
      if (!inside(x, A, B, C, &s, &v)) continue;
      // Signed millimetres from a: with b 0.5 cm away, f = -0.4 gives -2.
      distances.push_back(length * 10.0 * f);
      points.push_back(x);
    }
  }
  std::vector<size_t> order(distances.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return distances[i] < distances[j]; });
  std::vector<double> sorted_d;
  std::vector<vertex3d> sorted_p;
  for (size_t i : order) {
    // A crossing on an edge or vertex shared by several triangles counts once.
    if (!sorted_d.empty() && std::fabs(distances[i] - sorted_d.back()) < 1e-10) continue;
    sorted_d.push_back(distances[i]);
    sorted_p.push_back(points[i]);
  }
  distances.swap(sorted_d);
  points.swap(sorted_p);
}
