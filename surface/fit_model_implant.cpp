// The cochlear implant electrode array: a tube of 12-vertex rings laid along a
// fixed cochlear spiral from the round window (angle 0) towards the apex, and
// its rebuild along a deformed centre line.

#include "surface/fit_model.h"

#include <cmath>

namespace {

constexpr int ring_vertices = 12;
constexpr double last_angle = 5000; // degrees: where the spiral ends
constexpr double deg = M_PI / 180;

// Radius (mm) of the spiral at theta degrees, and its derivative per degree.
double spiral_radius(double t) { return 3.457 * std::exp(-0.03824 * t) + 3.746 * std::exp(-0.00131 * t); }
double spiral_radius_slope(double t) {
  return -3.457 * 0.03824 * std::exp(-0.03824 * t) - 3.746 * 0.00131 * std::exp(-0.00131 * t);
}

vertex3d spiral_point(double t) {
  const double r = spiral_radius(t);
  return {r * std::cos(t * deg), r * std::sin(t * deg), 0.00367 * (t - 10.3)};
}

// The direction in which the spiral leaves theta.
vertex3d spiral_tangent(double t) {
  const double r = spiral_radius(t), dr = spiral_radius_slope(t), c = std::cos(t * deg), s = std::sin(t * deg);
  return vertex3d(dr * c - r * s * deg, dr * s + r * c * deg, 0.00367).norm();
}

// The ring frame at o with axis z: x horizontal and across z, y = z × x.
matrix16d ring_frame(vertex3d o, vertex3d z) {
  vertex3d x(-z.y, z.x, 0);
  const double h = std::sqrt(z.x * z.x + z.y * z.y);
  if (h != 0) x = x / h;
  const vertex3d y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
  matrix16d f;
  f.identity();
  f.set_x(x);
  f.set_y(y);
  f.set_z(z);
  f.set_t(o);
  return f;
}

vertex3d ring_point(double radius, int v) {
  return {radius * std::sin(30 * v * deg), radius * std::cos(30 * v * deg), 0};
}

} // namespace

void fit_model::cochlear_spiral(double theta, double chord, double *step, matrix16d *frame) {
  if (theta > last_angle) return;
  const vertex3d p = spiral_point(theta);
  // A step of zero or less stays at the angle, its frame along the spiral.
  if (!(chord > 0)) {
    *step = 0;
    *frame = ring_frame(p, spiral_tangent(theta));
    return;
  }
  // Far finer than the tube needs: the rebuild walks the centre line one
  // step at a time, so chord errors add up along the tube.
  const double tolerance = 1e-9 * chord;
  double l = chord, dt = 0, d = 0;
  // The chord grows with the angle step smoothly and nearly in proportion, so
  // this meets the tolerance in a few passes; the cap is only a guard.
  for (int pass = 0; pass < 100; ++pass) {
    dt = 180 * l / (M_PI * spiral_radius(theta));
    d = (spiral_point(theta + dt) - p).length();
    if (!(std::fabs(d - chord) > tolerance) || d == 0) break;
    l *= chord / d;
  }
  *step = dt;
  const vertex3d along = spiral_point(theta + dt) - p;
  *frame = ring_frame(p, d != 0 ? along / d : along);
}

void fit_model::get_local_implant_geometry(int ring, double insertion, double *step, double *radius) const {
  if (ring < 20) {
    *step = insertion / 20;
    *radius = lead_radius;
    return;
  }
  const size_t e = size_t(ring - 20) / 6;
  const int part = (ring - 20) % 6;
  const double length = e < electrode_lengths.size() ? electrode_lengths[e] : 0;
  const double separation = e < electrode_separations.size() ? electrode_separations[e] : 0;
  switch (part) {
  case 0:
    *step = 0.01, *radius = lead_radius;
    break;
  case 1:
  case 2:
    *step = (length - 0.02) / 2, *radius = electrode_radius;
    break;
  case 3:
    *step = 0.01, *radius = electrode_radius;
    break;
  default:
    *step = separation / 2, *radius = lead_radius;
    break;
  }
}

