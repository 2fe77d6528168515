/*
 * Checks the ordering, spacing and version helpers on small literal inputs, with no frame buffer
 * or resources behind them. Poses are six floats, position in cm and then angles, and an order is
 * a list of load indices in which entry i names the frame that belongs at place i. The cases pin
 * down ties, repeated slices and uneven stacks as well as the ordinary results.
 */
#include "volume/frame_order.h"
#include "volume/stack_geometry.h"

#include <gtest/gtest.h>

namespace {

dicom_pose at_z(float z) { return {0, 0, z, 0, 0, 0}; }

TEST(position_order, sorts_by_location_then_content_time) {
  struct order_case {
    // Each row holds parallel lists, one entry per frame. In "reversed after the first step" the
    // step from z 3 to 4 makes ascending the direction, so z 0, loaded last, comes first: 4, 3, 2,
    // 0, 1.
    const char *what;
    std::vector<dicom_pose> pos;
    std::vector<long> content;
    std::vector<long> expected;
  } cases[] = {
      {"in order", {at_z(0), at_z(1), at_z(2)}, {0, 0, 0}, {0, 1, 2}},
      // the direction is the step from frame 0 to frame 1, so a descending
      // series is in order (its stack spacing comes out negative)
      {"descending", {at_z(2), at_z(1), at_z(0)}, {0, 0, 0}, {0, 1, 2}},
      {"frame 2 before frame 0", {at_z(0), at_z(1), at_z(-1)}, {0, 0, 0}, {2, 0, 1}},
      {"reversed after the first step",
       {at_z(3), at_z(4), at_z(2), at_z(1), at_z(0)},
       {0, 0, 0, 0, 0},
       {4, 3, 2, 0, 1}},
      {"repeated slice: smaller content time first", {at_z(0), at_z(1), at_z(1), at_z(2)}, {5, 9, 3, 1}, {0, 2, 1, 3}},
      {"equal times keep load order", {at_z(0), at_z(1), at_z(1)}, {4, 4, 4}, {0, 1, 2}},
      {"frames 0 and 1 together: content time alone", {at_z(3), at_z(3), at_z(7)}, {30, 20, 10}, {2, 1, 0}},
      {"one frame", {at_z(3)}, {0}, {0}},
  };
  for (auto &c : cases)
    EXPECT_EQ(position_order(c.pos, c.content, (long)c.pos.size()), c.expected) << c.what;
}

TEST(reorder_frame_list, follows_the_frames) {
  EXPECT_EQ(reorder_frame_list({5, 6, 7}, {2, 0, 1}), (std::vector<long>{7, 5, 6}));
  // An empty list stands for frames in load order, so the result is the order itself.
  EXPECT_EQ(reorder_frame_list({}, {2, 1, 0}), (std::vector<long>{2, 1, 0}));
  EXPECT_TRUE(is_identity_order({0, 1, 2}));
  EXPECT_FALSE(is_identity_order({0, 2, 1}));
}

std::vector<dicom_pose> stack_of(long n, double spacing_cm, long gap_at = -1) {
  std::vector<dicom_pose> p;
  double z = 0;
  for (long i = 0; i < n; ++i) {
    // The extra step falls before frame gap_at: with 0.1 and 10, frame 10 lies at 1.1 instead of
    // 1.0.
    if (i == gap_at) z += spacing_cm;
    p.push_back({1.0f, 2.0f, (float)z, 0, 0, 0});
    z += spacing_cm;
  }
  return p;
}

TEST(stack_spacing, even_uneven_and_off_axis) {
  stack_result even = stack_spacing(stack_of(20, 0.1));
  EXPECT_NEAR(even.zscale, 0.1, 1e-6);
  EXPECT_FALSE(even.uneven);

  EXPECT_NEAR(stack_spacing(stack_of(20, -0.1)).zscale, -0.1, 1e-6);

  stack_result gap = stack_spacing(stack_of(20, 0.1, 10));
  EXPECT_EQ(gap.zscale, 0);
  EXPECT_TRUE(gap.uneven);
  EXPECT_EQ(gap.break_frame, 10);

  std::vector<dicom_pose> dup = stack_of(5, 0.1);
  // Frames 0 and 1 now share z 0, so the first step is zero and the spacing first departs from it
  // at frame 2.
  dup.insert(dup.begin() + 1, dup[0]);
  stack_result d = stack_spacing(dup);
  EXPECT_TRUE(d.uneven);
  EXPECT_EQ(d.break_frame, 2);

  std::vector<dicom_pose> off = stack_of(5, 0.1);
  off[3][0] += 0.05f;
  stack_result o = stack_spacing(off);
  EXPECT_FALSE(o.uneven);
  // A sideways shift also gives zscale 0, so only the uneven flag tells it from a gap.
  EXPECT_EQ(o.zscale, 0);

  // tilted frames: the spacing is along frame 0's own normal
  std::vector<dicom_pose> tilted;
  for (int i = 0; i < 4; ++i)
    tilted.push_back({0.2f * i, 0, 0, 0, 90, 0}); // elevation 90: normal along x
  EXPECT_NEAR(std::fabs(stack_spacing(tilted).zscale), 0.2, 1e-6);
}

TEST(half_pixel_shift, moves_along_each_frames_axes) {
  dicom_pose a = {1, 1, 1, 0, 0, 0}, b = {0, 0, 0, 90, 0, 0};
  std::vector<float *> poses = {a.data(), b.data()};
  vertex3d d = half_pixel_shift(poses, 0.025, 0.025);
  EXPECT_FLOAT_EQ(a[0], 0.975f);
  EXPECT_FLOAT_EQ(a[1], 0.975f);
  EXPECT_FLOAT_EQ(a[2], 1.0f);
  // azimuth 90: x axis is world y, y axis is world -x
  EXPECT_NEAR(b[0], 0.025f, 1e-7);
  EXPECT_NEAR(b[1], -0.025f, 1e-7);
  // The returned vector is the opposite of the last pose's move, not the first's: b went by
  // (0.025, -0.025).
  EXPECT_NEAR(d.x, -0.025, 1e-9);
  EXPECT_NEAR(d.y, 0.025, 1e-9);
}

TEST(parse_version, decimal_with_one_retry) {
  struct {
    const char *text;
    bool ok;
    double value;
  } cases[] = {{"7.31", true, 7.31}, {"3.6", true, 3.6}, {"7.3a", true, 7.3},
               {"7.3ab", false, 0},  {"", false, 0},     {"x", false, 0}};
  for (auto &c : cases) {
    double v = 0;
    EXPECT_EQ(parse_version(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  double a, b, c;
  // Versions compare as decimals, so 7.24 lies below 7.3 although 24 is more than 3.
  parse_version("7.24", &a), parse_version("7.3", &b), parse_version("7.31", &c);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

} // namespace
