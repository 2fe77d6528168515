// Picking a surface along a line: the 3D view's mouse and the curve paths find
// where a line first meets the mesh by one linear scan over the triangles,
// rejecting most of them by the distance of their first vertex from the line
// before any plane is met. Large meshes are scanned in parts on every core;
// the parts' hits are compared in mesh order, so the answer is the one scan's.

#include "surface/surface_interp.h"

#include "core/objects.h"
#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"

#include <algorithm>
#include <array>

namespace {

// Meshes from this many triangles up are scanned on several threads.
constexpr int64_t parallel_pick_triangles = int64_t(1) << 18;

struct line_hit {
  double distance = 1e10; // mm from a; 1e10: none
  surf_intersection_t hit;
};

// Where the line a + lambda * delta (u its direction, span its length) crosses
// triangle t: lambda and the hit with the interpolated normal and the nearest
// vertex. False when it passes the triangle by.
inline bool cross_triangle(const surf_t &surf, int64_t t, vertex3d a, vertex3d delta, vertex3d u, double *lambda_out,
                           surf_intersection_t *hit) {
  const point_t *pts = surf.points.get();
  const int64_t *v = surf.triangles[t].v;
  const vertex3d &p0 = pts[v[0]].pos;
  const vertex3d e1 = pts[v[1]].pos - p0, e2 = pts[v[2]].pos - p0;
  const double k = e1.length2(), o = e2.length2();
  const vertex3d w = a - p0;
  // A hit lies no farther from the first vertex than the longer edge, and
  // the line passes no nearer to it than the hit.
  const vertex3d off = w - u * w.dot(u);
  const double reach = 0.99 * off.length2();
  if (reach > k && reach > o) return false;
  const vertex3d n = e1.cross(e2);
  const double dn = delta.dot(n);
  if (n == vertex3d() || dn == 0.0) return false;
  const double lambda = -n.dot(w) / dn;
  const vertex3d h = a + delta * lambda;
  const vertex3d r = h - p0;
  const double far = 0.99 * r.length2();
  if (far > k && far > o) return false;
  const double m = e1.dot(e2), y = e2.dot(r), i = e1.dot(r), z = m * m - o * k;
  const double beta = (y * m - o * i) / z, gamma = (i * m - k * y) / z;
  if (!(beta >= -1e-12 && beta <= 1 + 1e-12 && gamma >= -1e-12 && beta + gamma <= 1 + 1e-12)) return false;
  *lambda_out = lambda;
  const double alpha = 1.0 - beta - gamma;
  hit->pos = h;
  hit->normal = (pts[v[0]].normal * alpha + pts[v[1]].normal * beta + pts[v[2]].normal * gamma).norm();
  if (beta > gamma && beta > alpha)
    hit->vertex = v[1];
  else if (gamma >= beta && gamma > alpha)
    hit->vertex = v[2];
  else
    hit->vertex = v[0];
  return true;
}

// The nearest hit among triangles first .. last - 1; on equal distances the
// earliest.
line_hit scan(const surf_t &surf, vertex3d a, vertex3d delta, int64_t first, int64_t last) {
  const double span = delta.length();
  const vertex3d u = delta.norm();
  line_hit best;
  surf_intersection_t hit;
  double lambda = 0;
  for (int64_t t = first; t < last; ++t) {
    if (!cross_triangle(surf, t, a, delta, u, &lambda, &hit)) continue;
    const double d = std::fabs(10.0 * lambda * span);
    if (!(d < best.distance)) continue;
    best.distance = d;
    best.hit = hit;
  }
  return best;
}

struct signed_hit {
  double distance; // mm from a, positive towards b
  surf_intersection_t hit;
};

// Every crossing among triangles first .. last - 1, in triangle order.
void scan_all(const surf_t &surf, vertex3d a, vertex3d delta, int64_t first, int64_t last,
              std::vector<signed_hit> *out) {
  const double span = delta.length();
  const vertex3d u = delta.norm();
  surf_intersection_t hit;
  double lambda = 0;
  for (int64_t t = first; t < last; ++t)
    if (cross_triangle(surf, t, a, delta, u, &lambda, &hit)) out->push_back({10.0 * lambda * span, hit});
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

// The measurements at a crossing belong to the thickness mapping; until it
// lands each crossing's text names its object and depth only.
void surface_interp::report_intersecting_measurement(vertex3d a, vertex3d b, std::vector<double> &distances,
                                                     std::vector<vertex3d> &positions, std::vector<vertex3d> &normals,
                                                     std::vector<vertex3d> &directions, std::vector<int> &objects,
                                                     std::vector<wxString> &texts, double) const {
  if (surf.points && surf.triangles && surf.nt > 0) {
    const vertex3d delta = b - a;
    std::vector<signed_hit> hits;
    const unsigned threads = surf.nt >= parallel_pick_triangles ? load_thread_count() : 1;
    if (threads <= 1) {
      scan_all(surf, a, delta, 0, surf.nt, &hits);
    } else {
      const long count = 2L * threads;
      std::vector<std::vector<signed_hit>> parts((size_t)count);
      run_parallel(count, threads, [&](long p) {
        scan_all(surf, a, delta, surf.nt * p / count, surf.nt * (p + 1) / count, &parts[(size_t)p]);
      });
      for (const auto &part : parts)
        hits.insert(hits.end(), part.begin(), part.end());
    }
    const contour_object *records = res->RES_OBJECT->value;
    const wxString name = records && object_no >= 0 && object_no < res_object_count ? records[object_no].name : "";
    for (const signed_hit &h : hits) {
      distances.push_back(h.distance);
      positions.push_back(h.hit.pos);
      normals.push_back(h.hit.normal);
      directions.push_back(h.hit.normal);
      objects.push_back(object_no);
      texts.push_back(name + wxString::Format("(%.2lf mm down): ", h.distance));
    }
  }
  // All entries, with those of earlier calls, by distance; a crossing counted
  // twice (on the edge between two triangles) once.
  std::vector<size_t> order(distances.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return distances[i] < distances[j]; });
  std::vector<double> d;
  std::vector<vertex3d> p, n, dir;
  std::vector<int> o;
  std::vector<wxString> t;
  for (size_t i : order) {
    if (!d.empty() && std::fabs(distances[i] - d.back()) <= 1e-10) continue;
    d.push_back(distances[i]);
    p.push_back(positions[i]);
    n.push_back(normals[i]);
    dir.push_back(directions[i]);
    o.push_back(objects[i]);
    t.push_back(texts[i]);
  }
  distances.swap(d);
  positions.swap(p);
  normals.swap(n);
  directions.swap(dir);
  objects.swap(o);
  texts.swap(t);
}
