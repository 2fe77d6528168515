// Contours of plane cuts against the test's own count of crossed edges:
// closed spheres, seamed spheres whose copies meet only by position, open
// hemispheres in any triangle order, and which short contours are kept.

#include "cut_fixture.h"

#include "surface/surf_plane_cut.h"

#include <gtest/gtest.h>

namespace {

// Cuts triangle meshes by planes and holds the contours against points that crossed_edges finds
// separately from the mesh. The fixture's helpers carry a world point into the pixels of a posed
// frame or a reslice plane, and expect_points then matches points whatever the start and direction
// of the contour. The chaining tests go round surfaces and hand chain_segments lists of segments
// whose end keys say which ends meet. The last test goes the whole way, from circles on frames
// through a built surface and back to a cut.
class plane_contours : public cut_fixture {
protected:
  // The plane and pixels of a frame with this pose under the current calibration.
  struct frame_view {
    vertex3d normal;
    double constant;
    matrix16d to_frame;
  };
  // The calibration is read from the resources at call time, so it must be set before the call.
  // The product p * c takes an image point through the calibration first and the pose second.
  static frame_view frame_of(std::initializer_list<float> pose) {
    matrix16d p, c;
    p.forward(pose.begin());
    c.forward(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr), res->RES_ZTRANS->read(nullptr),
              res->RES_AZIMUTH->read(nullptr), res->RES_ELEVATION->read(nullptr), res->RES_ROLL->read(nullptr));
    const matrix16d t = p * c;
    const vertex3d n = t.get_z().norm();
    // The constant makes n.x + constant = 0 hold at the frame's origin: an unturned, uncalibrated
    // frame at height 0.5 gives normal (0, 0, 1) and constant -0.5.
    return {n, -n.dot(t.get_t()), t.invertT()};
  }
  static vertex2d frame_pixel(const frame_view &f, vertex3d p) {
    const vertex3d q = f.to_frame * p;
    // The 0.01 cm pixel is fixed here, so x = 1.5 cm is column 150. q.z is dropped because points
    // on the plane have none.
    return {q.x / 0.01, q.y / 0.01};
  }
  static vertex2d plane_pixel(const reslice_info &r, vertex3d p) {
    const vertex3d right = r.up.cross(r.normal);
    // Pixel (0, 0) lies half the width and half the height back from the centre: 512 pixels of
    // 0.01 cm put it 2.56 cm away along each axis. The dot products below are distances only while
    // up and normal are perpendicular unit vectors.
    const vertex3d o = r.centre - right * (0.01 * r.width / 2) - r.up * (0.01 * r.height / 2);
    return {(p - o).dot(right) / 0.01, (p - o).dot(r.up) / 0.01};
  }

  // Every vertex of c is one of the expected points, each point once.
  static void expect_points(const contour &c, const std::vector<vertex2d> &expected) {
    // Equal counts are needed first: with them, reaching every expected point also means that no
    // vertex is a duplicate. A failure here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(c.vertices.size(), expected.size());
    std::set<size_t> met;
    for (const vertex2d &v : c.vertices) {
      size_t best = 0;
      for (size_t k = 1; k < expected.size(); ++k)
        if ((expected[k] - v).length2() < (expected[best] - v).length2()) best = k;
      EXPECT_LT((expected[best] - v).length(), 1e-6);
      met.insert(best);
    }
    EXPECT_EQ(met.size(), expected.size());
  }
};

TEST_F(plane_contours, a_sphere_cut_through_its_middle_is_one_closed_contour_with_a_point_per_crossed_edge) {
  const test_mesh m = icosphere(3, 1.0);
  const auto s = surface_of(m);
  res->RES_XTRANS->write(0.05);
  res->RES_ZTRANS->write(0.01);
  res->RES_ROLL->write(7.0);
  // The table's copies share these arrays instead of owning them, so both lists must outlive it.
  const std::initializer_list<float> level = {0, 0, 0.0123f, 0, 0, 0}, tilted = {0.01f, -0.02f, 0.03f, 20, 35, 10};
  add_frame(level);
  const int turned = add_frame(tilted);
  // Frame -1 stands for the current frame, so that case must give the tilted pose's points and not
  // those of frame 0.
  res->RES_BUF_CURRENT_FRAME->write((long)turned);
  reslice_info oblique = plane({0.3, 0.2, 0.9}, {0.01, 0.02, -0.05}, {0, 0.9, -0.2});
  struct sphere_case {
    const char *what;
    int frame;
    reslice_info *plane;
    std::initializer_list<float> pose;
  };
  const sphere_case cases[] = {
      {"a level frame", 0, nullptr, level},
      {"a turned frame", turned, nullptr, tilted},
      {"the current frame", -1, nullptr, tilted},
      {"an oblique reslice plane", -1, &oblique, {}},
  };
  for (const sphere_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<vertex2d> expected;
    if (c.plane) {
      for (const edge_crossing &e : crossed_edges(m, c.plane->normal, c.plane->offset))
        expected.push_back(plane_pixel(*c.plane, e.at));
    } else {
      const frame_view f = frame_of(c.pose);
      for (const edge_crossing &e : crossed_edges(m, f.normal, f.constant))
        expected.push_back(frame_pixel(f, e.at));
    }
    // Guards against a plane that misses the mesh, where comparing two empty lists would prove
    // nothing.
    ASSERT_GT(expected.size(), 20u);
    // The tolerance of 0 keeps every crossing; a larger one would thin the contour below one point
    // per crossed edge.
    const auto set = s->intersection_contour(c.frame, c.plane, 1, c.plane ? c.plane->offset : 0.0, 0.0);
    ASSERT_EQ(set->contours.size(), 1u);
    const contour &cut = set->contours[0];
    EXPECT_TRUE(cut.closed);
    expect_points(cut, expected);
    EXPECT_GT((cut.vertices.front() - cut.vertices.back()).length(), 1e-6); // the first point is not repeated

    // Step 2 halves every point.
    const auto half = s->intersection_contour(c.frame, c.plane, 2, c.plane ? c.plane->offset : 0.0, 0.0);
    ASSERT_EQ(half->contours.size(), 1u);
    for (vertex2d &e : expected)
      e = e / 2;
    expect_points(half->contours[0], expected);
  }
}

