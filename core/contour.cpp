/*
 * Measures contours and tests pairs of segments. Area, centroid and perimeter are sums over
 * consecutive vertex pairs, and the pair from last to first joins in only when closed is set. The
 * inside test uses that pair regardless. The two segment functions work on bare points and write
 * *out only when they return true.
 */
#include "core/contour.h"

#include <cmath>

// Shoelace sum: the square (0,0), (1,0), (1,1), (0,1) adds 0, -1, -1 and 0, so the result is -1.
double contour::area() const {
  const size_t n = vertices.size();
  if (n < 3) return 0.0;
  double sum = 0.0;
  for (size_t i = 1; i < n; ++i)
    sum += vertices[i].x * vertices[i - 1].y - vertices[i - 1].x * vertices[i].y;
  if (closed) sum += vertices[0].x * vertices[n - 1].y - vertices[n - 1].x * vertices[0].y;
  return 0.5 * sum;
}

double contour::centroid_and_area(vertex2d *centroid) const {
  const size_t n = vertices.size();
  if (n < 3) return 0.0;
  double area_sum = 0.0;
  vertex2d moment;
  for (size_t i = 0; i < n; ++i) {
    // An open contour pairs its first vertex with itself, which adds nothing.
    const vertex2d &prev = i > 0 ? vertices[i - 1] : (closed ? vertices[n - 1] : vertices[0]);
    const vertex2d &p = vertices[i];
    const double f = 0.5 * (prev.y * p.x - prev.x * p.y);
    area_sum += f;
    // Each pair spans a triangle with the origin; its centroid is (prev + p) / 3, weighted by its
    // signed area f.
    moment += (prev + p) * (f / 3.0);
  }
  if (area_sum != 0.0 && centroid) *centroid = moment / area_sum;
  return area_sum;
}

double contour::perimeter(double aspect) const {
  const size_t n = vertices.size();
  if (n < 2) return 0.0;
  auto seg = [aspect](const vertex2d &a, const vertex2d &b) {
    const double dx = b.x - a.x, dy = aspect * (b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  double sum = 0.0;
  for (size_t i = 1; i < n; ++i)
    sum += seg(vertices[i - 1], vertices[i]);
  if (closed) sum += seg(vertices[n - 1], vertices[0]);
  return sum;
}

bool contour::point_inside(vertex2d p) const {
  const size_t n = vertices.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const vertex2d &vi = vertices[i], &vj = vertices[j];
    // The half-open comparison counts a vertex level with p once, not twice, and skips horizontal
    // segments, so the division below never sees equal y values.
    if ((p.y < vi.y) != (p.y < vj.y)) {
      const double x_at = (p.y - vi.y) * (vj.x - vi.x) / (vj.y - vi.y) + vi.x;
      if (p.x < x_at) inside = !inside;
    }
  }
  return inside;
}

double contour_set::perimeter(double aspect) const {
  if (contours.empty()) return -1.0;
  double sum = 0.0;
  for (const contour &c : contours)
    sum += c.perimeter(aspect);
  return sum;
}

void contour_set::clear() {
  contours.clear();
  frame = -1;
  area = -1.0;
}

bool segment_intersection(vertex2d a1, vertex2d a2, vertex2d b1, vertex2d b2, vertex2d *out) {
  const double d = (b2.y - b1.y) * (a2.x - a1.x) - (b2.x - b1.x) * (a2.y - a1.y);
  if (d != 0.0) {
    // ua and ub are the fractions along a1-a2 and b1-b2. For (0,0)-(2,0) and (1,-1)-(1,1), d is 4
    // and both are 0.5, giving (1,0).
    const double ua = ((b2.y - b1.y) * (b1.x - a1.x) - (b2.x - b1.x) * (b1.y - a1.y)) / d;
    const double ub = ((a2.y - a1.y) * (b1.x - a1.x) - (a2.x - a1.x) * (b1.y - a1.y)) / d;
    if (ua > 0.0 && ua < 1.0 && ub > 0.0 && ub < 1.0) {
      *out = a1 + (a2 - a1) * ua;
      return true;
    }
    return false;
  }
  // Parallel: only the same segment (either way round) counts as a crossing.
  constexpr double near2 = 0.05 * 0.05;
  auto near = [](const vertex2d &p, const vertex2d &q) { return (p - q).length2() < near2; };
  if (near(b1, a1) && near(b2, a2)) {
    *out = a1;
    return true;
  }
  if (near(b1, a2) && near(b2, a1)) {
    *out = a2;
    return true;
  }
  return false;
}

// The cross product is twice the area of triangle a, b, c, so the allowed distance from the line
// shrinks as a-b grows.
bool segment_parallel(vertex2d a, vertex2d b, vertex2d c, vertex2d *out) {
  // Written so that NaN counts as off the line.
  if (!(std::fabs((c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y)) < 0.0001)) return false;
  *out = (c - a).length2() > (b - a).length2() ? b : c;
  return true;
}
