/*
 * Computes where the 3D view looks from and converts between window pixels and world centimetres.
 * A cg_counters gathers points, centre_from_counters turns them into a centre and extent, and
 * make_projection and make_modelview build the matrices, which must share one eye distance.
 * Scrolling reaches the projection through window_on_scene, whose scale s is in pixels per
 * centimetre.
 */
#include "view3d/logic/view_geometry.h"

#include "core/reslice_info.h"
#include "views/logic/canvas_sizing.h"

#include <algorithm>
#include <cmath>

// ---- centre and extent -------------------------------------------------------------

void cg_counters::add(const vertex3d &p) {
  sum += p;
  max = vertex3d(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  min = vertex3d(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  count += 1;
}

void cg_counters::add_frame(const matrix16d &frame_to_world, double W, double H) {
  for (const vertex3d &corner : {vertex3d(0, H, 0), vertex3d(0, 0, 0), vertex3d(W, 0, 0), vertex3d(W, H, 0)})
    add(frame_to_world * corner);
}

scene_centre centre_from_counters(const cg_counters &c, double scale) {
  scene_centre s;
  if (c.count == 0) return s;
  // The centre is the mean of the points, so it can lie off the box's middle: with x from 0 to 10
  // and a mean of 4, reach picks 6.
  s.cg = c.sum / c.count;
  // The larger side of the bounding box from the centre, the upper one on a tie.
  auto reach = [](double hi, double lo) { return std::fabs(hi) >= std::fabs(lo) ? hi : lo; };
  const vertex3d d(reach(c.max.x - s.cg.x, c.min.x - s.cg.x), reach(c.max.y - s.cg.y, c.min.y - s.cg.y),
                   reach(c.max.z - s.cg.z, c.min.z - s.cg.z));
  s.extent = 2 * scale * d.length();
  // A single point has no size, yet the zoom calculations divide by the extent, so it must not be
  // zero.
  if (s.extent == 0) s.extent = 10;
  return s;
}

// ---- orientation -----------------------------------------------------------------

view_axes orthogonalised(const vertex3d &z, const vertex3d &x) {
  view_axes a;
  a.x = x.norm();
  a.z = (z - a.x * z.dot(a.x)).norm();
  return a;
}

bool usable_axes(const view_axes &a) { return a.x.length2() > 0 && a.z.length2() > 0; }

// ---- zoom, view angle and scrolling ------------------------------------------------

long usable_view_angle(long angle) { return std::clamp(angle, 0L, 90L); }

int scene_pixels(double extent, double zoom, double xscale) {
  const double p = extent * zoom / xscale;
  // The negated test also catches NaN, and the limit below is applied before the cast so that the
  // int cannot overflow.
  if (!(p > 0)) return 0;
  return p >= zoomed_extent_limit ? zoomed_extent_limit : (int)p;
}

double pixels_per_cm(double zoom, double xscale, double extent) {
  const double s = zoom / xscale, most = zoomed_extent_limit / extent, least = 1 / (zoomed_extent_limit * extent);
  if (s > most) return most;
  return s >= least ? s : least;
}

double fitted_zoom(int W, int H, double xscale, double extent) {
  // Makes the scene 1.5 times as large as the tighter side: 800 by 600 pixels, xscale 0.05 and
  // extent 20 give 2.25, a scene of 900 pixels.
  const double z = 1.5 * std::min(W * xscale / extent, H * xscale / extent);
  return std::isfinite(z) && z > 0 ? z : 0;
}

int focus_offset(int p, int client, double focus, bool round) {
  if (p <= client) return 0;
  // A 1000 pixel scene in a 600 pixel window at focus 0.5 starts at 200; focus_of_position turns
  // 200 back into 0.5.
  return (int)((p - client) * focus + (round ? 0.5 : 0.0));
}

double focus_of_position(int q, int range, int client, double old) {
  if (range <= client) return old;
  return std::clamp((double)((float)q / (float)(range - client)), 0.0, 1.0);
}

// ---- projection ------------------------------------------------------------------

view_window window_on_scene(int w_px, int h_px, double s, double extent, int scroll_x, int scroll_y) {
  view_window v;
  const double w = std::max(w_px, 1) / s, h = std::max(h_px, 1) / s, half = extent / 2;
  if (extent > w) {
    // Scroll offsets count from the scene's left and top edges: extent 20, s 50, a width of 600
    // pixels and scroll_x 200 give -6 to 6.
    v.left = scroll_x / s - half;
    v.right = v.left + w;
  } else {
    v.left = -w / 2;
    v.right = w / 2;
  }
  if (extent > h) {
    v.top = half - scroll_y / s;
    v.bottom = v.top - h;
  } else {
    v.bottom = -h / 2;
    v.top = h / 2;
  }
  return v;
}

view_projection make_projection(const view_window &w, double extent, long view_angle) {
  view_projection p;
  const double half = extent / 2;
  if (view_angle == 0) {
    p.eye_distance = half;
    p.near_plane = 0;
    p.far_plane = extent;
    p.projection.ortho(w.left, w.right, w.bottom, w.top, 0, extent);
    return p;
  }
  const double d = half / std::tan(view_angle * geometry::pi / 360);
  double f = 16;
  p.near_plane = d / 16;
  // Near sits at the front of the scene but no closer to the eye than d / 16, which keeps it above
  // zero at 90 degrees, where d equals half. Dividing the window by f, which is d / near, keeps
  // its centimetre size at distance d.
  if (!(d / 16 > d - half)) {
    p.near_plane = d - half;
    f = d / p.near_plane;
  }
  p.eye_distance = d;
  p.far_plane = d + half;
  p.projection.frustum(w.left / f, w.right / f, w.bottom / f, w.top / f, p.near_plane, p.far_plane);
  return p;
}

matrix16d make_modelview(const vertex3d &cg, const view_axes &a, double d) {
  const vertex3d up = a.z.cross(a.x);
  matrix16d r; // rows view x, up, view z
  const vertex3d rows[3] = {a.x, up, a.z};
  for (int i = 0; i < 3; ++i) {
    r.m[i] = rows[i].x;
    r.m[4 + i] = rows[i].y;
    r.m[8 + i] = rows[i].z;
  }
  matrix16d to_eye, from_cg;
  to_eye.forward(0, 0, -d);
  from_cg.forward(-cg.x, -cg.y, -cg.z);
  // Right to left: cg to the origin, the turn, then back by d; in another order the scene would
  // not turn about cg.
  return to_eye * r * from_cg;
}

// ---- pixels and world --------------------------------------------------------------

vertex3d window_to_world(const matrix16d &modelview, const matrix16d &projection, const gl_viewport &v, double x,
                         double y, double depth) {
  // Window y counts down from the top while GL counts up, hence height - 1 - y; world_to_window
  // reverses the same steps.
  const vertex3d ndc(2 * ((x - v.x) / v.width - 0.5), 2 * ((v.height - 1 - y - v.y) / v.height - 0.5),
                     2 * (depth - 0.5));
  return modelview.invertT() * (projection.invertP() * ndc);
}

vertex3d world_to_window(const matrix16d &world_to_ndc, const gl_viewport &v, const vertex3d &p) {
  const vertex3d ndc = world_to_ndc * p;
  return vertex3d(v.x + (ndc.x / 2 + 0.5) * v.width, v.height - ((ndc.y / 2 + 0.5) * v.height + v.y) - 1,
                  ndc.z / 2 + 0.5);
}

bool depth_hits_scene(float depth) { return depth > 0 && depth < 0.99f; }

double sphere_factor(int font_size, double xscale, double zoom, long view_angle, const matrix16d &modelview,
                     double eye_distance, const vertex3d &p) {
  double r = font_size * xscale / 10 / zoom;
  // Grows with the distance from the eye so that a mark keeps its size on screen: at twice
  // eye_distance r doubles.
  if (view_angle > 0) r *= std::fabs((modelview * p).z / eye_distance);
  return r;
}

// ---- reslice planes ----------------------------------------------------------------

plane_vectors locate_plane(const reslice_info &plane, double xscale) {
  plane_vectors v;
  // Unit directions times the lengths; a zero direction gives a zero vector.
  v.half_height = plane.up.norm() * (plane.height * 0.5 * xscale);
  // Takes its direction from half_height, which must therefore be set first; a zero up makes this
  // vector zero too.
  v.half_width = v.half_height.cross(plane.normal).norm() * (plane.width * 0.5 * xscale);
  v.half_depth = plane.normal.norm() * plane.slice_half_thickness;
  return v;
}
