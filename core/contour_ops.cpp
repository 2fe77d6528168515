// Editing operations on contours (pixels) and curves (centimetres): hit tests
// for the pen, ending a stroke, thinning and concavity. Contours and curves share
// one implementation over the position of their points.

#include "core/contour.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

inline vertex2d pos(const vertex2d &v) { return v; }
inline vertex3d pos(const surf_intersection_t &s) { return s.pos; }

template <typename V> inline double dist2(const V &a, const V &b) { return (a - b).length2(); }

// Hit test of pt against the polyline; `skip` (when not end) is a vertex whose
// pairs are ignored, so that a vertex does not hit itself or its own segments.
template <typename It, typename V>
bool close_walk(It begin, It end, bool closed, V pt, It skip, It *a, It *b, double tol) {
  const double tol2 = tol * tol;
  for (It p = begin; p != end; ++p) {
    It q = p + 1;
    if (q == end) q = closed ? begin : end;
    if (skip != end && (p == skip || q == skip)) continue;
    const V pp = pos(*p);
    if (dist2(pt, pp) < tol2) {
      *a = *b = p;
      return true;
    }
    if (q == end) break;
    const V qq = pos(*q);
    if (dist2(pt, qq) < tol2) {
      *a = *b = q;
      return true;
    }
    const V seg = pp - qq;
    const double len = seg.length();
    const V rel = pt - qq;
    // With a zero-length segment s/len is NaN and the test fails.
    const double s = len == 0.0 ? rel.dot(seg) : rel.dot(seg) / len;
    if (rel.length2() - s * s <= tol2 && s / len > 0.0 && s / len < 1.0) {
      *a = p;
      *b = q;
      return true;
    }
  }
  return false;
}

template <typename It, typename V> int segment_position(It end, V pt, It s, It e, double tol) {
  const double tol2 = tol * tol;
  if (s != end && dist2(pt, pos(*s)) < tol2) return 1;
  if (e == end) return 0;
  const V ee = pos(*e);
  if (dist2(pt, ee) < tol2) return 2;
  if (s == end) return 0;
  const V seg = pos(*s) - ee;
  const double len = seg.length();
  const V rel = pt - ee;
  const double t = rel.dot(seg) / len;
  if (rel.length2() - t * t > tol2) return 0;
  return t / len > 0.0 && t / len < 1.0 ? 3 : 0;
}

enum class finish_result { not_near, open, refused_second_half, closed };

// Ends a stroke lifted at pt. On closing, the vertices before the return point
// are removed.
template <typename P, typename V> finish_result finish_walk(std::vector<P> &pts, bool closed, V pt, double tol) {
  using It = typename std::vector<P>::iterator;
  const It begin = pts.begin(), end = pts.end();
  It start = end, cut = end;
  for (It p = begin; p != end; ++p) {
    It q = p + 1;
    if (q == end) q = closed ? begin : end;
    const int where = segment_position(end, pt, p, q, tol);
    if (where == 1)
      start = cut = p;
    else if (where == 2)
      start = cut = q;
    else if (where == 3)
      start = p, cut = q;
    else
      continue;
    break;
  }
  if (start == end) return finish_result::not_near;
  const double tol2 = tol * tol;
  bool away = false;
  for (It v = start; v != end && !away; ++v)
    away = dist2(pos(*v), pt) > tol2;
  // Only the tail of the stroke is near the lifting point: an open stroke.
  if (!away) return finish_result::open;
  const std::ptrdiff_t cut_index = cut - begin;
  if (cut_index > std::ptrdiff_t(pts.size() / 2)) return finish_result::refused_second_half;
  pts.erase(begin, cut);
  return finish_result::closed;
}

// Squared distance of v from the infinite line through target with unit
// direction u (u zero: distance from target).
template <typename V> inline double line_dist2(const V &v, const V &target, const V &u) {
  const V rel = v - target;
  const double along = rel.dot(u);
  return rel.length2() - along * along;
}

// Farthest-point splitting with an explicit stack; returns the kept vertices.
template <typename P> void simplify_points(std::vector<P> &pts, bool closed, double tol) {
  using V = decltype(pos(pts[0]));
  const size_t n = pts.size();
  if (!(tol > 0.0) || n < 3) return; // a NaN tolerance thins nothing either
  const double tol2 = tol * tol;
  std::vector<P> out;
  out.reserve(n);
  out.push_back(pts[0]);
  std::vector<size_t> stack;
  size_t first_target = n - 1;
  if (closed) {
    double best = -1.0;
    const V p0 = pos(pts[0]);
    for (size_t i = 1; i < n; ++i) {
      const double d = dist2(pos(pts[i]), p0);
      if (d > best) best = d, first_target = i;
    }
  }
  stack.push_back(first_target);
  size_t start = 0;
  while (!stack.empty()) {
    const size_t target = stack.back();
    const V s = pos(pts[start]), t = pos(pts[target]);
    const V u = (s - t).norm();
    const size_t last = target == 0 ? n : target; // one past the last candidate
    double best = 0.0;
    size_t farthest = n;
    for (size_t i = start + 1; i < last; ++i) {
      const double d = line_dist2(pos(pts[i]), t, u);
      if (farthest == n || d > best) best = d, farthest = i;
    }
    // With no vertex between, the target is kept whatever tol2 is: a tolerance
    // whose square underflows to 0 must not push a vertex that does not exist.
    if (farthest == n || best < tol2) {
      out.push_back(pts[target]);
      stack.pop_back();
      start = target;
      // A closed contour still has the stretch from the last kept vertex round
      // to the first.
      if (stack.empty() && closed && start != 0) stack.push_back(0);
    } else {
      stack.push_back(farthest);
    }
  }
  if (closed) out.pop_back(); // the first vertex, reached again
  if (out.size() < (closed ? 3u : 2u)) out.clear();
  pts.swap(out);
}

} // namespace