void fit_model::generate_electrode_array(double insertion, bool rebuild, bool landmarks_only) {
  ssm_object_t &m = model_object;
  const int rings = implant_rings();
  if (rebuild) {
    clear_mesh(m);
  } else if (!landmarks_only && m.rigid_points.size() < size_t(rings) * ring_vertices) {
    return; // not this tube
  }
  if (insertion < 0) insertion = 0;
  double theta = 0, dt = 0;
  matrix16d frame;
  size_t k = 0;
  for (int r = 0; r < rings; ++r) {
    double step = 0, radius = 0;
    get_local_implant_geometry(r, insertion, &step, &radius);
    // Past the spiral's end the ring keeps the last step and frame.
    cochlear_spiral(theta, step, &dt, &frame);
    if (!landmarks_only)
      for (int v = 0; v < ring_vertices; ++v) {
        const vertex3d p = frame * ring_point(radius, v);
        if (rebuild) {
          m.rigid_points.push_back(p);
          m.warped_points.push_back(p);
        } else {
          m.rigid_points[size_t(r) * ring_vertices + v] = p;
          m.warped_points[size_t(r) * ring_vertices + v] = p;
        }
      }
    wxString name;
    if (r == 0)
      name = "centre of round window";
    else if (r >= 20 && (r - 20) % 6 == 2)
      name = wxString::Format("electrode %i", int(k));
    else if (r == rings - 1)
      name = "tip of array";
    if (!name.empty()) {
      const long index = long(r) * ring_vertices + 2;
      if (rebuild) {
        ssm_landmark_t l;
        l.name = name;
        l.index = index;
        landmarks.push_back(l);
      } else if (k < landmarks.size()) {
        landmarks[k].index = index;
        // The landmark fit tries insertion lengths through this: the landmark
        // follows its ring, so the length really moves what is fitted.
        if (landmarks_only) landmarks[k].model_position = frame * ring_point(radius, 2);
      }
      ++k;
    }
    if (rebuild && !landmarks_only && r >= 1) {
      const long p = long(r - 1) * ring_vertices, c = long(r) * ring_vertices;
      for (long v = 0; v < ring_vertices; ++v) {
        const long u = v == 0 ? ring_vertices - 1 : v - 1;
        m.triangles.push_back({c + v, c + u, p + v});
        m.triangles.push_back({p + u, p + v, c + u});
      }
    }
    theta += dt;
  }
  if (rebuild) {
    m.n_points = long(m.rigid_points.size());
    m.n_triangles = long(m.triangles.size());
    m.closest_index.assign(size_t(m.n_points), 0);
    m.closest_dist_sq.assign(size_t(m.n_points), 1e10);
    m.closest_range_sq = -1;
    m.points = m.warped_points.data();
  }
}

void fit_model::sanitize_electrode_array() {
  std::vector<vertex3d> &w = model_object.warped_points;
  const int N = implant_rings();
  if (N < 2 || w.size() < size_t(N) * ring_vertices) return;
  std::vector<vertex3d> c(N), u(N), g(N), n(N);
  for (int i = 0; i < N; ++i) {
    vertex3d sum;
    for (int v = 0; v < ring_vertices; ++v)
      sum += w[size_t(i) * ring_vertices + v];
    c[i] = sum / double(ring_vertices);
    u[i] = (w[size_t(i) * ring_vertices + 3] - c[i]).norm();
  }
  for (int i = 0; i < N - 1; ++i)
    g[i] = (c[i] - c[i + 1]).norm();
  g[N - 1] = g[N - 2];
  // The old centre line goes on well beyond the first ring.
  c[0] += g[0] * 100.0;

  // From the tip back, each centre one nominal step along the old line from
  // the one after it; past the first centre the line follows its first segment.
  n[N - 1] = c[N - 1];
  vertex3d q = c[N - 1];
  int k = N - 2;
  double walked = 0;
  for (int i = N - 2; i >= 0; --i) {
    double step = 0, radius = 0;
    get_local_implant_geometry(i, insertion_length, &step, &radius);
    if (step < 0) step = 0;
    while (k >= 0 && (c[k] - q).length() <= step - walked) {
      walked += (c[k] - q).length();
      q = c[k];
      --k;
    }
    n[i] = q + g[std::max(k, 0)] * (step - walked);
    q = n[i];
    walked = 0;
  }

  for (int i = N - 1; i >= 0; --i) {
    double step = 0, radius = 0;
    get_local_implant_geometry(i, insertion_length, &step, &radius);
    const int from = i == 0 ? 1 : i;
    const vertex3d a = (n[from] - n[from - 1]).norm();
    const vertex3d x = (u[i] - a * u[i].dot(a)).norm();
    const vertex3d y = a.cross(x);
    for (int v = 0; v < ring_vertices; ++v)
      w[size_t(i) * ring_vertices + v] = n[i] + (x * std::sin(30 * v * deg) + y * std::cos(30 * v * deg)) * radius;
  }
}