TEST_F(plane_contours, seam_copies_are_joined_by_position) {
  test_mesh m = uv_mesh(32, 8, true, true, 1.0);
  reslice_info across = plane({1, 0, 0}, {0.0137, 0, 0}, {0, 0, 1});
  std::vector<vertex2d> expected;
  for (const edge_crossing &e : crossed_edges(m, across.normal, across.offset))
    expected.push_back(plane_pixel(across, e.at));
  for (unsigned seed = 0; seed < 5; ++seed) {
    SCOPED_TRACE(seed);
    // Seed 0 takes the mesh as built, and each later seed shuffles the order left by the one
    // before. The expected points stay valid because they do not depend on triangle order.
    if (seed) m.shuffle(seed);
    const auto set = surface_of(m)->intersection_contour(-1, &across, 1, across.offset, 0.0);
    ASSERT_EQ(set->contours.size(), 1u);
    EXPECT_TRUE(set->contours[0].closed);
    expect_points(set->contours[0], expected);
  }
}

TEST_F(plane_contours, a_hemisphere_cut_across_its_rim_is_one_open_contour_in_any_triangle_order) {
  test_mesh m = uv_mesh(48, 12, false, false, 1.0);
  reslice_info across = plane({1, 0, 0}, {0.0137, 0, 0}, {0, 0, 1});
  std::vector<vertex2d> expected, rim;
  for (const edge_crossing &e : crossed_edges(m, across.normal, across.offset)) {
    expected.push_back(plane_pixel(across, e.at));
    // A crossed edge on the boundary is where the cut runs off the surface, so these points must
    // be the ends of the open contour.
    if (e.boundary) rim.push_back(expected.back());
  }
  ASSERT_EQ(rim.size(), 2u);
  for (unsigned seed = 0; seed < 10; ++seed) {
    SCOPED_TRACE(seed);
    if (seed) m.shuffle(seed);
    const auto set = surface_of(m)->intersection_contour(-1, &across, 1, across.offset, 0.0);
    ASSERT_EQ(set->contours.size(), 1u);
    const contour &cut = set->contours[0];
    EXPECT_FALSE(cut.closed);
    expect_points(cut, expected);
    // Both ends on the rim, one at each crossing.
    contour ends;
    // Wrapping the ends in a contour lets either come first, yet fails if both sit at the same rim
    // crossing.
    ends.vertices = {cut.vertices.front(), cut.vertices.back()};
    expect_points(ends, rim);
  }
}

// Segments through the points in order, each point on its own edge; closed
// adds the segment from the last point back to the first.
std::vector<int_segment_t> chain_of(const std::vector<vertex2d> &pts, bool closed) {
  std::vector<int_segment_t> s;
  // Three open points give two segments; four closed points give four, the last from point 3 to
  // point 0. Comparing k + 1 avoids subtracting from an unsigned size, so an empty list gives no
  // segments.
  for (size_t k = 0; k + 1 < pts.size() + (closed ? 1 : 0); ++k) {
    const size_t next = (k + 1) % pts.size();
    s.push_back({pts[k], pts[next], (int64_t)k, (int64_t)next});
  }
  return s;
}