bool contour::close(vertex2d pt, iterator *a, iterator *b, double tol) {
  return close_walk(vertices.begin(), vertices.end(), closed, pt, vertices.end(), a, b, tol);
}

bool contour::close(iterator v, iterator *a, iterator *b, double tol) {
  if (v == vertices.end()) return false;
  return close_walk(vertices.begin(), vertices.end(), closed, *v, v, a, b, tol);
}

int contour::close_to_segment(vertex2d pt, iterator s, iterator e, double tol) {
  return segment_position(vertices.end(), pt, s, e, tol);
}

bool contour::finish(vertex2d pt, double tol) {
  switch (finish_walk(vertices, closed, pt, tol)) {
  case finish_result::open:
    closed = false;
    return true;
  case finish_result::closed:
    closed = true;
    concavity.clear();
    return true;
  default:
    return false;
  }
}

void contour::simplify(double tol) {
  const size_t before = vertices.size();
  simplify_points(vertices, closed, tol);
  if (tol > 0.0 && before >= 3) concavity.clear();
}

void contour::update_concave() {
  const size_t n = vertices.size();
  concavity.assign(n, 0.0);
  const double whole = area();
  if (whole == 0.0) return;
  for (size_t i = 0; i < n; ++i) {
    const vertex2d &p = vertices[i];
    double sum = 0.0, best = 0.0;
    size_t best_r = i;
    vertex2d prev = p;
    for (size_t j = (i + 1) % n; j != i; j = (j + 1) % n) {
      const vertex2d &r = vertices[j];
      sum += 0.5 * (prev.y * r.x - prev.x * r.y);
      prev = r;
      // Signed area of p ... r closed by the chord r-p; beyond the whole
      // contour's area, the chord cuts off a bay of the difference.
      const double u = sum + 0.5 * (p.x * r.y - r.x * p.y);
      const double mouth2 = dist2(p, r);
      // A mouth of zero width (coincident vertices) measures nothing.
      if (mouth2 == 0.0) continue;
      double value = 0.0;
      if (whole > 0.0 && u > whole)
        value = (u - whole) / mouth2;
      else if (whole < 0.0 && u < whole)
        value = (whole - u) / mouth2;
      if (value > best) best = value, best_r = j;
    }
    if (best > 0.0)
      for (size_t k = (best_r + 1) % n; k != i; k = (k + 1) % n)
        if (concavity[k] < best) concavity[k] = best;
  }
  // Keep only the peaks: a vertex on a rising ramp takes the value of its foot.
  std::vector<double> &c = concavity;
  auto pred = [n](size_t k) { return (k + n - 1) % n; };
  auto succ = [n](size_t k) { return (k + 1) % n; };
  for (size_t step = 1; step <= n; ++step) {
    const size_t k = step % n;
    if (c[k] > c[pred(k)] && c[k] < c[succ(k)]) c[k] = c[pred(k)];
  }
  for (size_t step = 0; step < n; ++step) {
    const size_t k = (1 + n - step) % n; // 1, 0, n - 1, ..., 2
    if (c[k] > c[succ(k)] && c[k] < c[pred(k)]) c[k] = c[succ(k)];
  }
}

bool curve::close(vertex3d pt, iterator *a, iterator *b, double tol) {
  return close_walk(points.begin(), points.end(), closed, pt, points.end(), a, b, tol);
}

bool curve::close(iterator v, iterator *a, iterator *b, double tol) {
  if (v == points.end()) return false;
  return close_walk(points.begin(), points.end(), closed, pos(*v), v, a, b, tol);
}

int curve::close_to_segment(vertex3d pt, iterator s, iterator e, double tol) {
  return segment_position(points.end(), pt, s, e, tol);
}

bool curve::finish(vertex3d pt, double tol) {
  switch (finish_walk(points, closed, pt, tol)) {
  case finish_result::open:
  case finish_result::refused_second_half:
    // A curve that comes back onto its second half stays an open curve.
    closed = false;
    return true;
  case finish_result::closed:
    closed = true;
    return true;
  default:
    return false;
  }
}

void curve::simplify(double tol) { simplify_points(points, closed, tol); }
