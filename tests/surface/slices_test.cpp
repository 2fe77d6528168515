// Aligned bounds, plane counts, crossing lines and the low-resolution warning.

#include "surface_fixture.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// Checks how a surface build lays its planes across contour slices: the aligned bounds, the planes
// per slice, the line where tilted slices cross and the warning for slices closer than the
// resolution. The bound tests assemble a surface by hand and call prepare_aligned_bound directly,
// while the warning test goes through a whole build. The warning is matched by its complete text,
// so the string here must equal the logged one.
const char *low_resolution = "This surface resolution is too low for the current set of contours.\nEither increase the "
                             "resolution, or increase contour frame spacing.";

TEST(bound_rule, truncates_toward_zero) {
  int16_t lo = 0, hi = 0;
  // -12 / 5 truncates to -2 and 50 / 5 is 10; the results lie two steps further out, at -4 * 5 and
  // 12 * 5. Rounding down would start from -3 and, with the same margin, give -25.
  ASSERT_TRUE(bound_rule(-12, 50, 5, &lo, &hi));
  EXPECT_EQ(lo, -20);
  EXPECT_EQ(hi, 60);
  // 40000 is beyond the 32767 an int16_t can hold, so the rule reports failure.
  EXPECT_FALSE(bound_rule(-12, 40000, 1, &lo, &hi));
}

class slice_bounds : public surface_fixture {
protected:
  // The slices keep pointers into this vector, so it belongs to the fixture and outlives the
  // surface a test holds.
  std::vector<contour_set> sets;
  // A surface holding slices on frames at these offsets along z (pixels).
  std::unique_ptr<surface_interp> slices_at(std::vector<double> offsets, double zscale, int step) {
    auto s = std::make_unique<surface_interp>(step, 0, 0, false, 0, nullptr, from_mesh, -1);
    s->xscale = s->yscale = 0.02;
    s->zscale = zscale;
    s->step = step;
    // Sized once before any address is taken; growing it inside the loop could move the sets and
    // leave earlier slices with dangling pointers.
    sets.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
      sets[i].contours = {circle(50, 60, 20, 32)};
      sets[i].region(3 * step, true);
      image_slice_t &sl = s->slices.emplace_back();
      sl.contours = &sets[i];
      // Offsets are in pixels and the matrix in cm, at 0.02 cm per pixel: an offset of 5 becomes
      // 0.1.
      sl.frame_matrix.forward(0, 0, offsets[i] * 0.02);
    }
    return s;
  }
};

TEST_F(slice_bounds, regular_frames_share_the_first_aligned_frame) {
  auto s = slices_at({0, 5, 10}, 0.1, 2);
  s->prepare_aligned_bound();
  for (const image_slice_t &sl : s->slices) {
    EXPECT_EQ(sl.has_crossing, 0);
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(sl.aligned[k], s->slices[0].aligned[k]);
  }
  // The first slice has one plane. The next lies 5 pixels on, 2.5 steps of 2, and takes 3 planes;
  // with the same for the third, nz is 1 + 3 + 3 = 7.
  EXPECT_EQ(s->slices[0].planes, 1);
  EXPECT_EQ(s->slices[1].planes, 3);
  EXPECT_EQ(s->nz, 7);
  EXPECT_EQ(s->slices[0].x_min % 4, 0);
  // The circle's left edge is at 50 - 20 = 30, and its region adds 3 * step = 6 pixels, so the
  // bound must start below 24.
  EXPECT_LT(s->slices[0].x_min, 30 - 6);
}

TEST_F(slice_bounds, close_freehand_frames_warn_once_per_surface) {
  log_capture log;
  // The frames are 0.2 pixels apart with a step of 1. Each later slice still gets one plane, and
  // the two close pairs share a single warning.
  auto s = slices_at({0, 0.2, 0.4}, 0.0, 1);
  s->prepare_aligned_bound();
  EXPECT_EQ(s->slices[1].planes, 1);
  EXPECT_EQ(s->slices[2].planes, 1);
  EXPECT_EQ(s->slices[1].has_crossing, 0); // parallel planes never cut
  int warnings = 0;
  for (const captured_log &e : log.entries())
    warnings += e.text == low_resolution;
  EXPECT_EQ(warnings, 1) << log.dump();
}

TEST_F(slice_bounds, tilted_freehand_frames_record_their_crossing_line) {
  auto s = slices_at({0, 0}, 0.0, 1);
  // The second frame turns 10 degrees about the frame's y axis through x = 50 px.
  s->slices[1].frame_matrix.forward(1.0, 0, 0, 0, 10, 0).translate(vertex3d(-1.0, 0, 0));
  s->prepare_aligned_bound();
  const image_slice_t &p = s->slices[0];
  ASSERT_EQ(p.has_crossing, 1);
  // A line has no preferred direction, so either sign of y is accepted.
  EXPECT_NEAR(std::fabs(p.crossing_dir.y), 1.0, 1e-6); // along the frames' y axis
  double ox = 0, oy = 0;
  // Seven pixels along the line the point is on it and comes back unchanged; three pixels across,
  // the last check finds it too far away.
  EXPECT_EQ(s->near_intersection(p.crossing_point.x, p.crossing_point.y + 7, &ox, &oy, &p), 1);
  EXPECT_NEAR(ox, p.crossing_point.x, 1e-9);
  EXPECT_NEAR(oy, p.crossing_point.y + 7, 1e-9);
  EXPECT_EQ(s->near_intersection(p.crossing_point.x + 3, p.crossing_point.y, &ox, &oy, &p), 0);
}

// warnings is the expected count for the two settings: one in normal use, none when either is on.
struct quiet_case {
  bool expert, script;
  int warnings;
};

class low_resolution_warning : public surface_fixture, public ::testing::WithParamInterface<quiet_case> {};

TEST_P(low_resolution_warning, is_never_given_in_expert_mode_or_a_script) {
  scales(0.02, 0.0);
  res->RES_EXPERT_MODE->write(GetParam().expert);
  res->RES_IN_SCRIPT->write(GetParam().script);
  for (int i = 0; i < 3; ++i)
    object().insert_at_frame(add_frame({0, 0, float(0.2 * 0.02 * i), 0, 0, 0}), circle(60, 60, 20, 64));
  // Capturing starts after the frames and contours are in place, so only the build's own messages
  // are counted.
  log_capture log;
  auto s = build(1);
  int warnings = 0;
  for (const captured_log &e : log.entries())
    warnings += e.text == low_resolution && e.level == wxLOG_Warning;
  EXPECT_EQ(warnings, GetParam().warnings) << log.dump();
  // The surface is built with triangles in all three cases; the warning does not stop it.
  EXPECT_GT(s->get_surf()->nt, 0);
}

INSTANTIATE_TEST_SUITE_P(modes, low_resolution_warning,
                         ::testing::Values(quiet_case{false, false, 1}, quiet_case{true, false, 0},
                                           quiet_case{false, true, 0}));

} // namespace
