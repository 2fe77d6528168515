#pragma once
// The brute-force reference of nearest-point searches: the point of one
// triangle nearest to p, worked out independently of the program's hash.

#include "core/geometry.h"
#include "surface/surf_mesh.h"

#include <algorithm>

// The point of triangle abc nearest to p, by the regions of the triangle's
// corners and edges (Ericson, Real-Time Collision Detection, 5.1.5).
inline vertex3d closest_on_triangle(vertex3d p, vertex3d a, vertex3d b, vertex3d c) {
  const vertex3d ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const vertex3d bp = p - b;
  const double d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const vertex3d cp = p - c;
  const double d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// The distance from p to the nearest point of the mesh, by trying every triangle.
inline double brute_nearest(const surf_t &s, vertex3d p) {
  double best = 1e30;
  for (int64_t t = 0; t < s.nt; ++t) {
    const int64_t *v = s.triangles[t].v;
    best = std::min(best,
                    (closest_on_triangle(p, s.points[v[0]].pos, s.points[v[1]].pos, s.points[v[2]].pos) - p).length());
  }
  return best;
}
