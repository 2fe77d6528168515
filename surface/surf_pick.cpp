// Picking a surface along a line: the 3D view's mouse and the curve paths find
// where a line first meets the mesh by one linear scan over the triangles,
// rejecting most of them by the distance of their first vertex from the line
// before any plane is met.

#include "surface/surface_interp.h"

bool surface_interp::surface_intersection(vertex3d a, vertex3d b, surf_intersection_t *hit, double *distance) const {
  if (!surf.points || !surf.triangles || surf.nt <= 0) return false;
  const point_t *pts = surf.points.get();
  const vertex3d delta = b - a;
  const double span = delta.length();
  const vertex3d u = delta.norm();
  double best = 1e10;
  surf_intersection_t kept;
  for (int64_t t = 0; t < surf.nt; ++t) {
    const int64_t *v = surf.triangles[t].v;
    const vertex3d &p0 = pts[v[0]].pos;
    const vertex3d e1 = pts[v[1]].pos - p0, e2 = pts[v[2]].pos - p0;
    const double k = e1.length2(), o = e2.length2();
    const vertex3d w = a - p0;
    // A hit lies no farther from the first vertex than the longer edge, and
    // the line passes no nearer to it than the hit.
    const vertex3d off = w - u * w.dot(u);
    const double reach = 0.99 * off.length2();
    if (reach > k && reach > o) continue;
    const vertex3d n = e1.cross(e2);
    const double dn = delta.dot(n);
    if (n == vertex3d() || dn == 0.0) continue;
    const double lambda = -n.dot(w) / dn;
    const vertex3d h = a + delta * lambda;
    const vertex3d r = h - p0;
    const double far = 0.99 * r.length2();
    if (far > k && far > o) continue;
    const double m = e1.dot(e2), y = e2.dot(r), i = e1.dot(r), z = m * m - o * k;
    const double beta = (y * m - o * i) / z, gamma = (i * m - k * y) / z;
    if (!(beta >= -1e-12 && beta <= 1 + 1e-12 && gamma >= -1e-12 && beta + gamma <= 1 + 1e-12)) continue;
    const double d = std::fabs(10.0 * lambda * span);
    if (!(d < best)) continue;
    best = d;
    const double alpha = 1.0 - beta - gamma;
    kept.pos = h;
    kept.normal = (pts[v[0]].normal * alpha + pts[v[1]].normal * beta + pts[v[2]].normal * gamma).norm();
    if (beta > gamma && beta > alpha)
      kept.vertex = v[1];
    else if (gamma >= beta && gamma > alpha)
      kept.vertex = v[2];
    else
      kept.vertex = v[0];
  }
  if (!(best < 1e10)) return false;
  *hit = kept;
  *distance = best;
  return true;
}
