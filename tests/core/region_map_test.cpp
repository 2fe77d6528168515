#include "core/contour.h"
#include "support/contour_shapes.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

int16_t at(const contour_set &s, const int16_t *map, int col, int row) { return map[row * s.width + col]; }

bool border_is_far_outside(const contour_set &s, const int16_t *map) {
  for (int row = 0; row < s.height; ++row)
    for (int col = 0; col < s.width; ++col)
      if ((row == 0 || col == 0 || row == s.height - 1 || col == s.width - 1) && at(s, map, col, row) != -32700)
        return false;
  return true;
}

// Pixels whose side in the map differs from the crossing parity of all the
// set's contours at the pixel's centre. A pixel whose centre lies on an
// outline (+-1) may go either way.
long wrong_sides(const contour_set &s, const int16_t *map) {
  long wrong = 0;
  for (int row = 0; row < s.height; ++row)
    for (int col = 0; col < s.width; ++col) {
      const int v = at(s, map, col, row);
      if (std::abs(v) == 1) continue;
      bool inside = false;
      for (const contour &c : s.contours)
        inside ^= c.point_inside({s.left + col + 0.5, s.top + row + 0.5});
      wrong += (v > 0) != inside;
    }
  return wrong;
}

contour circle(double cx, double cy, double r, int n) {
  contour c;
  c.closed = true;
  for (int i = 0; i < n; ++i)
    c.vertices.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n)});
  return c;
}

} // namespace

TEST(region_map, square_in_either_orientation) {
  for (bool clockwise : {true, false}) {
    contour_set s;
    s.contours = {square(0, 0, 10, clockwise)};
    auto map = s.region(1, false);
    ASSERT_TRUE(map) << clockwise;
    EXPECT_EQ(s.left, -2);
    EXPECT_EQ(s.top, -2);
    EXPECT_EQ(s.width, 14);
    EXPECT_EQ(s.height, 14);
    EXPECT_DOUBLE_EQ(s.area, 100.0);
    EXPECT_DOUBLE_EQ(s.centroid.x, 5.0);
    EXPECT_DOUBLE_EQ(s.centroid.y, 5.0);
    EXPECT_EQ(s.fault_x, -1);
    EXPECT_EQ(s.fault_y, -1);
    EXPECT_TRUE(border_is_far_outside(s, map.get()));
    // Frame pixels 0..9 (map columns 2..11) are inside, their neighbours out;
    // the boundary pixels sit half a pixel from the edge: 12 * 0.5 = 6.
    for (int row = 0; row < s.height; ++row)
      for (int col = 0; col < s.width; ++col) {
        const bool inside = row >= 2 && row <= 11 && col >= 2 && col <= 11;
        EXPECT_EQ(at(s, map.get(), col, row) > 0, inside) << col << "," << row;
      }
    EXPECT_EQ(at(s, map.get(), 2, 5), 6);
    EXPECT_EQ(at(s, map.get(), 1, 5), -6);
    EXPECT_EQ(at(s, map.get(), 1, 1), -8); // the corner, sqrt(0.5) away
    EXPECT_EQ(at(s, map.get(), 6, 6), 32700);
  }
}

TEST(region_map, hole_is_negative_and_subtracted) {
  // The hole in either orientation: nesting, not the vertex order, makes it a hole.
  for (bool clockwise : {true, false}) {
    contour_set s;
    s.contours = {square(0, 0, 10), square(3, 3, 4, clockwise)};
    auto map = s.region(1, false);
    ASSERT_TRUE(map);
    EXPECT_DOUBLE_EQ(s.area, 100.0 - 16.0);
    EXPECT_DOUBLE_EQ(s.centroid.x, 5.0);
    EXPECT_DOUBLE_EQ(s.centroid.y, 5.0);
    EXPECT_EQ(s.fault_x, -1);
    // Frame pixels 3..6 lie in the hole: -6 at its rim, -32700 in its middle.
    EXPECT_EQ(at(s, map.get(), 5, 5), -6);
    EXPECT_EQ(at(s, map.get(), 7, 7), -32700);
    EXPECT_EQ(at(s, map.get(), 4, 5), 6);
    EXPECT_EQ(at(s, map.get(), 3, 3), 32700);
  }
}

