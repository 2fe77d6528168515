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
#include <cmath>
#include <limits>

namespace {

// Meshes from this many triangles up are scanned on several threads.
constexpr int64_t parallel_pick_triangles = int64_t(1) << 18;

struct line_hit {
  double distance = 1e10; // mm from a; 1e10: none
  surf_intersection_t hit;
};

// The weights of a crossing: the hit is alpha p0 + beta p1 + gamma p2.
struct weights {
  double alpha = 0, beta = 0, gamma = 0;
};

// How far a triangle may lie from the line: bound2 > 0 caps the squared
// distance of its first vertex from the line and from the hit; 0 lets each
// triangle's own edges set the cap. |lambda| beyond range is no crossing.
struct reach_rule {
  double bound2 = 0;
  double range = std::numeric_limits<double>::infinity();
};

// Where the line a + lambda * delta (u its direction) crosses triangle t:
// lambda and the hit with the interpolated normal and the nearest vertex.
// False when it passes the triangle by.
inline bool cross_triangle(const surf_t &surf, int64_t t, vertex3d a, vertex3d delta, vertex3d u,
                           const reach_rule &rule, double *lambda_out, surf_intersection_t *hit,
                           weights *w_out = nullptr) {
  const point_t *pts = surf.points.get();
  const int64_t *v = surf.triangles[t].v;
  const vertex3d &p0 = pts[v[0]].pos;
  const vertex3d e1 = pts[v[1]].pos - p0, e2 = pts[v[2]].pos - p0;
  const double k = e1.length2(), o = e2.length2();
  const vertex3d w = a - p0;
  // A hit lies no farther from the first vertex than the longer edge (or the
  // bound), and the line passes no nearer to it than the hit.
  const auto too_far = [&](double d2) { return rule.bound2 > 0 ? d2 > rule.bound2 : d2 > k && d2 > o; };
  const vertex3d off = w - u * w.dot(u);
  if (too_far(0.99 * off.length2())) return false;
  const vertex3d n = e1.cross(e2);
  const double dn = delta.dot(n);
  if (n == vertex3d() || dn == 0.0) return false;
  const double lambda = -n.dot(w) / dn;
  if (std::fabs(lambda) > rule.range) return false;
  const vertex3d h = a + delta * lambda;
  const vertex3d r = h - p0;
  if (too_far(0.99 * r.length2())) return false;
  const double m = e1.dot(e2), y = e2.dot(r), i = e1.dot(r), z = m * m - o * k;
  const double beta = (y * m - o * i) / z, gamma = (i * m - k * y) / z;
  if (!(beta >= -1e-12 && beta <= 1 + 1e-12 && gamma >= -1e-12 && beta + gamma <= 1 + 1e-12)) return false;
  *lambda_out = lambda;
  const double alpha = 1.0 - beta - gamma;
  if (w_out) *w_out = {alpha, beta, gamma};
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
    if (!cross_triangle(surf, t, a, delta, u, reach_rule(), &lambda, &hit)) continue;
    const double d = std::fabs(10.0 * lambda * span);
    if (!(d < best.distance)) continue;
    best.distance = d;
    best.hit = hit;
  }
  return best;
}

struct signed_hit {
  double distance; // mm from a, positive towards b
  int64_t triangle;
  surf_intersection_t hit;
  weights w;
};

