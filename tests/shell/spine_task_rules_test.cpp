/*
 * Checks the arithmetic that ties control ids to landmarks, the texts and gaps of the landmark
 * grid, and the starting positions of the three references. The id tests go both ways, so that a
 * pressed control and the landmark it stands for cannot drift apart.
 */
#include "app/logic/spine_task_rules.h"

#include "core/landmark.h"

#include <gtest/gtest.h>

namespace {

// An id is 7370 + 3 * (row + 1) + side, with the references as row -1. C7's spinous process has
// row 4 and side 1, so 7370 + 15 + 1 = 7386.
TEST(spine_task_rules, toggle_ids_and_landmarks_go_both_ways) {
  const struct {
    int id, side, row;
    const char *name;
  } cases[] = {
      {7370, 0, -1, "Spine Left Lower"},  {7371, 1, -1, "Spine Central Upper"}, {7372, 2, -1, "Spine Right Lower"},
      {7373, 0, 0, "C3 Left Lamina"},     {7386, 1, 4, "C7 Spinous Process"},   {7438, 2, 21, "L5 Right Lamina"},
      {7392, 1, 6, "T2 Spinous Process"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(spine_target_of(c.id), (spine_target{c.side, c.row})) << c.id;
    EXPECT_EQ(spine_toggle_id(c.side, c.row), c.id);
    EXPECT_EQ(spine_toggle_index(c.side, c.row), c.id - spine_toggle_first);
    EXPECT_EQ(spine_name(c.side, c.row), c.name);
  }
  EXPECT_EQ(spine_toggle_id(2, 21), spine_toggle_last);
}

// These follow directly on the last toggle id, 7438, one per row: 7439 + (row + 1), so L5 gives
// 7461.
TEST(spine_task_rules, delete_ids_name_their_rows) {
  const struct { int id, row; } cases[] = {{7439, -1}, {7440, 0}, {7461, 21}};
  for (const auto &c : cases) {
    EXPECT_EQ(spine_delete_row(c.id), c.row);
    EXPECT_EQ(spine_delete_id(c.row), c.id);
  }
}

TEST(spine_task_rules, headings_break_at_blanks_and_gaps_come_before_t1_and_l1) {
  EXPECT_EQ(spine_heading("Spinous Process"), "Spinous\nProcess");
  EXPECT_EQ(spine_heading("Left Lower"), "Left\nLower");
  std::vector<int> gaps;
  for (int row = 0; row < spine_vertebra_count; ++row)
    if (spine_gap_before(row)) gaps.push_back(row);
  EXPECT_EQ(gaps, (std::vector<int>{5, 17})); // T1, L1
}

TEST(spine_task_rules, references_lie_half_a_plane_across_and_five_cm_off_it) {
  const vertex3d c(1, 2, 3), n(0, 0, 1), u(0, 2, 0); // u is normalised first
  const double xscale = 0.05;
  const std::array<vertex3d, 3> at = spine_reference_positions(c, n, u, 511, xscale);
  // Half of 511 is taken as the whole number 255, giving 12.75 cm; 255.5 would miss the 1e-12
  // tolerance.
  const double h = 255 * xscale;
  const vertex3d r(1, 0, 0); // u x n
  const vertex3d expected[3] = {c + r * h - n * 5.0, c - r * h, c + r * h + n * 5.0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(at[k].x, expected[k].x, 1e-12) << k;
    EXPECT_NEAR(at[k].y, expected[k].y, 1e-12) << k;
    EXPECT_NEAR(at[k].z, expected[k].z, 1e-12) << k;
  }
  EXPECT_NEAR(at[1].x, 1 - 12.75, 1e-12);
  // A zero up vector leaves no horizontal axis: all three sit on the normal's line.
  const std::array<vertex3d, 3> flat = spine_reference_positions(c, n, vertex3d(), 511, xscale);
  // Exact equality also shows that normalising the zero vector brings in no NaN.
  EXPECT_EQ(flat[1], c);
}

} // namespace
