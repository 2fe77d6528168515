// Where the 3D view draws a thickness measurement: the disc of sampling lines,
// the central line and the fitted edges.

#include "view3d/logic/thickness_display.h"

#include <gtest/gtest.h>

namespace {

// Frames 0 and 1 stacked 1 cm apart along z, both unrotated; the measured frame
// is frame 0.
struct stack {
  float pose0[6] = {0, 0, 0, 0, 0, 0};
  float pose1[6] = {0, 0, 1, 0, 0, 0};
  thickness_frames frames(bool with_poses = true) const {
    thickness_frames f;
    f.pose = pose0;
    if (with_poses) {
      f.pose0 = pose0;
      f.pose1 = pose1;
    }
    f.frames = 2;
    f.xscale = f.yscale = 0.1;
    return f;
  }
};

// A fit at pixel (10, 20) of frame 0, along +x, over a 2 cm line, a third of it outside.
thickness fit(long width, bool converged = true) {
  thickness t;
  t.sampled = true;
  t.fitted = converged;
  t.point = vertex3d(10, 20, 0);
  t.normal = vertex3d(1, 0, 0);
  t.line_length = 2;
  t.point_fraction = 1.0 / 3;
  t.line_width = width;
  t.outer_edge = 0.5;
  t.inner_edge = 0.8;
  return t;
}

void expect_vertex_near(const vertex3d &a, const vertex3d &b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

} // namespace

TEST(thickness_display, the_disc_holds_the_lines_within_the_half_width) {
  const stack s;
  struct {
    long width;
    size_t lines;
  } cases[] = {{0, 0}, {1, 5}, {2, 13}, {-3, 0}, {50, 7845}, {1000000, 7845}}; // clamped to the slider's 0 to 50
  for (const auto &c : cases) {
    thickness_display m;
    ASSERT_TRUE(thickness_geometry(fit(c.width), s.frames(), &m));
    EXPECT_EQ(m.stippled.size(), c.lines) << c.width;
  }
}

TEST(thickness_display, the_central_line_runs_through_the_point_split_by_the_outer_fraction) {
  const stack s;
  thickness_display m;
  ASSERT_TRUE(thickness_geometry(fit(2), s.frames(), &m));
  // The point at (1, 2, 0) cm; a third of the 2 cm line lies on the outer side.
  expect_vertex_near(m.central[0], vertex3d(1 + 2.0 / 3, 2, 0));
  expect_vertex_near(m.central[1], vertex3d(1 - 4.0 / 3, 2, 0));
  // The disc lies across the direction, one pixel apart, each line parallel to it.
  for (const world_line &l : m.stippled) {
    EXPECT_NEAR(l[0].x - l[1].x, 2, 1e-9);
    EXPECT_NEAR(l[0].y, l[1].y, 1e-9);
    EXPECT_LE(std::hypot(l[0].y - 2, l[0].z), 0.2 + 1e-9);
  }
}

TEST(thickness_display, edges_only_for_a_converged_fit_in_layer_order) {
  const stack s;
  thickness_display m;
  ASSERT_TRUE(thickness_geometry(fit(1, false), s.frames(), &m));
  EXPECT_TRUE(m.edges.empty());
  EXPECT_EQ(m.stippled.size(), 5u);

  thickness t = fit(1);
  ASSERT_TRUE(thickness_geometry(t, s.frames(), &m));
  ASSERT_EQ(m.edges.size(), 2u);
  const vertex3d E = m.central[0];
  expect_vertex_near(m.edges[0].at, E - vertex3d(0.5, 0, 0));
  expect_vertex_near(m.edges[1].at, E - vertex3d(0.8, 0, 0));
  EXPECT_EQ(m.edges[1].colour, (rgba{1, 0, 0, 1}));

  // An endocortical layer beyond the inner edge: both in pink; layers outside and inside.
  t.endo_edge = 1.0;
  t.outer_layer = t.inner_layer = true;
  t.outer_layer_start = 0.1, t.outer_layer_end = 0.3, t.inner_layer_start = 1.1, t.inner_layer_end = 1.2;
  ASSERT_TRUE(thickness_geometry(t, s.frames(), &m));
  const double along[] = {0.1, 0.3, 0.5, 0.8, 1.0, 1.1, 1.2};
  const bool pink[] = {false, false, false, true, true, false, false};
  ASSERT_EQ(m.edges.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    expect_vertex_near(m.edges[i].at, E - vertex3d(along[i], 0, 0));
    EXPECT_EQ(m.edges[i].colour, pink[i] ? (rgba{1, 0.5f, 0.5f, 1}) : (rgba{1, 0, 0, 1})) << i;
  }
}

TEST(thickness_display, a_direction_along_the_world_z_axis_folds_the_disc_onto_the_central_line) {
  const stack s;
  thickness t = fit(2);
  t.normal = vertex3d(0, 0, 1);
  thickness_display m;
  ASSERT_TRUE(thickness_geometry(t, s.frames(), &m));
  ASSERT_EQ(m.stippled.size(), 13u);
  for (const world_line &l : m.stippled) {
    expect_vertex_near(l[0], m.central[0]);
    expect_vertex_near(l[1], m.central[1]);
  }
}

TEST(thickness_display, a_stack_running_down_flips_the_point_and_direction) {
  stack s;
  thickness t = fit(0);
  t.point = vertex3d(10, 20, 5); // 0.5 cm out of the frame
  t.normal = vertex3d(0, 0, 1);
  thickness_display up, down, unposed;
  ASSERT_TRUE(thickness_geometry(t, s.frames(), &up));
  EXPECT_NEAR(up.central[0].z, 0.5 + 2.0 / 3, 1e-9);
  s.pose1[2] = -1; // frame 1 below frame 0
  ASSERT_TRUE(thickness_geometry(t, s.frames(), &down));
  EXPECT_NEAR(down.central[0].z, -0.5 - 2.0 / 3, 1e-9);
  // Frames 0 and 1 without poses count as not flipped.
  ASSERT_TRUE(thickness_geometry(t, s.frames(false), &unposed));
  EXPECT_NEAR(unposed.central[0].z, 0.5 + 2.0 / 3, 1e-9);
}

TEST(thickness_display, nothing_without_a_fit_a_pose_or_a_second_frame) {
  const stack s;
  thickness_display m;
  thickness t = fit(2);
  t.sampled = false;
  EXPECT_FALSE(thickness_geometry(t, s.frames(), &m));
  thickness_frames f = s.frames();
  f.pose = nullptr;
  EXPECT_FALSE(thickness_geometry(fit(2), f, &m));
  f = s.frames();
  f.frames = 1;
  EXPECT_FALSE(thickness_geometry(fit(2), f, &m));
  EXPECT_TRUE(m.stippled.empty());
}
