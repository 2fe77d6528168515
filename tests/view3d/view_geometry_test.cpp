// The 3D view's placement arithmetic: centre and extent, orientation, projection,
// pixels to world and back, mark sizes, zoom fit, scrolling and reslice planes.

#include "core/reslice_info.h"
#include "view3d/logic/view_geometry.h"
#include "views/logic/canvas_sizing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void expect_near(const vertex3d &a, const vertex3d &b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Near and far planes back from a projection matrix.
void planes_of(const matrix16d &p, bool perspective, double *n, double *f) {
  const double a = p.m[10], b = p.m[14];
  if (perspective) { // a = -(f+n)/(f-n), b = -2fn/(f-n)
    *n = b / (a - 1);
    *f = b / (a + 1);
  } else { // a = -2/(f-n), b = -(f+n)/(f-n)
    *n = (b + 1) / a;
    *f = (b - 1) / a;
  }
}

} // namespace

TEST(view_geometry, centre_and_extent_of_counted_points) {
  EXPECT_EQ(centre_from_counters(cg_counters(), 1.5).cg, vertex3d(0, 0, 0));
  EXPECT_EQ(centre_from_counters(cg_counters(), 1.5).extent, 10);
  // A 100 x 50 frame of 0.1 cm pixels with the identity pose.
  cg_counters frame;
  frame.add_frame(matrix16d(), 10, 5);
  const scene_centre s = centre_from_counters(frame, 1.5);
  expect_near(s.cg, vertex3d(5, 2.5, 0));
  EXPECT_NEAR(s.extent, 16.77, 0.005);
  EXPECT_DOUBLE_EQ(s.extent, 3 * std::sqrt(25 + 6.25));
  // One point: no size, so the extent of an empty scene.
  cg_counters point;
  point.add(vertex3d(1, 2, 3));
  EXPECT_EQ(centre_from_counters(point, 1.5).cg, vertex3d(1, 2, 3));
  EXPECT_EQ(centre_from_counters(point, 1.5).extent, 10);
  // The larger side of the box from the centre counts: 0, 0, 0, 10 has its mean
  // at 2.5, 7.5 from the far end.
  cg_counters lopsided;
  for (double x : {0.0, 0.0, 0.0, 10.0})
    lopsided.add(vertex3d(x, 0, 0));
  EXPECT_DOUBLE_EQ(centre_from_counters(lopsided, 1).extent, 15);
}

TEST(view_geometry, orthogonalised_axes) {
  const struct {
    vertex3d z, x, want_z, want_x;
    bool usable;
  } cases[] = {
      {{0, 0, 2}, {3, 0, 0}, {0, 0, 1}, {1, 0, 0}, true},
      {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, true},
      {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, false}, // no view x
      {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false}, // z along x
  };
  for (const auto &c : cases) {
    const view_axes a = orthogonalised(c.z, c.x);
    expect_near(a.z, c.want_z);
    expect_near(a.x, c.want_x);
    EXPECT_EQ(usable_axes(a), c.usable);
  }
}

TEST(view_geometry, zoom_angle_and_scroll_arithmetic) {
  EXPECT_EQ(usable_view_angle(30), 30);
  EXPECT_EQ(usable_view_angle(-5), 0);
  EXPECT_EQ(usable_view_angle(400), 90);
  EXPECT_EQ(scene_pixels(10, 1, 0.01), 1000);
  EXPECT_EQ(scene_pixels(10, 1e300, 0.01), zoomed_extent_limit);
  EXPECT_EQ(scene_pixels(std::nan(""), 1, 0.01), 0);
  // 1.5 scenes across the smaller side.
  EXPECT_DOUBLE_EQ(fitted_zoom(600, 400, 0.01, 10), 1.5 * 400 * 0.01 / 10);
  EXPECT_EQ(fitted_zoom(0, 400, 0.01, 10), 0);
  EXPECT_EQ(focus_offset(1000, 400, 0.5, false), 300);
  EXPECT_EQ(focus_offset(1000, 401, 0.5, true), 300); // 299.5 rounds up
  EXPECT_EQ(focus_offset(300, 400, 0.5, true), 0);
  EXPECT_DOUBLE_EQ(focus_of_position(300, 1000, 400, 0.2), 0.5);
  EXPECT_DOUBLE_EQ(focus_of_position(300, 400, 400, 0.2), 0.2); // no room to scroll
}

