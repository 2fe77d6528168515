/*
 * Checks the geometry operations on 2D contours and 3D curves: hit tests, finishing a drawn
 * stroke, thinning and measuring concavity. Most tests walk a table of labelled cases, build a
 * fresh shape for each with make, run one operation and compare the vertices, the closed flag or
 * the returned value. Hits come back as a pair of iterators, compared here as indices: equal for a
 * vertex, the two ends for a segment. The curve tests repeat the main cases with a z coordinate
 * that must count in the distances.
 */
#include "core/contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Readable failure output for the point types.
void PrintTo(const vertex2d &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ")"; }
// gtest finds PrintTo through the argument's type, so both overloads stand outside the unnamed
// namespace, where that lookup would miss them.
void PrintTo(const vertex3d &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace {

// Leaves concavity as the contour's constructor made it; tests that need it fill it themselves.
contour make(std::vector<vertex2d> v, bool closed) {
  contour c;
  c.vertices = std::move(v);
  c.closed = closed;
  return c;
}

// Two sides of a right angle. When closed, the segment from vertex 2 back to vertex 0 is the
// diagonal through (5, 5).
const std::vector<vertex2d> corner = {{0, 0}, {10, 0}, {10, 10}};

// A vertex must be nearer than tol, while a segment still counts at exactly tol, but not where the
// point projects onto its end. For (0, 1), vertex 0 is exactly 1 away and the first segment is met
// at its end, so the open contour misses. Closed, the diagonal is about 0.71 away and hits as the
// pair 2, 0.
TEST(contour_ops, close_to_a_point) {
  struct {
    const char *what;
    bool closed;
    vertex2d pt;
    bool hit;
    int a, b;
  } cases[] = {
      {"near the first vertex", false, {0, 0.5}, true, 0, 0},
      {"near a vertex: the vertex wins over its segments", false, {10, 0.5}, true, 1, 1},
      {"inside a segment", false, {5, 0.2}, true, 0, 1},
      {"perpendicular distance exactly tol", false, {5, 1}, true, 0, 1},
      {"exactly tol from a vertex, projecting onto the segment end", false, {0, 1}, false, -1, -1},
      {"exactly tol from a vertex, closed: the closing segment hits", true, {0, 1}, true, 2, 0},
      {"beyond the end of a segment", false, {-1, 0}, false, -1, -1},
      {"on the missing closing segment of an open contour", false, {5, 5}, false, -1, -1},
      {"on the closing segment of a closed contour", true, {5, 5}, true, 2, 0},
      {"far away", true, {30, 30}, false, -1, -1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    contour c = make(corner, k.closed);
    // Both start at end(), so a miss must leave them untouched; the index is then 3, the vertex
    // count, and the -1 entries of the table are not used.
    contour::iterator a = c.vertices.end(), b = c.vertices.end();
    EXPECT_EQ(c.close(k.pt, &a, &b, 1.0), k.hit);
    EXPECT_EQ(a - c.vertices.begin(), k.hit ? k.a : 3);
    EXPECT_EQ(b - c.vertices.begin(), k.hit ? k.b : 3);
  }
}

// The tested vertex lies on its own segments at distance 0, so pairs containing it are left out.
// In the last case vertex 1 is 0.5 from vertex 0; the pair 0, 1 is skipped, but the pair 1, 2
// still reports it.
TEST(contour_ops, close_to_an_own_vertex) {
  struct {
    const char *what;
    std::vector<vertex2d> v;
    bool closed;
    int vertex;
    bool hit;
    int a, b;
  } cases[] = {
      {"its own segments do not count", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 1, false, -1, -1},
      {"the closing pair is skipped for the first vertex",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       true,
       0,
       false,
       -1,
       -1},
      {"returning near the start", {{0, 0}, {10, 0}, {10, 10}, {0.5, 0.5}}, false, 3, true, 0, 0},
      {"lying on an earlier segment", {{0, 0}, {10, 0}, {10, 10}, {5, 0.5}}, false, 3, true, 0, 1},
      {"a neighbour within tol is still hit through its other pair", {{0, 0}, {0.5, 0}, {10, 0}}, false, 0, true, 1, 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    contour c = make(k.v, k.closed);
    // Taken from this case's own contour, since iterators of different vectors cannot be compared.
    const auto end = c.vertices.end();
    contour::iterator a = end, b = end;
    EXPECT_EQ(c.close(c.vertices.begin() + k.vertex, &a, &b, 1.0), k.hit);
    const int n = int(c.vertices.size());
    EXPECT_EQ(a - c.vertices.begin(), k.hit ? k.a : n);
    EXPECT_EQ(b - c.vertices.begin(), k.hit ? k.b : n);
  }
}

// The result is 0 for no hit, 1 for near s, 2 for near e and 3 for inside the segment. Passing
// end() for one end means it is missing: only the other vertex is tested and the segment itself
// cannot be hit.
TEST(contour_ops, close_to_segment) {
  contour c = make({{0, 0}, {10, 0}}, false);
  const auto s = c.vertices.begin(), e = c.vertices.begin() + 1, end = c.vertices.end();
  struct {
    const char *what;
    contour::iterator s, e;
    vertex2d pt;
    int where;
  } cases[] = {
      {"at s", s, e, {0.5, 0}, 1},
      {"at e", s, e, {9.5, 0.5}, 2},
      {"inside", s, e, {5, -0.9}, 3},
      {"beside, too far", s, e, {5, 1.5}, 0},
      {"on the line beyond e", s, e, {12, 0}, 0},
      {"e at the end: only s", s, end, {0.2, 0}, 1},
      {"e at the end, elsewhere", s, end, {5, 0}, 0},
      {"s at the end: only e", end, e, {10, 0.5}, 2},
      {"s at the end, on the segment", end, e, {5, 0}, 0},
      {"zero-length segment", e, e, {10, 3}, 0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(c.close_to_segment(k.pt, k.s, k.e, 1.0), k.where);
  }
}

// Makes n vertices on the x axis, so the last one lies at (n - 1) * step.
std::vector<vertex2d> line_of(int n, double step) {
  std::vector<vertex2d> v;
  for (int i = 0; i < n; ++i)
    v.push_back({i * step, 0});
  return v;
}

TEST(contour_ops, finish) {
  // The lift point (15, 0.2) falls between vertices 1 and 2, so the contour is cut to start at
  // vertex 2, (20, 0). With (10.2, 0.3) vertex 1 itself is about 0.36 away, so it is kept as the
  // new start.
  const std::vector<vertex2d> loop = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {15, 5}};
  struct {
    const char *what;
    std::vector<vertex2d> v;
    vertex2d pt;
    bool result, closed;
    std::vector<vertex2d> after;
  } cases[] = {
      {"only the tail is near the lift point", line_of(4, 10), {30, 0.5}, true, false, line_of(4, 10)},
      {"return onto the second half", line_of(10, 10), {70, 0.5}, false, false, line_of(10, 10)},
      {"return onto the first half closes and drops the lead-in",
       loop,
       {15, 0.2},
       true,
       true,
       {{20, 0}, {20, 10}, {10, 10}, {15, 5}}},
      {"return onto a vertex of the first half",
       loop,
       {10.2, 0.3},
       true,
       true,
       {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {15, 5}}},
      {"never near the stroke", loop, {50, 50}, false, false, loop},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    // Every stroke in the table starts open, so a closed result can only come from finish.
    contour c = make(k.v, false);
    EXPECT_EQ(c.finish(k.pt, 1.0), k.result);
    EXPECT_EQ(c.closed, k.closed);
    EXPECT_EQ(c.vertices, k.after);
  }
  // On a closed contour the closing segment is tried last; a lift point on it
  // cuts at the first vertex, so nothing is removed.
  contour sq = make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  EXPECT_TRUE(sq.finish({0, 5}, 1.0));
  EXPECT_TRUE(sq.closed);
  EXPECT_EQ(sq.vertices.size(), 4u);
}

// With a tolerance, points close to the chord between kept vertices go; an open line keeps its two
// ends, and a closed shape left without an area becomes empty.
TEST(contour_ops, simplify) {
  std::vector<vertex2d> wobbly = line_of(10, 1);
  // Only inner vertices are moved, by 0.1 to alternate sides, so the ends still lie on the axis.
  for (size_t i = 1; i + 1 < wobbly.size(); ++i)
    wobbly[i].y = (i % 2 ? 0.1 : -0.1);
  // The point (5, 0) is 15 / sqrt(109), about 1.44, from the chord between (0, 0) and (10, 3). It
  // therefore stays at a tolerance of 1 and goes at 1.5, while the peak, 3 above the base, stays
  // in both cases.
  const std::vector<vertex2d> bump = {{0, 0}, {5, 0}, {10, 3}, {15, 0}, {20, 0}};
  const std::vector<vertex2d> square_sides = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
  // The same square entered mid-side, so the corners are not at the ends of the walk.
  const std::vector<vertex2d> square_mid = {{5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}};
  struct {
    const char *what;
    std::vector<vertex2d> v;
    bool closed;
    double tol;
    std::vector<vertex2d> after;
  } cases[] = {
      {"straight open line keeps its ends", line_of(10, 1), false, 0.5, {{0, 0}, {9, 0}}},
      {"wobbly open line within tol", wobbly, false, 0.5, {{0, 0}, {9, 0}}},
      {"bump above tol keeps everything", bump, false, 1.0, bump},
      {"bump: side points within tol go", bump, false, 1.5, {{0, 0}, {10, 3}, {20, 0}}},
      {"closed square keeps its corners", square_sides, true, 0.5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"closed square entered mid-side", square_mid, true, 0.5, {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"tol 0 changes nothing", square_sides, true, 0, square_sides},
      {"negative tol changes nothing", bump, false, -1, bump},
      {"NaN tol changes nothing", bump, false, std::nan(""), bump},
      // tol * tol underflows to 0: no distance is below it, every vertex stays.
      {"tol too small to square keeps every vertex", square_sides, true, 1e-200, square_sides},
      {"two vertices are left alone", {{0, 0}, {0.1, 0}}, false, 5, {{0, 0}, {0.1, 0}}},
      {"closed sliver collapses to nothing", {{0, 0}, {10, 0}, {5, 0.1}}, true, 1, {}},
      {"open line shorter than tol keeps its ends", {{0, 0}, {0.1, 0}, {0.2, 0}}, false, 5, {{0, 0}, {0.2, 0}}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    contour c = make(k.v, k.closed);
    // Filled with one value per vertex so that it shows whether simplify discarded it.
    c.concavity.assign(c.vertices.size(), 1.0);
    c.simplify(k.tol);
    EXPECT_EQ(c.vertices, k.after);
    EXPECT_EQ(c.closed, k.closed);
    // Written as !(tol > 0) so that NaN counts as untouched too. Otherwise the values are dropped
    // even when every vertex stays, as with the bump at tolerance 1.
    const bool untouched = !(k.tol > 0) || k.v.size() < 3;
    EXPECT_EQ(c.concavity.size(), untouched ? k.v.size() : 0u);
  }
}

// Expects one value per vertex: 0 on the convex outline and, at the two inner corners of the
// notch, its area over the squared mouth width, 12 / 4 = 3. The reversed contour must give the
// same values, so the sign of the area may not matter.
TEST(contour_ops, update_concave) {
  struct {
    const char *what;
    std::vector<vertex2d> v;
    std::vector<double> values;
  } cases[] = {
      {"convex square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, 0, 0}},
      {"area 0", {{0, 0}, {5, 0}, {10, 0}}, {0, 0, 0}},
      {"two vertices", {{0, 0}, {5, 0}}, {0, 0}},
      // A notch 2 wide and 6 deep in the bottom side: area 12 over a mouth of 2 squared.
      {"notch", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}}, {0, 0, 0, 0, 3, 3, 0, 0}},
      {"notch, other orientation",
       {{0, 10}, {4, 10}, {4, 4}, {6, 4}, {6, 10}, {10, 10}, {10, 0}, {0, 0}},
       {0, 0, 3, 3, 0, 0, 0, 0}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    contour c = make(k.v, true);
    c.update_concave();
    // An ASSERT, because the loop below indexes concavity up to the expected count.
    ASSERT_EQ(c.concavity.size(), k.values.size());
    for (size_t i = 0; i < k.values.size(); ++i)
      EXPECT_NEAR(c.concavity[i], k.values[i], 1e-12) << "vertex " << i;
  }
}

// Only the position of each point is given; its other two members are zero fillers that these
// tests do not look at.
curve make_curve(std::vector<vertex3d> pts, bool closed) {
  curve c;
  for (const vertex3d &p : pts)
    c.points.push_back({p, vertex3d(), 0});
  c.closed = closed;
  return c;
}

// Strips the points to their positions, which can be compared and printed as plain vectors.
std::vector<vertex3d> positions(const curve &c) {
  std::vector<vertex3d> v;
  for (const surf_intersection_t &p : c.points)
    v.push_back(p.pos);
  return v;
}

TEST(curve_ops, same_operations_in_3d) {
  // A straight diagonal line in space thins to its ends; the closed flag stays.
  std::vector<vertex3d> diag;
  for (int i = 0; i < 6; ++i)
    diag.push_back({double(i), double(i), double(i)});
  curve line = make_curve(diag, false);
  line.simplify(0.1);
  EXPECT_EQ(positions(line), (std::vector<vertex3d>{{0, 0, 0}, {5, 5, 5}}));

  // A bump in z survives a tolerance below its height.
  curve bent = make_curve({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 0}, {4, 0, 0}}, false);
  // The peak is 1 from the chord between the ends and stays; the points beside it are about 0.45
  // from the new chords and go.
  bent.simplify(0.5);
  EXPECT_EQ(positions(bent), (std::vector<vertex3d>{{0, 0, 0}, {2, 0, 1}, {4, 0, 0}}));

  // The side point is 1/sqrt(5) from the chord: kept below that, dropped above.
  bent = make_curve({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 0}, {4, 0, 0}}, false);
  bent.simplify(0.4);
  EXPECT_EQ(bent.points.size(), 5u);

  curve sq = make_curve({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}, true);
  // Only (1, 0, 1), the middle of a side, is dropped; the four corners remain.
  sq.simplify(0.1);
  EXPECT_TRUE(sq.closed);
  EXPECT_EQ(positions(sq), (std::vector<vertex3d>{{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}));

  // Hit tests use the z distance too.
  curve c = make_curve({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  curve::iterator a = c.points.end(), b = c.points.end();
  // Seen from above the point lies on the first segment, so only its height of 2 makes this a
  // miss.
  EXPECT_FALSE(c.close(vertex3d(5, 0, 2), &a, &b, 1.0));
  EXPECT_TRUE(c.close(vertex3d(5, 0, 0.5), &a, &b, 1.0));
  EXPECT_EQ(a - c.points.begin(), 0);
  EXPECT_EQ(b - c.points.begin(), 1);
  // The point is 0.5 above the second vertex, and 2 means near the segment's end.
  EXPECT_EQ(c.close_to_segment(vertex3d(10, 0, 0.5), c.points.begin(), c.points.begin() + 1, 1.0), 2);
  // Appending may move the points, so a and b are no longer valid here; the hit below sets them
  // again. The new vertex hovers 0.3 above the middle of the first segment.
  c.points.push_back({vertex3d(5, 0, 0.3), vertex3d(), 0});
  EXPECT_TRUE(c.close(c.points.begin() + 3, &a, &b, 1.0));
  EXPECT_EQ(a - c.points.begin(), 0);
  EXPECT_EQ(b - c.points.begin(), 1);
}

TEST(curve_ops, finish_keeps_a_return_onto_the_second_half_open) {
  std::vector<vertex3d> pts;
  for (int i = 0; i < 10; ++i)
    pts.push_back({10.0 * i, 0, 0});
  // Starts closed, unlike the strokes in the contour table, so finish has to clear the flag
  // itself. It returns true here, where the open contour got false for the same return at x = 70.
  curve c = make_curve(pts, true);
  EXPECT_TRUE(c.finish({70, 0, 0.5}, 1.0));
  EXPECT_FALSE(c.closed);
  EXPECT_EQ(positions(c), pts);

  // A return onto the first half closes it as for a contour.
  curve d = make_curve({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {15, 5, 0}}, false);
  // The hit lies between points 1 and 2 at a height of 0.2, so the first two points are cut off as
  // the lead-in.
  EXPECT_TRUE(d.finish({15, 0, 0.2}, 1.0));
  EXPECT_TRUE(d.closed);
  EXPECT_EQ(positions(d), (std::vector<vertex3d>{{20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {15, 5, 0}}));
  // The curve is closed by now; a lift point far from it still reports false.
  EXPECT_FALSE(d.finish({50, 50, 50}, 1.0));
}

} // namespace
