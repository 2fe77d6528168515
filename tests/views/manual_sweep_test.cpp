// Frame poses of a sweep set by hand, and what placing the frames by it writes.

#include "core/dynabuf.h"
#include "core/geometry.h"
#include "resources/frame_pose.h"
#include "resources/manual_sweep.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the poses computed for a hand-set sweep, first through the pure function
// manual_sweep_poses and then through apply_manual_sweep, which reads the sweep from the resources
// and writes poses, spacing, flags and calibration back to shared state. Span, radius and typed
// spacing are in mm and angles in degrees, while poses and zscale come out in cm. A pose holds
// three positions followed by three angles.
manual_sweep sweep(long translation, double span, long rotation, double angle, double radius) {
  manual_sweep s;
  s.translation = translation;
  s.span = span;
  s.rotation = rotation;
  s.angle = angle;
  s.radius = radius;
  return s;
}

// Positions in cm get a tighter tolerance than angles in degrees, since both are stored as floats
// and the angles are the larger numbers.
void expect_pose(const std::array<float, 6> &p, std::array<double, 6> want, const char *what, long i) {
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(p[k], want[k], 1e-5) << what << " frame " << i << " element " << k;
  for (int k = 3; k < 6; ++k)
    EXPECT_NEAR(p[k], want[k], 1e-3) << what << " frame " << i << " element " << k;
}

// Gives the world position of the image's top left corner, which lets a test check where a frame
// lies without depending on how its rotation is split into angles.
vertex3d origin_of(const std::array<float, 6> &p) {
  matrix16d m;
  m.forward(p.data());
  return m * vertex3d(0, 0, 0);
}

TEST(manual_sweep_poses, elevational_translation_makes_a_stack) {
  // Eleven frames have ten gaps, so 50 mm of span gives 5 mm, or 0.5 cm, between neighbours.
  const sweep_poses s = manual_sweep_poses(sweep(1, 50, 0, 0, 0), 11, 512, 0.01, 0);
  ASSERT_EQ(s.poses.size(), 11u);
  for (long i = 0; i < 11; ++i)
    expect_pose(s.poses[i], {0, 0, 0.5 * i, 0, 0, 0}, "elevational", i);
  EXPECT_DOUBLE_EQ(s.zscale, 0.5);
}

TEST(manual_sweep_poses, lateral_rotation_turns_about_an_axis_offset_along_the_height) {
  const sweep_poses s = manual_sweep_poses(sweep(0, 0, 1, 90, 20), 10, 512, 0.01, 0);
  ASSERT_EQ(s.poses.size(), 10u);
  // The 20 mm radius becomes a 2 cm offset along y, and 90 degrees over nine steps carries that
  // offset onto z by the last frame.
  expect_pose(s.poses[0], {0, 2, 0, 0, 0, 0}, "lateral rotation", 0);
  expect_pose(s.poses[9], {0, 0, 2, 0, 0, 90}, "lateral rotation", 9);
  // Every step turns by 10 degrees about x: the origins lie on the 2 cm circle.
  for (long i = 0; i < 10; ++i) {
    const vertex3d o = origin_of(s.poses[i]);
    EXPECT_NEAR(o.y, 2 * std::cos(geometry::to_radians(10.0 * i)), 1e-5) << i;
    EXPECT_NEAR(o.z, 2 * std::sin(geometry::to_radians(10.0 * i)), 1e-5) << i;
  }
  EXPECT_EQ(s.zscale, 0);
}

TEST(manual_sweep_poses, axial_rotation_turns_about_the_image_centre_line) {
  const sweep_poses s = manual_sweep_poses(sweep(0, 0, 2, 180, 0), 7, 512, 0.01, 0);
  // Half the image width is 512 * 0.01 / 2 = 2.56 cm, so the corner starts that far to the left of
  // the axis.
  expect_pose(s.poses[0], {-2.56, 0, 0, 0, 0, 0}, "axial rotation", 0);
  for (long i = 0; i < 7; ++i) {
    const vertex3d o = origin_of(s.poses[i]);
    EXPECT_NEAR(o.y, 0, 1e-6) << i;
    EXPECT_NEAR(std::hypot(o.x, o.z), 2.56, 1e-5) << i;
    // The image's middle column stays on the y axis.
    matrix16d m;
    m.forward(s.poses[i].data());
    const vertex3d middle = m * vertex3d(2.56, 0, 0);
    EXPECT_NEAR(middle.x, 0, 1e-5) << i;
    EXPECT_NEAR(middle.z, 0, 1e-5) << i;
  }
}

