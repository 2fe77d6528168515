#pragma once
// The point of one triangle nearest a point, shared by the searches that look
// for the nearest surface point, so that each gives the same answer.

#include "core/geometry.h"

#include <algorithm>

struct triangle_nearest_t {
  double wa = 0, wb = 0, wc = 0; // weights of the corners at the nearest point
  bool on_rim = false;           // the nearest point lies on an edge or a corner
};

// What the nearest point needs of a triangle alone, worked out once for a
// triangle that many points ask about.
struct triangle_shape {
  vertex3d a, b, c;
  vertex3d un;            // the unit normal
  bool flat = true;       // no area: no point of it is taken
  double l1, l2, l3, d12; // squared edges a b, a c, b c, and a b · a c
  double det;             // l1 l2 − d12², twice the area squared
};

inline triangle_shape make_triangle_shape(const vertex3d &a, const vertex3d &b, const vertex3d &c) {
  triangle_shape t{a, b, c, {}, true, 0, 0, 0, 0, 0};
  const vertex3d n = (b - a).cross(c - a);
  if (n == vertex3d()) return t;
  t.flat = false;
  t.un = n.norm();
  const vertex3d e1 = b - a, e2 = c - a, e3 = c - b;
  t.l1 = e1.length2(), t.l2 = e2.length2(), t.l3 = e3.length2();
  t.d12 = e1.dot(e2), t.det = t.l1 * t.l2 - t.d12 * t.d12;
  return t;
}

// The nearest point of triangle t to p as weights of its corners; false when
// the triangle has no area or its plane lies farther than best2 (squared
// distance) from p, so that no point of it can be nearer.
inline bool triangle_nearest(const vertex3d &p, const triangle_shape &t, double best2, triangle_nearest_t *out) {
  if (t.flat) return false;
  const vertex3d &a = t.a, &b = t.b, &un = t.un;
  const vertex3d h = p - un * (p - a).dot(un);
  if ((h - p).length2() > best2) return false;
  const vertex3d e1 = b - a, e2 = t.c - a, e3 = t.c - b;
  const double d1 = e1.dot(h - a), dd2 = e2.dot(h - a), d3 = e3.dot(h - b);
  const double l1 = t.l1, l2 = t.l2, l3 = t.l3, d12 = t.d12, det = t.det;
  const double s = det != 0.0 ? (l2 * d1 - d12 * dd2) / det : -1.0;
  const double v = det != 0.0 ? (l1 * dd2 - d12 * d1) / det : -1.0;
  triangle_nearest_t &w = *out;
  w = triangle_nearest_t{};
  w.on_rim = true;
  if (d1 < 0 && dd2 < 0) {
    w.wa = 1;
  } else if (d1 > l1 && d3 < 0) {
    w.wb = 1;
  } else if (dd2 > l2 && d3 > l3) {
    w.wc = 1;
  } else if (s >= 0 && v >= 0 && s + v <= 1) {
    w.wa = 1 - s - v, w.wb = s, w.wc = v;
    w.on_rim = false;
  } else if (v <= 0 && d1 >= 0 && d1 <= l1) {
    w.wb = d1 / l1, w.wa = 1 - w.wb;
  } else if (s <= 0 && dd2 >= 0 && dd2 <= l2) {
    w.wc = dd2 / l2, w.wa = 1 - w.wc;
  } else {
    // Kept on the edge: a projection past its end would leave the triangle.
    w.wc = std::clamp(d3 / l3, 0.0, 1.0), w.wb = 1 - w.wc;
  }
  return true;
}

// The same for a triangle asked about once.
inline bool triangle_nearest(const vertex3d &p, const vertex3d &a, const vertex3d &b, const vertex3d &c, double best2,
                             triangle_nearest_t *out) {
  return triangle_nearest(p, make_triangle_shape(a, b, c), best2, out);
}
