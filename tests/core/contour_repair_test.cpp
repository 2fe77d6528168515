#include "core/contour.h"
#include "support/contour_shapes.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

void expect_near(vertex2d got, vertex2d want, const char *what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// Whether any two non-neighbouring segments of c cross.
bool self_crossing(const contour &c) {
  const size_t n = c.vertices.size();
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 2; b < n; ++b) {
      if (a == 0 && b == n - 1) continue;
      vertex2d x;
      if (segment_intersection(c.vertices[a], c.vertices[(a + 1) % n], c.vertices[b], c.vertices[(b + 1) % n], &x))
        return true;
    }
  return false;
}

} // namespace

TEST(contour_repair, self_crossings) {
  struct repair_case {
    const char *name;
    contour in;
    int result;
    std::vector<vertex2d> out;
  };
  const vertex2d spike_moved = vertex2d(5, 0) * 1.05 - vertex2d(5, -3) * 0.05;
  const repair_case cases[] = {
      {"three vertices", make_contour({{0, 0}, {10, 10}, {10, 0}}), 0, {{0, 0}, {10, 10}, {10, 0}}},
      // One crossing of segments (0,1) and (2,3): vertex 2 goes 5 % past (5,5).
      {"bow-tie", make_contour({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), 1, {{0, 0}, {10, 10}, {4.75, 5.25}, {0, 10}}},
      // A spike from the top edge back across the bottom edge: the bottom edge
      // crosses the spike's two neighbouring segments, and the spike's tip goes
      // 5 % past the middle of the two crossings, (5, 0).
      {"spike through an edge",
       make_contour({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, -3}, {4, 10}, {0, 10}}),
       1,
       {{0, 0}, {10, 0}, {10, 10}, {6, 10}, spike_moved, {4, 10}, {0, 10}}},
      // Collinear vertex: (5,0) lies between its neighbours and goes past the
      // nearer one, (4,0): 1.05 * 4 - 0.05 * 5.
      {"collinear",
       make_contour({{0, 0}, {5, 0}, {4, 0}, {4, 6}, {0, 6}}, false),
       1,
       {{0, 0}, {4.2 - 0.25, 0}, {4, 0}, {4, 6}, {0, 6}}},
      {"clean square", make_contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
  };
  for (const repair_case &c : cases) {
    contour k = c.in;
    EXPECT_EQ(k.make_simple(), c.result) << c.name;
    ASSERT_EQ(k.vertices.size(), c.out.size()) << c.name;
    for (size_t i = 0; i < c.out.size(); ++i)
      expect_near(k.vertices[i], c.out[i], c.name);
    if (k.closed) {
      EXPECT_FALSE(self_crossing(k)) << c.name;
    }
  }
}

TEST(contour_repair, crossings_that_stay_are_reported) {
  // A figure eight of eight vertices whose one crossing, of segments 0 and 5,
  // is neither two apart nor across the closing vertex: nothing moves, and
  // the crossing is reported as left.
  contour eight = make_contour({{0, 0}, {10, 10}, {20, 10}, {22, 5}, {20, 0}, {10, 0}, {0, 10}, {-2, 5}});
  const contour before = eight;
  EXPECT_EQ(eight.make_simple(), 1 + 2);
  EXPECT_EQ(eight.vertices, before.vertices);
}

TEST(contour_repair, pairs_of_contours) {
  struct pair_case {
    const char *name;
    contour p, q;
    int result;
    std::vector<vertex2d> p_out, q_out;
  };
  const contour square = make_contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const pair_case cases[] = {
      {"exact copy", square, square, 4, square.vertices, {}},
      {"open segments crossing once",
       make_contour({{0, 0}, {10, 10}}, false),
       make_contour({{10, 0}, {0, 10}}, false),
       8 + 16,
       {{0, 0}, {10, 10}},
       {{10, 0}, {0, 10}}},
      // The diamond's corner (5, 2) pokes through the square's top edge at
      // (7, 0) and (3, 0), on its segments 0 and 3 (the closing one): the
      // corner goes 5 % past (5, 0).
      {"corner poking through a side",
       square,
       make_contour({{5, 2}, {8, -1}, {5, -4}, {2, -1}}),
       8,
       square.vertices,
       {{5, -0.1}, {8, -1}, {5, -4}, {2, -1}}},
      // A band crossing the square four times: as many crossings as the square
      // has vertices, but no copy; the crossings cannot be resolved.
      {"square crossed four times",
       make_contour({{-5, 4}, {15, 4}, {15, 6}, {-5, 6}}),
       square,
       8 + 16,
       {{-5, 4}, {15, 4}, {15, 6}, {-5, 6}},
       square.vertices},
  };
  for (const pair_case &c : cases) {
    contour_set s;
    s.contours = {c.p, c.q};
    EXPECT_EQ(s.make_non_overlapping(s.contours.begin(), s.contours.begin() + 1), c.result) << c.name;
    ASSERT_EQ(s.contours[0].vertices.size(), c.p_out.size()) << c.name;
    ASSERT_EQ(s.contours[1].vertices.size(), c.q_out.size()) << c.name;
    for (size_t i = 0; i < c.p_out.size(); ++i)
      expect_near(s.contours[0].vertices[i], c.p_out[i], c.name);
    for (size_t i = 0; i < c.q_out.size(); ++i)
      expect_near(s.contours[1].vertices[i], c.q_out[i], c.name);
  }
}

TEST(contour_repair, identical_open_contours_are_crossings_not_copies) {
  // n vertices, n - 1 segments: n - 1 coincidence records, so no copy.
  contour_set s;
  const contour line = make_contour({{0, 0}, {5, 1}, {10, 0}, {15, 2}}, false);
  s.contours = {line, line};
  const int result = s.make_non_overlapping(s.contours.begin(), s.contours.begin() + 1);
  EXPECT_EQ(result & 4, 0);
  EXPECT_NE(result & 8, 0);
  EXPECT_EQ(s.contours[1].vertices.size(), 4u);
}

TEST(contour_repair, set_repair) {
  const contour square = make_contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const contour far_square = make_contour({{50, 50}, {60, 50}, {60, 60}, {50, 60}});
  {
    // A copy is emptied and removed.
    contour_set s;
    s.contours = {square, far_square, square};
    EXPECT_EQ(s.make_simple(0, vertex2d()), 4);
    ASSERT_EQ(s.contours.size(), 2u);
    EXPECT_EQ(s.contours[0].vertices, square.vertices);
    EXPECT_EQ(s.contours[1].vertices, far_square.vertices);
  }
  {
    // Near (5, -1) with tol 12 only the first two squares are selected, so the
    // copy of the far square stays; the bow-tie far away is still repaired.
    contour_set s;
    s.contours = {square, far_square, square, far_square, make_contour({{30, 30}, {40, 40}, {40, 30}, {30, 40}})};
    EXPECT_EQ(s.make_simple(12, vertex2d(5, -1)), 4 | 1);
    ASSERT_EQ(s.contours.size(), 4u);
    EXPECT_EQ(s.contours[1].vertices, far_square.vertices);
    EXPECT_EQ(s.contours[2].vertices, far_square.vertices);
    expect_near(s.contours[3].vertices[2], {34.75, 35.25}, "bow-tie in the set");
  }
  {
    // A square crossed four times by a band is kept.
    contour_set s;
    s.contours = {make_contour({{-5, 4}, {15, 4}, {15, 6}, {-5, 6}}), square};
    EXPECT_EQ(s.make_simple(0, vertex2d()), 8 + 16);
    EXPECT_EQ(s.contours.size(), 2u);
  }
  struct quiet_case {
    const char *name;
    double tol;
    vertex2d near;
    std::vector<contour> contours;
  };
  const quiet_case quiet[] = {
      {"one clean contour", 0, vertex2d(), {square}},
      {"nothing near", 2, vertex2d(30, 30), {square, square}},
      {"no contours", 0, vertex2d(), {}},
  };
  for (const quiet_case &c : quiet) {
    contour_set s;
    s.contours = c.contours;
    EXPECT_EQ(s.make_simple(c.tol, c.near), 0) << c.name;
    EXPECT_EQ(s.contours.size(), c.contours.size()) << c.name;
  }
}
