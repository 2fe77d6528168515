/*
 * Compares the geometry of a single contour (area, perimeter, centroid, point test, segment tests)
 * and the bookkeeping of a contour set with figures that can be worked out by hand. Most tests
 * walk a table and name the failing row through SCOPED_TRACE. Where a call may have no result to
 * give, its output is preset to an impossible value, so a write that should not happen shows up as
 * well as a wrong one.
 */
#include "core/contour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

contour make(std::initializer_list<vertex2d> v, bool closed) {
  contour c;
  c.vertices = v;
  c.closed = closed;
  return c;
}

// Both squares have the same corners and differ only in the closed flag. The area is the same for
// both, while the perimeter drops from 40 to 30 because the side from (0,10) back to (0,0) is not
// counted.
const contour square_closed = make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
const contour square_open = make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);

struct measure_case {
  const char *what;
  contour c;
  double area;
  double perimeter;
  double aspect;
  bool has_centroid;
  vertex2d centroid;
};

TEST(contour, measures) {
  // The sign of the area gives the direction of travel: with y pointing down, a clockwise contour
  // is negative. Aspect stretches one axis, so the square with aspect 2 measures 2 * 20 + 2 * 10 =
  // 60. Two closed vertices count the way there and back, 5 + 5 = 10. The triangle has area 6 * 3
  // / 2 = 9 and its centroid at (6/3, 3/3).
  const measure_case cases[] = {
      {"closed square", square_closed, -100, 40, 1, true, {5, 5}},
      {"open square", square_open, -100, 30, 1, true, {5, 5}},
      {"anticlockwise square", make({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true), 100, 40, 1, true, {5, 5}},
      {"closed square, aspect 2", square_closed, -100, 60, 2, true, {5, 5}},
      {"two vertices, open", make({{1, 1}, {4, 5}}, false), 0, 5, 1, false, {}},
      {"two vertices, closed", make({{1, 1}, {4, 5}}, true), 0, 10, 1, false, {}},
      {"one vertex", make({{1, 1}}, true), 0, 0, 1, false, {}},
      {"empty", contour{}, 0, 0, 1, false, {}},
      {"triangle", make({{0, 0}, {6, 0}, {0, 3}}, true), -9, 6 + 3 + std::sqrt(45.0), 1, true, {2, 1}},
  };
  for (const measure_case &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_DOUBLE_EQ(k.c.area(), k.area);
    EXPECT_DOUBLE_EQ(k.c.perimeter(k.aspect), k.perimeter);
    // Contours without area have no centroid. The call must then leave the caller's point as it
    // was, which the preset (-7,-7) reveals, and still return 0.
    const vertex2d sentinel{-7, -7};
    vertex2d centroid = sentinel;
    EXPECT_DOUBLE_EQ(k.c.centroid_and_area(&centroid), k.area);
    const vertex2d want = k.has_centroid ? k.centroid : sentinel;
    EXPECT_DOUBLE_EQ(centroid.x, want.x);
    EXPECT_DOUBLE_EQ(centroid.y, want.y);
  }
}

TEST(contour, point_inside) {
  const contour open_triangle = make({{0, 0}, {10, 0}, {0, 10}}, false);
  // A closed contour of two vertices runs out and back along one segment and encloses nothing, so
  // even (5,5), which lies on it, counts as outside.
  const contour line = make({{0, 0}, {10, 10}}, true);
  struct {
    const contour &c;
    vertex2d p;
    bool inside;
  } cases[] = {
      {square_closed, {5, 5}, true},
      {square_closed, {15, 5}, false},
      {square_closed, {-1, 5}, false},
      {square_open, {5, 5}, true},
      // The open triangle is tested as if closed.
      {open_triangle, {2, 2}, true},
      {open_triangle, {6, 6}, false},
      // Edges: the left and top edges belong inside, the right and bottom outside.
      {square_closed, {0, 5}, true},
      {square_closed, {10, 5}, false},
      {square_closed, {5, 0}, true},
      {square_closed, {5, 10}, false},
      {line, {5, 5}, false},
      {line, {4, 6}, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y);
    EXPECT_EQ(k.c.point_inside(k.p), k.inside);
  }
}

TEST(contour, segment_intersection) {
  // Touching at an end point is no crossing, but coinciding segments are reported as one, at an
  // end of the first segment: (1,2) when both run the same way, (7,3) when the second is reversed.
  // A shift of 0.04 still counts as coinciding, whereas a partial overlap on one line does not.
  struct {
    const char *what;
    vertex2d a1, a2, b1, b2;
    bool crosses;
    vertex2d at;
  } cases[] = {
      {"crossing diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
      {"meeting at an end point", {0, 0}, {10, 0}, {10, 0}, {10, 10}, false, {}},
      {"T touching the middle", {0, 0}, {10, 0}, {5, 0}, {5, 10}, false, {}},
      {"apart", {0, 0}, {1, 1}, {5, 0}, {6, -1}, false, {}},
      {"identical", {1, 2}, {7, 3}, {1, 2}, {7, 3}, true, {1, 2}},
      {"reversed", {1, 2}, {7, 3}, {7, 3}, {1, 2}, true, {7, 3}},
      {"nearly identical", {1, 2}, {7, 3}, {1.04, 2}, {7.04, 3}, true, {1, 2}},
      {"parallel, offset", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},
      {"collinear, overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    vertex2d out{-1, -1};
    EXPECT_EQ(segment_intersection(k.a1, k.a2, k.b1, k.b2, &out), k.crosses);
    const vertex2d want = k.crosses ? k.at : vertex2d{-1, -1};
    EXPECT_NEAR(out.x, want.x, 1e-12);
    EXPECT_NEAR(out.y, want.y, 1e-12);
  }
}

TEST(contour, segment_parallel) {
  // The point c is tested against the line through a and b. Between them it comes back itself;
  // past either end the result is b, so (15,0) and (-15,0) both give (10,0). Off the line nothing
  // is written.
  struct {
    vertex2d a, b, c;
    bool on_line;
    vertex2d out;
  } cases[] = {
      {{0, 0}, {10, 0}, {5, 0}, true, {5, 0}},
      {{0, 0}, {10, 0}, {15, 0}, true, {10, 0}},
      {{0, 0}, {10, 0}, {-15, 0}, true, {10, 0}},
      {{0, 0}, {10, 10}, {3, 3}, true, {3, 3}},
      {{0, 0}, {10, 0}, {5, 1}, false, {-1, -1}},
      // A point that is not a number is on no line.
      {{0, 0}, {10, 0}, {std::nan(""), 0}, false, {-1, -1}},
  };
  for (const auto &k : cases) {
    vertex2d out{-1, -1};
    EXPECT_EQ(segment_parallel(k.a, k.b, k.c, &out), k.on_line);
    EXPECT_EQ(out, k.out);
  }
}

TEST(contour_set, perimeter_clear_and_copy) {
  contour_set s;
  EXPECT_EQ(s.perimeter(1), -1);
  s.contours = {square_closed, square_open};
  s.frame = 4;
  s.area = 100;
  s.left = 3;
  s.fault_x = 2;
  s.centroid = {5, 5};
  EXPECT_DOUBLE_EQ(s.perimeter(1), 70);

  // A copy shares nothing with its source.
  contour_set copy = s;
  copy.contours[0].vertices[0].x = 99;
  EXPECT_EQ(s.contours[0].vertices[0].x, 0);

  // Clearing drops the contours and sets frame and area to -1, but left, fault_x and centroid keep
  // their values. Code that reuses a set must not expect those three to be reset.
  s.clear();
  EXPECT_TRUE(s.contours.empty());
  EXPECT_EQ(s.frame, -1);
  EXPECT_EQ(s.area, -1);
  EXPECT_EQ(s.left, 3);
  EXPECT_EQ(s.fault_x, 2);
  EXPECT_EQ(s.centroid, vertex2d(5, 5));
  EXPECT_EQ(s.perimeter(1), -1);
}

TEST(contour_object, defaults) {
  const contour_object o;
  EXPECT_TRUE(o.sets.empty());
  EXPECT_EQ(o.volume, 0);
  EXPECT_TRUE(o.name.empty());
  EXPECT_FALSE(o.colour.IsOk());
  EXPECT_EQ(o.opacity, 1);
  // An exact comparison with the literal 0.4 needs the member to be a double, since 0.4 stored as
  // a float widens to a different value.
  EXPECT_EQ(o.roughness, 0.4);
  EXPECT_EQ(o.metallic, 0);
  EXPECT_EQ(o.anisotropy, 0);
  EXPECT_TRUE(o.solid);
}

} // namespace
