// The spine display: vertebra lines and centres, the dashed centre line, the
// vertebra names, and the Spine page's axes and Cobb lines.

#include "view3d/logic/spine_display.h"

#include <gtest/gtest.h>

namespace {

void add(landmarks &l, int side, int vertebra, const vertex3d &at) {
  landmark_t m;
  m.position = at;
  m.kind = LMARK_SPINE;
  m.side = side;
  m.vertebra = vertebra;
  m.name = wxString(vertebra >= 0 ? spine_vertebrae[vertebra] : "Spine") + " Side";
  l.push_back(m);
}

// Vertebra v fully marked at height -v: laminae at x = ±1, spinous process behind
// at (0.5, 1) so that its foot on the lamina line is (0.5, 0).
void full(landmarks &l, int v) {
  add(l, 0, v, vertex3d(-1, 0, -v));
  add(l, 1, v, vertex3d(0.5, 1, -v));
  add(l, 2, v, vertex3d(1, 0, -v));
}

void expect_spine_near(const vertex3d &a, const vertex3d &b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

spine_alignment axes() {
  spine_alignment a;
  a.spine_frame_valid = true;
  a.spine_centre = vertex3d(0, 0, -5);
  a.spine_lateral_axis = vertex3d(1, 0, 0);
  a.spine_axial_axis = vertex3d(0, 0, 1);
  a.spine_dorsal_axis = vertex3d(0, 1, 0);
  a.cobb_vertex = vertex3d(3, 0, -4);
  return a;
}

} // namespace

TEST(spine_display, a_vertebra_centre_is_the_foot_of_the_spinous_process) {
  expect_spine_near(vertebra_centre(vertex3d(-1, 0, 0), vertex3d(0.5, 1, 0), vertex3d(1, 0, 0)), vertex3d(0.5, 0, 0));
  // Laminae in one place: the direction stays zero, the centre is the lamina.
  expect_spine_near(vertebra_centre(vertex3d(2, 2, 2), vertex3d(0, 1, 0), vertex3d(2, 2, 2)), vertex3d(2, 2, 2));
}

TEST(spine_display, full_vertebrae_get_lines_centres_and_names) {
  landmarks l;
  full(l, 3);
  full(l, 1); // stored out of order: drawn top down all the same
  const spine_drawing d = plan_spine(l, spine_alignment(), true, 10);
  ASSERT_EQ(d.vertebra_lines.size(), 4u);
  expect_spine_near(d.vertebra_lines[0][0], vertex3d(-1, 0, -1)); // C4 first
  expect_spine_near(d.vertebra_lines[0][1], vertex3d(1, 0, -1));
  expect_spine_near(d.vertebra_lines[1][0], vertex3d(0.5, 1, -1));
  expect_spine_near(d.vertebra_lines[1][1], vertex3d(0.5, 0, -1));
  ASSERT_EQ(d.centre_line.size(), 2u);
  expect_spine_near(d.centre_line[1], vertex3d(0.5, 0, -3));
  ASSERT_EQ(d.labels.size(), 2u);
  EXPECT_EQ(d.labels[0].text, "C4");
  expect_spine_near(d.labels[0].at, vertex3d(0.5, 0, -1));
  EXPECT_EQ(d.labels[1].text, "C6");
  EXPECT_TRUE(d.axis_lines.empty()); // the page's axes are not valid
}

TEST(spine_display, partly_marked_vertebrae_get_a_name_but_no_lines) {
  landmarks l;
  add(l, 0, 5, vertex3d(-1, 0, 0)); // T1: laminae only
  add(l, 2, 5, vertex3d(1, 2, 0));
  add(l, 1, 21, vertex3d(0, 1, -9)); // L5: the spinous process only
  add(l, 0, 10, vertex3d(4, 4, 4));  // T6: one lamina only: nothing
  add(l, 1, -1, vertex3d(7, 7, 7));  // a reference landmark: not a vertebra
  spine_drawing d = plan_spine(l, spine_alignment(), true, 10);
  EXPECT_TRUE(d.vertebra_lines.empty());
  EXPECT_TRUE(d.centre_line.empty());
  ASSERT_EQ(d.labels.size(), 2u);
  EXPECT_EQ(d.labels[0].text, "T1");
  expect_spine_near(d.labels[0].at, vertex3d(0, 1, 0)); // the laminae's midpoint
  EXPECT_EQ(d.labels[1].text, "L5");
  expect_spine_near(d.labels[1].at, vertex3d(0, 1, -9));
  // Names hidden: no labels, the lines stay.
  full(l, 0);
  d = plan_spine(l, axes(), false, 10);
  EXPECT_TRUE(d.labels.empty());
  EXPECT_EQ(d.vertebra_lines.size(), 2u);
  EXPECT_EQ(d.axis_lines.size(), 3u);
}

TEST(spine_display, axes_and_cobb_lines_from_the_spine_page) {
  landmarks l;
  full(l, 2);
  full(l, 6);
  spine_alignment a = axes();
  a.cobb_upper = 2;
  a.cobb_lower = 6;
  spine_drawing d = plan_spine(l, a, true, 4);
  ASSERT_EQ(d.axis_lines.size(), 5u);
  expect_spine_near(d.axis_lines[0][1], vertex3d(0, 0, -1)); // axial, lateral, dorsal
  expect_spine_near(d.axis_lines[1][1], vertex3d(4, 0, -5));
  expect_spine_near(d.axis_lines[2][1], vertex3d(0, 4, -5));
  expect_spine_near(d.axis_lines[3][0], a.cobb_vertex);
  expect_spine_near(d.axis_lines[3][1], vertex3d(0.5, 0, -2));
  expect_spine_near(d.axis_lines[4][1], vertex3d(0.5, 0, -6));
  ASSERT_EQ(d.labels.size(), 5u);
  EXPECT_EQ(d.labels[2].text, "axial");
  EXPECT_EQ(d.labels[3].text, "lateral");
  EXPECT_EQ(d.labels[4].text, "dorsal");
  expect_spine_near(d.labels[4].at, vertex3d(0, 4, -5));

  // A Cobb vertebra without its centre gets no line (not one to the origin).
  a.cobb_lower = 9;
  d = plan_spine(l, a, false, 4);
  ASSERT_EQ(d.axis_lines.size(), 4u);
  expect_spine_near(d.axis_lines[3][1], vertex3d(0.5, 0, -2));
  // Only one Cobb vertebra chosen: no Cobb lines.
  a.cobb_lower = -1;
  EXPECT_EQ(plan_spine(l, a, false, 4).axis_lines.size(), 3u);
}