TEST(view_geometry, window_on_the_scene) {
  // A window larger than the scene centres it and ignores the offsets.
  view_window w = window_on_scene(400, 200, 20, 10, 37, 12);
  EXPECT_DOUBLE_EQ(w.left, -10);
  EXPECT_DOUBLE_EQ(w.right, 10);
  EXPECT_DOUBLE_EQ(w.bottom, -5);
  EXPECT_DOUBLE_EQ(w.top, 5);
  // A smaller one uses them.
  w = window_on_scene(100, 60, 20, 10, 40, 20);
  EXPECT_DOUBLE_EQ(w.left, 2 - 5);
  EXPECT_DOUBLE_EQ(w.right, 2 - 5 + 5);
  EXPECT_DOUBLE_EQ(w.top, 5 - 1);
  EXPECT_DOUBLE_EQ(w.bottom, 5 - 1 - 3);
}

TEST(view_geometry, the_window_on_the_scene_never_vanishes) {
  // Ordinary zooms give zoom / xscale pixels per centimetre.
  EXPECT_DOUBLE_EQ(pixels_per_cm(2, 0.01, 10), 200);
  // Beyond the scene size that scene_pixels saturates at, or below its reciprocal,
  // the scale holds there: a pixel size of 0 or a zoom of 1e300 included.
  const double most = zoomed_extent_limit / 10.0, least = 1 / (zoomed_extent_limit * 10.0);
  EXPECT_DOUBLE_EQ(pixels_per_cm(1e300, 0.01, 10), most);
  EXPECT_DOUBLE_EQ(pixels_per_cm(1, 0, 10), most);
  EXPECT_DOUBLE_EQ(pixels_per_cm(1e-310, 0.01, 10), least);
  EXPECT_DOUBLE_EQ(pixels_per_cm(1, -0.01, 10), least);
  EXPECT_DOUBLE_EQ(pixels_per_cm(1, std::nan(""), 10), least);
  for (double s : {most, least}) {
    const view_window w = window_on_scene(400, 300, s, 10, 1000, 1000);
    EXPECT_GT(w.right - w.left, 0) << s;
    EXPECT_GT(w.top - w.bottom, 0) << s;
    EXPECT_TRUE(std::isfinite(w.left) && std::isfinite(w.right) && std::isfinite(w.top) && std::isfinite(w.bottom));
  }
  // A window of no size shows one pixel's worth.
  const view_window none = window_on_scene(0, 0, 20, 10, 0, 0);
  EXPECT_NEAR(none.right - none.left, 1.0 / 20, 1e-12);
  EXPECT_NEAR(none.top - none.bottom, 1.0 / 20, 1e-12);
}

TEST(view_geometry, near_and_far_planes) {
  const view_window w{-5, 5, -4, 4};
  double n = 0, f = 0;
  const view_projection ortho = make_projection(w, 12, 0);
  planes_of(ortho.projection, false, &n, &f);
  EXPECT_NEAR(n, 0, 1e-12);
  EXPECT_NEAR(f, 12, 1e-12);
  EXPECT_EQ(ortho.eye_distance, 6);
  // 40 degrees: d = 6 / tan 20 degrees, near d - 6.
  const view_projection narrow = make_projection(w, 12, 40);
  const double d = 6 / std::tan(geometry::pi / 9);
  EXPECT_NEAR(narrow.eye_distance, d, 1e-12);
  planes_of(narrow.projection, true, &n, &f);
  EXPECT_NEAR(n, d - 6, 1e-9);
  EXPECT_NEAR(f, d + 6, 1e-9);
  // 90 degrees: d = 6, and the near plane keeps d / 16 from the eye.
  const view_projection wide = make_projection(w, 12, 90);
  planes_of(wide.projection, true, &n, &f);
  EXPECT_NEAR(wide.eye_distance, 6, 1e-12);
  EXPECT_NEAR(n, 6.0 / 16, 1e-9);
  EXPECT_NEAR(f, 12, 1e-9);
}

