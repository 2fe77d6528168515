// Picking a surface along a line: the 3D view's mouse and the curve paths find
// where a line first meets the mesh by one linear scan over the triangles,
// rejecting most of them by the distance of their first vertex from the line
// before any plane is met. Large meshes are scanned in parts on every core;
// the parts' hits are compared in mesh order, so the answer is the one scan's.

#include "surface/surface_interp.h"

#include "core/ordered_workers.h"

#include <algorithm>
#include <array>

namespace {

// Meshes from this many triangles up are scanned on several threads.
constexpr int64_t parallel_pick_triangles = int64_t(1) << 18;

struct line_hit {
  double distance = 1e10; // mm from a; 1e10: none
  surf_intersection_t hit;
};

// The nearest hit among triangles first .. last - 1; on equal distances the
// earliest.
line_hit scan(const surf_t &surf, vertex3d a, vertex3d delta, int64_t first, int64_t last) {
  const point_t *pts = surf.points.get();
  const double span = delta.length();
  const vertex3d u = delta.norm();
  line_hit best;
  for (int64_t t = first; t < last; ++t) {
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
    if (!(d < best.distance)) continue;
    best.distance = d;
    const double alpha = 1.0 - beta - gamma;
    best.hit.pos = h;
    best.hit.normal = (pts[v[0]].normal * alpha + pts[v[1]].normal * beta + pts[v[2]].normal * gamma).norm();
    if (beta > gamma && beta > alpha)
      best.hit.vertex = v[1];
    else if (gamma >= beta && gamma > alpha)
      best.hit.vertex = v[2];
    else
      best.hit.vertex = v[0];
  }
  return best;
}

} // namespace

bool surface_interp::surface_intersection(vertex3d a, vertex3d b, surf_intersection_t *hit, double *distance) const {
  if (!surf.points || !surf.triangles || surf.nt <= 0) return false;
  const vertex3d delta = b - a;
  line_hit best;
  const unsigned threads = surf.nt >= parallel_pick_triangles ? load_thread_count() : 1;
  if (threads <= 1) {
    best = scan(surf, a, delta, 0, surf.nt);
  } else {
    std::array<line_hit, 64> parts;
    const long count = std::min<long>(parts.size(), 2L * threads);
    run_parallel(count, threads, [&](long p) {
      parts[(size_t)p] = scan(surf, a, delta, surf.nt * p / count, surf.nt * (p + 1) / count);
    });
    for (long p = 0; p < count; ++p)
      if (parts[(size_t)p].distance < best.distance) best = parts[(size_t)p];
  }
  if (!(best.distance < 1e10)) return false;
  *hit = best.hit;
  *distance = best.distance;
  return true;
}