TEST(manual_sweep_poses, elevational_rotation_turns_in_plane_about_the_top_edge_middle) {
  const sweep_poses s = manual_sweep_poses(sweep(0, 0, 3, 60, 10), 4, 200, 0.02, 0);
  for (long i = 0; i < 4; ++i) {
    matrix16d m;
    m.forward(s.poses[i].data());
    // The image is 200 * 0.02 = 4 cm wide, so its top middle is at x = 2. It has to stay fixed at
    // z = 1, the 10 mm radius in cm, while the frame turns by 60 / 3 = 20 degrees a step.
    const vertex3d top_middle = m * vertex3d(2, 0, 0);
    EXPECT_NEAR(top_middle.x, 0, 1e-5) << i;
    EXPECT_NEAR(top_middle.y, 0, 1e-5) << i;
    EXPECT_NEAR(top_middle.z, 1, 1e-5) << i;
    EXPECT_NEAR(s.poses[i][3], 20.0 * i, 1e-3) << i;
  }
}

TEST(manual_sweep_poses, translation_with_rotation_is_t_to_the_i_times_r_to_the_i_times_o) {
  // Axial translation with a rotation about x: the two steps do not commute.
  const sweep_poses s = manual_sweep_poses(sweep(3, 30, 1, 45, 5), 4, 100, 0.05, 0);
  matrix16d t, r, o;
  t.forward(0, 1, 0); // 3 cm over 3 steps
  r.forward(0, 0, 0, 0, 0, 15);
  o.forward(0, 0.5, 0);
  // Both start as the identity, so frame 0 is the offset o alone; the powers are multiplied up
  // after each comparison.
  matrix16d ti, ri;
  for (long i = 0; i < 4; ++i) {
    double p[6];
    (ti * ri * o).decompose(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
    expect_pose(s.poses[i], {p[0], p[1], p[2], p[3], p[4], p[5]}, "translated rotation", i);
    ti = ti * t;
    ri = ri * r;
  }
  // Not the alternating product: (T R)^2 O puts frame 2 elsewhere.
  const vertex3d alternating = (t * r * t * r * o) * vertex3d(0, 0, 0);
  // For frame 2 the expected origin has y = 2 + 0.5 cos 30, about 2.43, and z = 0.25. The
  // alternating product gives about 2.40 and 0.51, far enough apart for the check to tell the two
  // orders from each other.
  EXPECT_GT((origin_of(s.poses[2]) - alternating).length(), 0.01);
  EXPECT_EQ(s.zscale, 0);
}

TEST(manual_sweep_poses, a_typed_spacing_wins_over_the_span) {
  // A zero, a positive and a negative span must all give the same stack, as 2.5 mm typed is 0.25
  // cm whatever the span says.
  for (double span : {0.0, 50.0, -300.0}) {
    const sweep_poses s = manual_sweep_poses(sweep(1, span, 0, 0, 0), 5, 64, 0.1, 2.5);
    for (long i = 0; i < 5; ++i)
      EXPECT_NEAR(s.poses[i][2], 0.25 * i, 1e-6) << span << " frame " << i;
    EXPECT_DOUBLE_EQ(s.zscale, 0.25) << span;
  }
}

// With one frame the number of gaps is zero, so dividing the span or angle by it would give
// infinities or NaN. The offset from the rotation axis still applies: the third row keeps x =
// -2.56 and z = 1 but gets no translation or turn.
TEST(manual_sweep_poses, one_frame_has_no_steps) {
  struct row {
    manual_sweep s;
    std::array<double, 6> pose;
  } rows[] = {
      {sweep(1, 50, 0, 0, 0), {0, 0, 0, 0, 0, 0}},
      {sweep(0, 0, 1, 90, 20), {0, 2, 0, 0, 0, 0}},
      {sweep(3, 10, 3, 45, 10), {-2.56, 0, 1, 0, 0, 0}},
  };
  for (const row &r : rows) {
    const sweep_poses s = manual_sweep_poses(r.s, 1, 512, 0.01, 0);
    ASSERT_EQ(s.poses.size(), 1u);
    for (float v : s.poses[0])
      EXPECT_TRUE(std::isfinite(v));
    expect_pose(s.poses[0], r.pose, "one frame", 0);
    EXPECT_EQ(s.zscale, 0);
  }
}

TEST(manual_sweep_poses, axes_beyond_the_four_choices_count_as_none) {
  EXPECT_TRUE(sweep_is_none(sweep(0, 10, 0, 10, 10)));
  EXPECT_TRUE(sweep_is_none(sweep(4, 10, -1, 10, 10)));
  // One valid axis is enough: the translation 4 is ignored, but rotation 2 still makes this a
  // sweep.
  EXPECT_FALSE(sweep_is_none(sweep(4, 10, 2, 10, 10)));
  const sweep_poses s = manual_sweep_poses(sweep(7, 50, 0, 0, 0), 3, 512, 0.01, 0);
  for (long i = 0; i < 3; ++i)
    expect_pose(s.poses[i], {0, 0, 0, 0, 0, 0}, "unknown translation", i);
  EXPECT_EQ(s.zscale, 0);
}

class apply_manual_sweep_test : public catalogue_fixture {
protected:
  // Without poses the positions list stays empty, shorter than the images, so the code under test
  // has to grow it. With poses each value is 9, which makes an untouched pose easy to recognise.
  void frames(long n, bool with_poses) {
    for (long i = 0; i < n; ++i) {
      bufp->images.push_back(cip_t());
      if (with_poses) {
        bufp->positions.push_back(counted_array_ptr<float>(new float[6]{9, 9, 9, 9, 9, 9}));
      }
    }
    res->RES_BUF_FRAMES->write(n);
  }
  // Writes the values without running change procedures and flushes them once at the end, so the
  // tests apply the sweep by their own explicit call.
  static void set_sweep(long tran, double span, long rot, long angle, long radius) {
    res->RES_POS_MANUAL_TRAN->write_no_changeprocs(tran);
    res->RES_POS_MANUAL_SPAN->write_no_changeprocs(span);
    res->RES_POS_MANUAL_ROT->write_no_changeprocs(rot);
    res->RES_POS_MANUAL_ANGLE->write_no_changeprocs(angle);
    res->RES_POS_MANUAL_RADIUS->write_no_changeprocs(radius);
    base_res_t::make_pending_writes_happen();
  }
};

TEST_F(apply_manual_sweep_test, frames_without_poses_get_them_and_the_calibration_is_cleared) {
  frames(11, false);
  res->RES_POS_REC->write(false);
  res->RES_XTRANS->write(0.3);
  res->RES_ROLL->write(12);
  set_sweep(1, 50, 0, 0, 0);
  // Taken after the setup writes, so that the later comparison counts only what applying the sweep
  // adds: a single write for all eleven frames.
  const long im = res->IM->write_count;
  apply_manual_sweep(0);
  ASSERT_EQ(bufp->positions.size(), 11u);
  for (long i = 0; i < 11; ++i) {
    ASSERT_TRUE(bufp->positions[i]) << i;
    // Each frame must own its array; a shared one would make every frame show the pose written
    // last.
    EXPECT_EQ(bufp->positions[i].use_count(), 1) << i;
    EXPECT_NEAR(bufp->positions[i][2], 0.5 * i, 1e-6) << i;
  }
  EXPECT_DOUBLE_EQ(res->RES_ZSCALE->read(nullptr), 0.5);
  EXPECT_TRUE(res->RES_POS_REC->read(nullptr));
  EXPECT_TRUE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_EQ(res->RES_XTRANS->read(nullptr), 0);
  EXPECT_EQ(res->RES_ROLL->read(nullptr), 0);
  EXPECT_EQ(res->IM->write_count, im + 1);
}

TEST_F(apply_manual_sweep_test, poses_are_overwritten_in_place_and_the_calibration_nudge_alternates) {
  frames(10, true);
  const float *first = bufp->positions[0].get();
  set_sweep(0, 0, 1, 90, 20);
  apply_manual_sweep(0);
  // The same address shows that the existing array was reused, so pointers held elsewhere to a
  // frame's pose remain valid.
  EXPECT_EQ(bufp->positions[0].get(), first);
  EXPECT_NEAR(bufp->positions[9][2], 2, 1e-5);
  EXPECT_NEAR(bufp->positions[9][5], 90, 1e-3);
  EXPECT_EQ(res->RES_ZSCALE->read(nullptr), 0);
  // The sign flips on each call, so applying the same sweep again still writes a z offset
  // different from the one before, though far too small to move a frame noticeably.
  EXPECT_DOUBLE_EQ(res->RES_ZTRANS->read(nullptr), 1e-10);
  apply_manual_sweep(0);
  EXPECT_DOUBLE_EQ(res->RES_ZTRANS->read(nullptr), -1e-10);
  apply_manual_sweep(0);
  EXPECT_DOUBLE_EQ(res->RES_ZTRANS->read(nullptr), 1e-10);
}

TEST_F(apply_manual_sweep_test, a_typed_spacing_and_a_single_frame) {
  frames(5, false);
  set_sweep(1, 999, 0, 0, 0);
  apply_manual_sweep(2.5);
  // Frame 4 lies four steps of 0.25 cm from the start, so the 999 mm span has no part in it.
  EXPECT_NEAR(bufp->positions[4][2], 1.0, 1e-6);
  EXPECT_DOUBLE_EQ(res->RES_ZSCALE->read(nullptr), 0.25);

  // Leaves frame 0 with its pose, to match the frame count of 1 written next; the spacing of 0.25
  // left by the first half must then drop to 0.
  bufp->clear(1, 5);
  res->RES_BUF_FRAMES->write(1);
  set_sweep(1, 50, 2, 30, 0);
  apply_manual_sweep(0);
  EXPECT_EQ(res->RES_ZSCALE->read(nullptr), 0);
  for (int k = 0; k < 6; ++k)
    EXPECT_TRUE(std::isfinite(bufp->positions[0][k])) << k;
}

TEST_F(apply_manual_sweep_test, both_axes_none_clears_the_flags_only_when_set_by_hand) {
  frames(4, true);
  // Span and angle are not zero here, so it is the axes alone that make this count as no sweep.
  set_sweep(0, 10, 0, 10, 0);
  res->RES_POS_REC->write(true);
  res->RES_POS_MANUAL->write(false);
  // Comparing these after the call shows that the flags were left alone, which reading their
  // values would not prove.
  const long rec_writes = res->RES_POS_REC->needs_save, manual_writes = res->RES_POS_MANUAL->needs_save;
  apply_manual_sweep(0);
  EXPECT_TRUE(res->RES_POS_REC->read(nullptr)); // positions of the data stay
  EXPECT_EQ(res->RES_POS_REC->needs_save, rec_writes);
  EXPECT_EQ(res->RES_POS_MANUAL->needs_save, manual_writes);
  EXPECT_EQ(bufp->positions[0][0], 9);

  // With the poses now marked as set by hand, choosing no axes withdraws both flags but does not
  // erase the pose arrays.
  res->RES_POS_MANUAL->write(true);
  apply_manual_sweep(0);
  EXPECT_FALSE(res->RES_POS_REC->read(nullptr));
  EXPECT_FALSE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_EQ(bufp->positions[0][0], 9); // the poses stay as they were
}

} // namespace