// Every crossing among triangles first .. last - 1, in triangle order.
void scan_all(const surf_t &surf, vertex3d a, vertex3d delta, const reach_rule &rule, int64_t first, int64_t last,
              std::vector<signed_hit> *out) {
  const double span = delta.length();
  const vertex3d u = span > 0 ? delta / span : delta;
  surf_intersection_t hit;
  weights w;
  double lambda = 0;
  for (int64_t t = first; t < last; ++t)
    if (cross_triangle(surf, t, a, delta, u, rule, &lambda, &hit, &w))
      out->push_back({10.0 * lambda * span, t, hit, w});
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

namespace {

// What a crossing reads out: the shown measure by its kind, or without one
// the triangle and the weights of its corners.
wxString crossing_text(const surface_interp &s, const signed_hit &h, const wxString &name) {
  wxString text = wxString::Format("%s (%.2lf mm down): ", name, h.distance);
  const int64_t *v = s.surf.triangles[h.triangle].v;
  if (!s.vertex_shown_value) {
    return text + wxString::Format("tri %li, ind %li (%.2lf), %li (%.2lf), %li (%.2lf)", (long)h.triangle, (long)v[0],
                                   h.w.alpha, (long)v[1], h.w.beta, (long)v[2], h.w.gamma);
  }
  const double *f = s.vertex_shown_value.get();
  const double value = h.w.alpha * f[v[0]] + h.w.beta * f[v[1]] + h.w.gamma * f[v[2]];
  const wxString units = res->RES_DICOM_UNITS->value;
  switch (res->RES_THICKNESS_DISP_MAP->value) {
  case 0:
    return text + wxString::Format("cortical thickness %.2lf mm", value);
  case 1:
    return text + wxString::Format("cortical mass surface density %.2lf %smm", value, units);
  case 2:
    return text + wxString::Format("cortical density %.2lf %s", value, units);
  case 3:
    return text + wxString::Format("FWHM blur %.2lf mm", value);
  case 4:
    return text + wxString::Format("endocortical thickness %.2lf mm", value);
  case 5:
    return text + wxString::Format("inner density %.2lf %s", value, units);
  case 6:
    return text + wxString::Format("outer gap %.2lf mm", value);
  case 7:
    return text + wxString::Format("outer density %.2lf %s", value, units);
  case 8:
    return text + wxString::Format("inner gap %.2lf mm", value);
  case 9:
    return text + wxString::Format("offset from surface %.2lf mm", value);
  default:
    return text;
  }
}

} // namespace

void surface_interp::report_intersecting_measurement(vertex3d a, vertex3d b, std::vector<double> &distances,
                                                     std::vector<vertex3d> &positions, std::vector<vertex3d> &normals,
                                                     std::vector<vertex3d> &directions, std::vector<int> &objects,
                                                     std::vector<wxString> &texts, double edge_bound) const {
  if (!surf.points || !surf.triangles || surf.np <= 0 || surf.nt <= 0) return;
  const vertex3d delta = b - a;
  const double span = delta.length();
  reach_rule rule;
  rule.range = 100000;
  if (edge_bound > 0) {
    rule.bound2 = edge_bound * edge_bound;
    const double line = res->RES_THICKNESS_LINE->value;
    if (line < 10) rule.range = line / span;
  }
  std::vector<signed_hit> hits;
  const unsigned threads = surf.nt >= parallel_pick_triangles ? load_thread_count() : 1;
  if (threads <= 1) {
    scan_all(surf, a, delta, rule, 0, surf.nt, &hits);
  } else {
    const long count = 2L * threads;
    std::vector<std::vector<signed_hit>> parts((size_t)count);
    run_parallel(count, threads, [&](long p) {
      scan_all(surf, a, delta, rule, surf.nt * p / count, surf.nt * (p + 1) / count, &parts[(size_t)p]);
    });
    for (const auto &part : parts)
      hits.insert(hits.end(), part.begin(), part.end());
  }
  const contour_object *records = res->RES_OBJECT->value;
  const wxString name = records && object_no >= 0 && object_no < res_object_count ? records[object_no].name : "";
  const auto unit = [](vertex3d v) { return v == vertex3d() ? v : v.norm(); };
  for (const signed_hit &h : hits) {
    const int64_t *v = surf.triangles[h.triangle].v;
    distances.push_back(h.distance);
    positions.push_back(h.hit.pos);
    objects.push_back(object_no);
    normals.push_back(h.hit.normal);
    if (mapping_direction)
      directions.push_back(unit(mapping_direction[v[0]] * h.w.alpha + mapping_direction[v[1]] * h.w.beta +
                                mapping_direction[v[2]] * h.w.gamma));
    else
      directions.push_back(h.hit.normal);
    texts.push_back(crossing_text(*this, h, name));
  }
  if (distances.size() < 2) return;
  // All entries, with those of earlier calls (the 3D view gathers several
  // surfaces' crossings in one list), by distance; a crossing counted twice
  // (on the edge between two triangles) once.
  for (size_t i = 0; i + 1 < distances.size(); ++i) {
    size_t least = i;
    for (size_t j = i + 1; j < distances.size(); ++j)
      if (distances[j] < distances[least]) least = j;
    if (least == i) continue;
    std::swap(distances[i], distances[least]);
    std::swap(positions[i], positions[least]);
    std::swap(normals[i], normals[least]);
    std::swap(directions[i], directions[least]);
    std::swap(objects[i], objects[least]);
    std::swap(texts[i], texts[least]);
  }
  size_t kept = 1;
  for (size_t i = 1; i < distances.size(); ++i) {
    if (std::fabs(distances[i] - distances[kept - 1]) < 1e-10) continue;
    distances[kept] = distances[i];
    positions[kept] = positions[i];
    normals[kept] = normals[i];
    directions[kept] = directions[i];
    objects[kept] = objects[i];
    texts[kept] = texts[i];
    ++kept;
  }
  distances.resize(kept);
  positions.resize(kept);
  normals.resize(kept);
  directions.resize(kept);
  objects.resize(kept);
  texts.resize(kept);
}
