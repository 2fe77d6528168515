/*
 * Treats contours as rings of vertices, with wrap carrying a step past either end round to the
 * other. approach_direction gives the sign trace_along steps by, and split_point finds the pair of
 * vertices split_at cuts between. Splitting and merging change the vertex lists in place, so
 * indices and iterators taken earlier no longer hold.
 */
#include "views/logic/contour_edits.h"

#include <cmath>
#include <numbers>

namespace {

// C++ keeps the sign in %, hence the second one: with n = 5, -1 gives 4. n must not be 0.
size_t wrap(long i, size_t n) { return (size_t)(((i % (long)n) + (long)n) % (long)n); }

vertex2d unit(vertex2d v) { return v.norm(); }

} // namespace

contour circle_through(vertex2d centre, vertex2d rim) {
  contour c;
  const double r = (rim - centre).length();
  for (int k = 0; k < 32; ++k) {
    const double a = 2 * std::numbers::pi * k / 32;
    c.vertices.push_back(centre + vertex2d(std::cos(a), std::sin(a)) * r);
  }
  c.closed = true;
  return c;
}

int approach_direction(const contour &c, size_t i, vertex2d from, vertex2d to) {
  const size_t n = c.vertices.size();
  if (i >= n) return 1;
  const vertex2d &v = c.vertices[i];
  const vertex2d d0 = unit(to - from);
  const vertex2d d1 = unit(c.vertices[wrap((long)i + 1, n)] - v);
  const vertex2d d2 = unit(c.vertices[wrap((long)i - 1, n)] - v);
  return d1.dot(d0) <= d2.dot(d0) ? -1 : 1;
}

void trace_along(const contour &c, size_t from, int dir, size_t to, contour &line) {
  const size_t n = c.vertices.size();
  if (from >= n || to >= n) return;
  size_t k = from;
  // The count ends the walk after one lap at the latest.
  for (size_t steps = 0; steps < n; ++steps) {
    line.vertices.push_back(c.vertices[k]);
    if (k == to) return;
    k = wrap((long)k + dir, n);
  }
}

int straighter_side(const contour &c, size_t i) {
  const size_t n = c.vertices.size();
  if (n == 0) return 1;
  auto v = [&](long k) { return c.vertices[wrap((long)i + k, n)]; };
  const vertex2d a = unit(v(0) - v(-1)), b = unit(v(-1) - v(-2));
  const vertex2d cc = unit(v(0) - v(1)), d = unit(v(1) - v(2));
  // The dots are the cosines of the bends at i + 1 and i - 1, 1 being straight; a sharper bend at
  // i + 1 gives -1.
  return cc.dot(d) < a.dot(b) ? -1 : 1;
}

bool split_point(contour &c, size_t i, double tol, size_t *j) {
  const size_t n = c.vertices.size();
  if (!c.closed || i >= n) return false;
  contour::iterator a, b;
  if (!c.close(c.vertices.begin() + (long)i, &a, &b, tol) || a != b) return false;
  const size_t k = (size_t)(a - c.vertices.begin());
  // At least 3 steps both ways leave each part three vertices or more. With n = 10, vertices 1 and
  // 9 are 2 apart and refused.
  if (wrap((long)i - (long)k, n) <= 2 || wrap((long)k - (long)i, n) <= 2) return false;
  *j = k;
  return true;
}

contour split_at(contour &c, size_t i, size_t j) {
  contour part;
  part.closed = true;
  const size_t n = c.vertices.size();
  if (i >= n || j >= n || i == j) return part;
  c.vertices[i] = c.vertices[j];
  const size_t lo = std::min(i, j), hi = std::max(i, j);
  // With i = 2 and j = 6 of 10, part takes 2 to 5 and c keeps 0, 1 and 6 to 9, each holding the
  // joint once.
  part.vertices.assign(c.vertices.begin() + (long)lo, c.vertices.begin() + (long)hi);
  c.vertices.erase(c.vertices.begin() + (long)lo, c.vertices.begin() + (long)hi);
  c.concavity.clear();
  return part;
}

void merge_into(contour &other, size_t h, contour edited, size_t e) {
  const size_t n = edited.vertices.size(), m = other.vertices.size();
  if (e >= n || h >= m) return;
  std::vector<vertex2d> &ev = edited.vertices;
  const std::vector<vertex2d> &ov = other.vertices;
  ev[e] = ov[h];
  const contour forward{
      {ev[wrap((long)e - 1, n)], ev[wrap((long)e + 1, n)], ov[wrap((long)h - 1, m)], ov[wrap((long)h + 1, m)]},
      true,
      {}};
  const contour backward{
      {ev[wrap((long)e - 1, n)], ev[wrap((long)e + 1, n)], ov[wrap((long)h + 1, m)], ov[wrap((long)h - 1, m)]},
      true,
      {}};
  // Both quads join the same four neighbours; only the order of other's two differs.
  const int dir = std::fabs(forward.area()) <= std::fabs(backward.area()) ? 1 : -1;
  const auto at = other.vertices.begin() + (long)h;
  std::vector<vertex2d> run;
  for (size_t k = wrap((long)e + dir, n); k != e; k = wrap((long)k + dir, n))
    run.push_back(ev[k]);
  // Each goes in front of the one inserted before it: the run ends up reversed.
  std::vector<vertex2d> joined(run.rbegin(), run.rend());
  // With n = 4, e = 1 and dir = 1, the vertices 1, 0, 3, 2 go in before h, so the joint stands at
  // both ends of the run.
  joined.insert(joined.begin(), ev[e]);
  other.vertices.insert(at, joined.begin(), joined.end());
  other.concavity.clear();
}