TEST(view_geometry, modelview_puts_the_eye_on_view_z) {
  const view_axes a = orthogonalised(vertex3d(0, 1, 0), vertex3d(1, 0, 0));
  const matrix16d mv = make_modelview(vertex3d(1, 2, 3), a, 7);
  expect_near(mv * vertex3d(1, 2, 3), vertex3d(0, 0, -7));       // the centre, straight ahead
  expect_near(mv * vertex3d(2, 2, 3), vertex3d(1, 0, -7));       // view x to the right
  expect_near(mv * vertex3d(1, 3, 3), vertex3d(0, 0, -6));       // view z towards the eye
  expect_near(mv * vertex3d(1, 2, 2), vertex3d(0, 1, -7), 1e-9); // up is z x x = -world z
}

TEST(view_geometry, pixels_and_world_round_trip) {
  const gl_viewport v{0, 0, 640, 480};
  for (long angle : {0L, 40L}) {
    const view_projection p = make_projection(window_on_scene(640, 480, 20, 16.77, 0, 0), 16.77, angle);
    const matrix16d mv =
        make_modelview(vertex3d(5, 2.5, 0), orthogonalised({0.3, 0.2, 1}, {1, 0, -0.1}), p.eye_distance);
    const matrix16d to_ndc = p.projection * mv;
    for (const vertex3d &q : {vertex3d(5, 2.5, 0), vertex3d(0, 0, 0), vertex3d(9, 4, -2)}) {
      const vertex3d pixel = world_to_window(to_ndc, v, q);
      expect_near(window_to_world(mv, p.projection, v, pixel.x, pixel.y, pixel.z), q);
    }
    // The centre of a scene smaller than the window shows in its middle.
    const vertex3d c = world_to_window(to_ndc, v, vertex3d(5, 2.5, 0));
    EXPECT_NEAR(c.x, 320, 1e-9) << angle;
    EXPECT_NEAR(c.y, 239, 1e-9) << angle;
  }
  EXPECT_FALSE(depth_hits_scene(0));
  EXPECT_FALSE(depth_hits_scene(0.995f));
  EXPECT_TRUE(depth_hits_scene(0.5f));
}

TEST(view_geometry, marks_keep_their_size_on_the_screen) {
  const matrix16d mv = make_modelview(vertex3d(0, 0, 0), view_axes(), 20);
  // Font 16 at zoom 2 with 0.01 cm pixels: 16 x 0.01 / 10 / 2.
  EXPECT_DOUBLE_EQ(sphere_factor(16, 0.01, 2, 0, mv, 20, vertex3d(0, 0, 5)), 0.008);
  // In perspective, in proportion to the depth.
  EXPECT_DOUBLE_EQ(sphere_factor(16, 0.01, 2, 40, mv, 20, vertex3d(0, 0, 0)), 0.008);
  EXPECT_DOUBLE_EQ(sphere_factor(16, 0.01, 2, 40, mv, 20, vertex3d(0, 0, -10)), 0.012);
}

TEST(view_geometry, reslice_plane_vectors) {
  reslice_info p;
  p.normal = vertex3d(0, 0, 2);
  p.up = vertex3d(0, 3, 0);
  p.width = 200;
  p.height = 100;
  p.slice_half_thickness = 0.2;
  const plane_vectors v = locate_plane(p, 0.05);
  expect_near(v.half_height, vertex3d(0, 2.5, 0));
  expect_near(v.half_width, vertex3d(5, 0, 0)); // up x normal
  expect_near(v.half_depth, vertex3d(0, 0, 0.2));
  // A plane without directions has no extent rather than one of NaNs.
  p.up = p.normal = vertex3d();
  const plane_vectors none = locate_plane(p, 0.05);
  EXPECT_EQ(none.half_width, vertex3d());
  EXPECT_EQ(none.half_height, vertex3d());
  EXPECT_EQ(none.half_depth, vertex3d());
}