TEST(region_map, off_centre_hole_moves_the_centroid) {
  contour_set s;
  s.contours = {square(0, 0, 10), square(1, 1, 4)};
  // The hole's area comes off and the centroid moves away from it:
  // (100 * 5 - 16 * 3) / 84 on both axes.
  EXPECT_FALSE(s.region(1, true));
  EXPECT_DOUBLE_EQ(s.area, 84.0);
  EXPECT_NEAR(s.centroid.x, 452.0 / 84.0, 1e-12);
  EXPECT_NEAR(s.centroid.y, 452.0 / 84.0, 1e-12);
}

TEST(region_map, crossing_contours_report_the_fault_and_rebuild) {
  contour_set s;
  s.frame = 4;
  s.contours = {square(0, 0, 10), square(5, 5, 10)};
  auto map = s.region(1, false);
  ASSERT_TRUE(map);
  // The second square's first vertex lies inside the first, so it counts as a
  // hole; its top edge crosses the first square's right edge and the fill of
  // the row above it ends positive at the map's right border. Walking left
  // under the negative row above stops at frame pixel (10, 4).
  EXPECT_EQ(s.fault_x, 10);
  EXPECT_EQ(s.fault_y, 4);
  EXPECT_EQ(s.left, -2);
  EXPECT_EQ(s.width, 19);
  EXPECT_TRUE(border_is_far_outside(s, map.get()));
  // After the seams no far pixel touches the other side.
  double sum = 0, sum_c = 0, sum_r = 0;
  for (int row = 0; row < s.height; ++row)
    for (int col = 0; col < s.width; ++col) {
      const int v = at(s, map.get(), col, row);
      if (row > 0 && col > 0 && row < s.height - 1 && col < s.width - 1) {
        const int n[4] = {at(s, map.get(), col - 1, row), at(s, map.get(), col + 1, row),
                          at(s, map.get(), col, row - 1), at(s, map.get(), col, row + 1)};
        for (int x : n) {
          if (v == 32700) {
            EXPECT_GE(x, 0) << col << "," << row;
          }
          if (v == -32700) {
            EXPECT_LT(x, 0) << col << "," << row;
          }
        }
      }
      if (v >= -5) {
        const double w = std::min((v + 6) / 12.0, 1.0);
        sum += w, sum_c += col * w, sum_r += row * w;
      }
    }
  EXPECT_DOUBLE_EQ(s.area, sum);
  // Each pixel's weight sits at its centre, half a pixel into it.
  EXPECT_DOUBLE_EQ(s.centroid.x, s.left + 0.5 + sum_c / sum);
  EXPECT_DOUBLE_EQ(s.centroid.y, s.top + 0.5 + sum_r / sum);
  // Parity: the overlap of the two squares is outside, the second square's own
  // part inside.
  EXPECT_EQ(at(s, map.get(), 7 + 2, 7 + 2), -32700);
  EXPECT_EQ(at(s, map.get(), 12 + 2, 12 + 2), 32700);
  EXPECT_EQ(at(s, map.get(), 2 + 2, 2 + 2), 32700);

  // Measuring alone never maps and never reports a fault.
  EXPECT_FALSE(s.region(1, true));
  EXPECT_EQ(s.fault_x, -1);
  EXPECT_EQ(s.fault_y, -1);
  // The polygon measure: the outer square and the equal "hole" cancel.
  EXPECT_DOUBLE_EQ(s.area, 0.0);
}

TEST(region_map, nothing_to_map) {
  struct empty_case {
    const char *name;
    std::vector<contour> contours;
  };
  const empty_case cases[] = {
      {"no contours", {}},
      {"open only", {make_contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false)}},
      {"closed without vertices", {make_contour({}, true)}},
  };
  for (const empty_case &c : cases) {
    contour_set s;
    s.contours = c.contours;
    s.area = 7;
    s.centroid = vertex2d(3, 3);
    s.fault_x = s.fault_y = 9;
    s.width = s.height = 5;
    EXPECT_FALSE(s.region(1, false)) << c.name;
    EXPECT_DOUBLE_EQ(s.area, 0.0) << c.name;
    EXPECT_EQ(s.centroid, vertex2d(0, 0)) << c.name;
    EXPECT_EQ(s.fault_x, -1) << c.name;
    EXPECT_EQ(s.fault_y, -1) << c.name;
    if (!c.contours.empty()) {
      EXPECT_EQ(s.width, 0) << c.name;
      EXPECT_EQ(s.height, 0) << c.name;
    }
  }
}