TEST_F(plane_contours, a_contour_down_to_two_points_is_kept_only_when_open) {
  const std::vector<vertex2d> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The middle points lie only 0.01 off the line between the ends, so a tolerance of 1.0 reduces
  // both this and the open line to two points. Closed, that encloses nothing and is dropped.
  const std::vector<vertex2d> sliver = {{0, 0}, {5, 0.01}, {10, 0}, {5, -0.01}};
  const std::vector<vertex2d> line = {{0, 0}, {5, 0.01}, {10, 0}};
  struct keep_case {
    const char *what;
    std::vector<int_segment_t> segments;
    double tolerance;
    size_t points; // 0: dropped
    bool closed;
  };
  const keep_case cases[] = {
      {"a closed square", chain_of(square, true), 0.1, 4, true},
      {"a closed sliver", chain_of(sliver, true), 1.0, 0, false},
      {"an open line", chain_of(line, false), 1.0, 2, false},
      {"a closed pair", chain_of({{0, 0}, {3, 4}}, true), 0.0, 0, false},
      {"one open segment", chain_of({{0, 0}, {3, 4}}, false), 0.0, 2, false},
      {"a segment of no length", {{{1, 1}, {1, 1}, 4, 5}}, 0.0, 0, false},
  };
  for (const keep_case &c : cases) {
    SCOPED_TRACE(c.what);
    contour_set out;
    chain_segments(c.segments, c.tolerance, &out);
    // For a dropped case the table's closed flag is not looked at.
    if (!c.points) {
      EXPECT_TRUE(out.contours.empty());
      continue;
    }
    ASSERT_EQ(out.contours.size(), 1u);
    EXPECT_EQ(out.contours[0].vertices.size(), c.points);
    EXPECT_EQ(out.contours[0].closed, c.closed);
  }
}

TEST_F(plane_contours, an_open_chain_is_found_from_any_segment) {
  // Five segments of one open polyline listed from the middle out: the chain
  // runs forward to one end, then back from its start to the other.
  const std::vector<vertex2d> pts = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 3}};
  std::vector<int_segment_t> s = chain_of(pts, false);
  // The swaps leave the segments in the order 2, 4, 0, 3, 1, so chaining starts between points 2
  // and 3 with neighbours on both sides.
  std::swap(s[0], s[2]);
  std::swap(s[1], s[4]);
  contour_set out;
  chain_segments(s, 0.0, &out);
  ASSERT_EQ(out.contours.size(), 1u);
  EXPECT_FALSE(out.contours[0].closed);
  EXPECT_EQ(out.contours[0].vertices, pts);
}

TEST_F(plane_contours, several_contours_survive_the_compaction) {
  // Forty separate squares, their segments interleaved, so that the list is
  // compacted several times while they are chained.
  std::vector<int_segment_t> s;
  // With the side as the outer loop, consecutive sides of one square stand 40 places apart in the
  // list.
  for (int side = 0; side < 4; ++side)
    for (int q = 0; q < 40; ++q) {
      const std::vector<vertex2d> sq = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
      const vertex2d at(10.0 * q, 0);
      // Each square owns four keys, so none join across squares: square 2 has 8 to 11, and its
      // last side runs from 11 back to 8.
      const int64_t key = 4 * q;
      s.push_back({sq[side] + at, sq[(side + 1) % 4] + at, key + side, key + (side + 1) % 4});
    }
  contour_set out;
  chain_segments(s, 0.0, &out);
  ASSERT_EQ(out.contours.size(), 40u);
  for (int q = 0; q < 40; ++q) {
    // Contours are expected in the order of their first segments, which are the bottom sides of
    // squares 0 to 39, so contour q starts at (10q, 0).
    const contour &c = out.contours[q];
    EXPECT_TRUE(c.closed);
    ASSERT_EQ(c.vertices.size(), 4u);
    EXPECT_EQ(c.vertices[0], vertex2d(10.0 * q, 0)) << q;
    EXPECT_NEAR(std::fabs(c.area()), 16.0, 1e-12) << q;
  }
}

TEST_F(plane_contours, a_built_surface_meets_the_contour_it_was_built_from) {
  // A 1 cm sphere contoured on frames 0.1 cm apart; the cut of the middle
  // frame follows its circle.
  scales(0.01, 0.1);
  // Stopping at 0.9 cm keeps the radius above zero: the end circles still measure about 43.6
  // pixels.
  for (int k = -9; k <= 9; ++k) {
    const double z = 0.1 * k;
    const int f = add_frame({0, 0, float(z), 0, 0, 0});
    object().insert_at_frame(f, circle(150, 150, std::sqrt(1 - z * z) / 0.01));
  }
  const auto s = build(2);
  ASSERT_GT(s->get_surf()->nt, 0);
  // Frame 9 is k = 0, at height 0, where the circle has its full radius of 100 pixels.
  res->RES_BUF_CURRENT_FRAME->write(9L);
  const auto set = s->intersection_contour(-1, nullptr, 1, 0.0, 0.1);
  ASSERT_EQ(set->contours.size(), 1u);
  EXPECT_TRUE(set->contours[0].closed);
  EXPECT_GT(set->contours[0].vertices.size(), 50u);
  for (const vertex2d &v : set->contours[0].vertices)
    EXPECT_NEAR((v - vertex2d(150, 150)).length(), 100, 1.5);
  // Its rows pair up across the circle.
  const auto rows = s->intersection(-1, nullptr, 1, 0.0);
  ASSERT_TRUE(rows);
  // Row 150 runs through the circle's centre, so its crossings fall at 150 - 100 and 150 + 100.
  const std::vector<int32_t> &middle = (*rows)[150];
  ASSERT_EQ(middle.size(), 2u);
  EXPECT_NEAR(middle[0], 50, 2);
  EXPECT_NEAR(middle[1], 250, 2);
}

} // namespace