TEST(region_map, margin_and_fractional_box) {
  contour_set s;
  s.contours = {make_contour({{2.3, 4.7}, {8.6, 4.7}, {8.6, 9.2}})};
  auto map = s.region(3, false);
  ASSERT_TRUE(map);
  // floor(2.3 - 0.5) - 3 = -2; ceil(8.6 - 0.5) - floor(1.8) + 1 + 6 = 9 - 1 + 7 = 15.
  EXPECT_EQ(s.left, -2);
  EXPECT_EQ(s.top, 1);
  EXPECT_EQ(s.width, 15);
  EXPECT_EQ(s.height, 9 - 4 + 1 + 6);
  EXPECT_NEAR(s.area, 0.5 * 6.3 * 4.5, 1e-12);
  EXPECT_TRUE(border_is_far_outside(s, map.get()));
}

TEST(region_map, vertex_that_is_not_a_number) {
  // A NaN escapes min and max, so the box alone would look sound; the map is
  // refused before any coordinate is cast to a pixel.
  for (double bad : {std::nan(""), HUGE_VAL}) {
    contour_set s;
    s.frame = 3;
    s.contours = {make_contour({{0, 0}, {10, 0}, {bad, 10}, {0, 10}})};
    log_capture log;
    EXPECT_FALSE(s.region(1, false)) << bad;
    EXPECT_EQ(s.fault_x, -1);
    EXPECT_TRUE(log.contains("frame 3")) << log.dump();
  }
}

TEST(region_map, a_symmetric_figure_eight_has_its_centroid_at_its_centre) {
  // Self-crossing outlines whose inside is point-symmetric about their
  // centre: lemniscates of Gerono, lying, upright and tilted, about pixel
  // corners and pixel centres. Whatever the map takes in, the centroid of
  // what it takes lies at the centre.
  struct eight_case {
    double cx, cy, a, b, turn; // centre, half length, half width, turn (degrees)
  };
  const eight_case cases[] = {
      {24, 16, 16, 9, 0}, {24.5, 16.5, 16, 9, 0}, {20, 30, 12, 7, 90}, {30, 30, 18, 10, 30}, {30.5, 29, 18, 10, -55},
  };
  for (const eight_case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "centre " << c.cx << "," << c.cy << " turned " << c.turn);
    const double turn = c.turn * M_PI / 180;
    contour eight;
    eight.closed = true;
    for (int i = 0; i < 96; ++i) {
      const double t = 2 * M_PI * i / 96, u = c.a * std::cos(t), v = c.b * std::sin(2 * t);
      eight.vertices.push_back(
          {c.cx + u * std::cos(turn) - v * std::sin(turn), c.cy + u * std::sin(turn) + v * std::cos(turn)});
    }
    contour_set s;
    s.contours = {eight};
    auto map = s.region(1, false);
    ASSERT_TRUE(map);
    EXPECT_NE(s.fault_x, -1) << "the crossing is found";
    // Each loop of the lemniscate holds 4ab/3.
    EXPECT_NEAR(s.area, 8 * c.a * c.b / 3, 0.02 * 8 * c.a * c.b / 3);
    EXPECT_NEAR(s.centroid.x, c.cx, 0.02);
    EXPECT_NEAR(s.centroid.y, c.cy, 0.02);
    // Every pixel lies on the side the crossing parity at its centre gives,
    // near the boundary too: the loop that runs the other way round is not
    // turned inside out.
    EXPECT_EQ(wrong_sides(s, map.get()), 0);
  }
}

TEST(region_map, overlapping_discs_are_rebuilt_by_the_parity_at_each_pixel_centre) {
  // Two discs that overlap by more and more: their common part is outside by
  // crossing parity, and nothing beyond either disc is taken in.
  for (const double gap : {-6.0, -2.0, 1.0, 4.0}) {
    SCOPED_TRACE(gap);
    contour_set s;
    s.contours = {circle(64 - gap - 2.7, 60, 9, 48), circle(64 + gap + 2.7, 66, 9, 48)};
    auto map = s.region(1, false);
    ASSERT_TRUE(map);
    EXPECT_NE(s.fault_x, -1);
    EXPECT_EQ(wrong_sides(s, map.get()), 0);
  }
}
