// Row lists of plane cuts: how many lists each plane gives, which rows a
// step samples, how odd rows are paired, which pixels the exports' runs take,
// where a triangle touching the plane crosses it, that a point within rounding
// of the plane lies on it, a box ending on a turned frame, and the planes that
// are not there.

#include "cut_fixture.h"

#include "resources/frame_pose.h"
#include "surface/surf_plane_cut.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using rows_t = std::vector<std::vector<int32_t>>;

class plane_rows : public cut_fixture {};

// The box 10.3..30.8 x 5.2..20.7 pixels (0.01 cm) across the plane z = 0: its
// sides cross pixel-centre columns 9.8 and 30.3 on rows 4.7 to 20.2.
TEST_F(plane_rows, a_box_lists_its_sides_on_every_sampled_row) {
  const auto s = surface_of(box(0.103, 0.308, 0.052, 0.207, 0.1));
  add_frame({0, 0, 0, 0, 0, 0});   // frame 0: the plane z = 0, pixels as the world
  add_frame({0, 0, 0.5, 0, 0, 0}); // frame 1: above the box
  // Pixel (0, 0) of this 512 x 512 plane is the world's origin, as for the frames.
  reslice_info z0 = plane({0, 0, 1}, {2.56, 2.56, 0}, {0, 1, 0});
  reslice_info short_plane = plane({0, 0, 1}, {2.56, 0.5, 0}, {0, 1, 0}, 512, 100);
  struct row_case {
    const char *what;
    int frame;
    reslice_info *plane;
    int step;
    double offset;
    size_t count;
    int first, last; // rows holding crossings
    std::vector<int32_t> crossings;
  };
  const row_case cases[] = {
      {"reslice plane", -1, &z0, 1, 0.0, 513, 5, 20, {10, 30}},
      {"frame 0", 0, nullptr, 1, 0.0, 512, 5, 20, {10, 30}},
      {"current frame", -1, nullptr, 1, 0.0, 512, 5, 20, {10, 30}},
      // A reslice's sample stands at its block's centre (2r + 1): row 10's,
      // at 21 pixels, lies past the box's side at 20.7.
      {"reslice plane, step 2", -1, &z0, 2, 0.0, 257, 3, 9, {5, 15}},
      {"frame 0, step 2", 0, nullptr, 2, 0.0, 256, 3, 10, {5, 15}},
      {"frame 0, step 3", 0, nullptr, 3, 0.0, 171, 2, 6, {3, 10}},
      {"reslice plane moved within the box", -1, &z0, 1, 0.05, 513, 5, 20, {10, 30}},
      {"reslice plane moved past the box", -1, &z0, 1, 0.15, 513, 1, 0, {}},
      {"offset ignored for frames", 0, nullptr, 1, 0.15, 512, 5, 20, {10, 30}},
      {"frame 1 misses", 1, nullptr, 1, 0.0, 512, 1, 0, {}},
      {"plane 100 high", -1, &short_plane, 1, 0.0, 101, 5, 20, {10, 30}},
  };
  for (const row_case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows = s->intersection(c.frame, c.plane, c.step, c.offset);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), c.count);
    for (size_t r = 0; r < rows->size(); ++r)
      EXPECT_EQ((*rows)[r], (int)r >= c.first && (int)r <= c.last ? c.crossings : std::vector<int32_t>()) << r;
  }
}

TEST_F(plane_rows, a_surface_without_triangles_gives_empty_rows) {
  const auto s = surface_of(test_mesh());
  add_frame({0, 0, 0, 0, 0, 0});
  res->RES_BUF_HEIGHT->write(64);
  const auto rows = s->intersection(0, nullptr, 1, 0.0);
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, rows_t(64));
}

TEST_F(plane_rows, odd_rows_drop_a_twin_or_take_the_row_above) {
  struct tidy_case {
    const char *what;
    rows_t in, out;
  };
  const tidy_case cases[] = {
      {"a twin is dropped", {{3, 7, 7}}, {{3, 7}}},
      {"sorted first", {{7, 3, 7, 12, 1}}, {{1, 3, 7, 12}}},
      {"only the first twin", {{9, 5, 3, 5, 9}}, {{3, 5, 9, 9}}},
      {"no twin: the first row empties", {{3, 5, 9}}, {{}}},
      {"no twin: the row above", {{1, 2}, {3, 5, 9}}, {{1, 2}, {1, 2}}},
      {"the row above as already paired", {{4, 1, 4}, {2}, {6, 3, 8}}, {{1, 4}, {1, 4}, {1, 4}}},
      {"even rows are only sorted", {{8, 2}, {}, {5, 5}}, {{2, 8}, {}, {5, 5}}},
  };
  for (const tidy_case &c : cases) {
    SCOPED_TRACE(c.what);
    rows_t rows = c.in;
    tidy_rows(rows);
    EXPECT_EQ(rows, c.out);
  }
}

TEST_F(plane_rows, export_runs_take_the_pixels_whose_centres_lie_inside) {
  // Crossings in pixels with centres at whole numbers, as the cut gives them.
  struct centre_case {
    const char *what;
    std::vector<std::vector<double>> crossings;
    rows_t runs;
  };
  const centre_case cases[] = {
      {"partly covered ends left out", {{2.3, 7.6}}, {{3, 7}}},
      {"a centre on a crossing is in", {{2.0, 7.0}}, {{2, 7}}},
      {"no centre between", {{2.3, 2.6}}, {{}}},
      {"sorted, two runs", {{9.5, 1.2, 4.8, 12.1}}, {{2, 4, 10, 12}}},
      {"negative columns", {{-3.5, -0.2}}, {{-3, -1}}},
      {"a twin within rounding is dropped", {{3.2, 7.4, 7.4 + 1e-12}}, {{4, 7}}},
      {"no twin: the row above", {{1.5, 3.5}, {3.1, 5.2, 9.9}}, {{2, 3}, {2, 3}}},
      {"no twin in the first row: empty", {{3.1, 5.2, 9.9}}, {{}}},
      {"far outside stays on its side", {{-1e12, 1e12}}, {{INT32_MIN, INT32_MAX}}},
  };
  for (const centre_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<double>> crossings = c.crossings;
    rows_t runs{{99}};
    centre_rows(crossings, &runs);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST_F(plane_rows, crossings_far_outside_the_image_stay_on_their_side) {
  // Pixel sizes read from a damaged file can put crossings anywhere: they are
  // listed as far as a row list reaches, only on rows that exist, and never
  // as values that are not numbers.
  const double nan = std::nan(""), inf = INFINITY;
  struct far_case {
    const char *what;
    vertex2d p, q;
    rows_t rows;
  };
  const far_case cases[] = {
      {"far right", {1e12, 0}, {1e12, 2}, {{INT32_MAX}, {INT32_MAX}, {INT32_MAX}, {}}},
      {"far left", {-1e12, 1}, {-1e12, 1.5}, {{}, {INT32_MIN}, {}, {}}},
      {"across every row", {3, -1e18}, {3, 1e18}, {{3}, {3}, {3}, {3}}},
      {"not a number", {nan, 0}, {5, 3}, {{}, {}, {}, {}}},
      {"infinite", {2, 0}, {inf, 3}, {{}, {}, {}, {}}},
  };
  for (const far_case &c : cases) {
    SCOPED_TRACE(c.what);
    rows_t rows(4);
    add_row_crossings(rows, c.p, c.q, 1);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(plane_rows, a_point_on_the_plane_counts_as_below_it) {
  // One triangle over the plane z = 0, its corners at heights a, b, c.
  struct touch_case {
    double a, b, c;
    std::vector<vertex3d> points; // as the corners' (x, y) and the height 0
    std::vector<std::pair<int64_t, int64_t>> edges;
  };
  const touch_case cases[] = {
      {0, 1, 1, {{0, 0, 0}, {0, 0, 0}}, {{0, 1}, {0, 2}}}, // at the vertex, twice
      {1, 0, 0, {{1, 0, 0}, {0, 1, 0}}, {{0, 1}, {0, 2}}},
      {0, 0, 1, {{0, 0, 0}, {1, 0, 0}}, {{0, 2}, {1, 2}}},
      {-1, 1, 1, {{0.5, 0, 0}, {0, 0.5, 0}}, {{0, 1}, {0, 2}}},
      {1, -3, 1, {{0.25, 0, 0}, {0.25, 0.75, 0}}, {{0, 1}, {1, 2}}},
      {0, 0, 0, {}, {}},
      {1, 1, 1, {}, {}},
      {-1, -1, 0, {}, {}},
  };
  for (const touch_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.c);
    test_mesh m;
    m.add({0, 0, c.a});
    m.add({1, 0, c.b});
    m.add({0, 1, c.c});
    m.tri(0, 1, 2);
    const auto s = surface_of(m);
    const plane_crossings x = cut_triangles(*s->get_surf(), vertex3d(0, 0, 1), 0.0);
    ASSERT_EQ(x.points.size(), c.points.size());
    ASSERT_EQ(x.keys.size(), c.edges.size());
    for (size_t k = 0; k < c.points.size(); ++k) {
      EXPECT_NEAR((x.points[k] - c.points[k]).length(), 0, 1e-15) << k;
      EXPECT_EQ(x.keys[k], c.edges[k].first + (c.edges[k].second << 32)) << k;
    }
  }
}

TEST_F(plane_rows, a_point_within_rounding_of_the_plane_counts_as_on_it) {
  // One triangle at the plane z = 12.5, its corners at heights 12.5 + a, b, c:
  // the points of a cap placed in a turned frame's plane land a rounding error
  // or so either side of it.
  const double ulp = std::nextafter(12.5, 13.0) - 12.5;
  struct near_case {
    const char *what;
    double a, b, c;
    size_t crossings; // all at the corner on the plane, when there are any
  };
  const near_case cases[] = {
      {"a cap a rounding error above", ulp, 2 * ulp, 0, 0},
      {"a cap either side", ulp, -ulp, 0, 0},
      {"a cap rounding below", -2 * ulp, -ulp, -ulp, 0},
      {"a side rising from a rim point above", ulp, 0.1, 0.1, 2},
      {"a side rising from a rim point below", -ulp, 0.1, 0.1, 2},
      {"a side falling from a rim point above", ulp, -0.1, -0.1, 0},
      {"a micrometre is not a rounding error", 1e-4, 1e-4, 0, 2},
  };
  for (const near_case &c : cases) {
    SCOPED_TRACE(c.what);
    test_mesh m;
    m.add({0, 0, 12.5 + c.a});
    m.add({1, 0, 12.5 + c.b});
    m.add({0, 1, 12.5 + c.c});
    m.tri(0, 1, 2);
    const auto s = surface_of(m);
    const plane_crossings x = cut_triangles(*s->get_surf(), vertex3d(0, 0, 1), -12.5);
    ASSERT_EQ(x.points.size(), c.crossings);
    const vertex3d corner = c.c == 0 ? vertex3d(0, 1, 12.5) : vertex3d(0, 0, 12.5);
    for (const vertex3d &p : x.points)
      EXPECT_NEAR((p - corner).length(), 0, 1e-12);
  }
}

// The box 10.7..30.2 x 5.2..20.7 pixels (0.01 cm) of a frame, standing on the
// frame's plane or hanging below it, placed in the world through the frame's
// pose: plain, or turned as an oblique volume's frames are.
TEST_F(plane_rows, a_box_ending_on_a_turned_frame_fills_it_by_pixel_centres) {
  struct end_case {
    const char *what;
    std::vector<float> pose;
    double z0, z1; // the box's extent from the plane, cm
    bool cut;      // the cut with the plane's points on its negative side meets the box
  };
  const end_case cases[] = {
      {"plain frame, standing on it", {0, 0, 0, 0, 0, 0}, 0, 0.1, true},
      {"plain frame, hanging below", {0, 0, 0, 0, 0, 0}, -0.1, 0, false},
      {"turned frame, standing on it", {1.3f, -0.7f, 2.1f, 14, 9, 0}, 0, 0.1, true},
      {"turned frame, hanging below", {1.3f, -0.7f, 2.1f, 14, 9, 0}, -0.1, 0, false},
      {"turned three ways, standing on it", {-4.2f, 3.3f, 7.9f, -31, 17, 23}, 0, 0.1, true},
      {"turned three ways, hanging below", {-4.2f, 3.3f, 7.9f, -31, 17, 23}, -0.1, 0, false},
  };
  for (const end_case &c : cases) {
    SCOPED_TRACE(c.what);
    bufp->images.clear();
    bufp->positions.clear();
    add_frame({c.pose[0], c.pose[1], c.pose[2], c.pose[3], c.pose[4], c.pose[5]});
    const matrix16d to_world = frame_to_world(bufp->positions[0].get());
    test_mesh m = box(0.107, 0.302, 0.052, 0.207, 1);
    for (point_t &p : m.points)
      p.pos = to_world * vertex3d(p.pos.x, p.pos.y, p.pos.z > 0 ? c.z1 : c.z0);
    surface_interp *&slot = res->RES_SURFACE->read(nullptr)[0];
    delete slot;
    slot = surface_of(m).release(); // the catalogue frees it

    // The display's rows: crossings rounded to the nearest column.
    const auto rows = slot->intersection(0, nullptr, 1, 0.0);
    ASSERT_TRUE(rows);
    const std::vector<int32_t> sides{10, 30}, face{11, 29}, none;
    for (size_t r = 0; r < rows->size(); ++r)
      EXPECT_EQ((*rows)[r], c.cut && r >= 5 && r <= 20 ? sides : none) << r;
    // The exports' rows: the whole face from either side, the pixels whose
    // centres (10.5 ... 29.5, 5.5 ... 20.5) lie on it.
    rows_t runs;
    ASSERT_TRUE(surface_rows(0, 0, &runs));
    ASSERT_EQ(runs.size(), rows->size());
    for (size_t r = 0; r < runs.size(); ++r)
      EXPECT_EQ(runs[r], r >= 5 && r <= 20 ? face : none) << r;
  }
}

TEST_F(plane_rows, planes_that_are_not_there_give_nothing) {
  const auto s = surface_of(icosphere(2, 1.0));
  add_frame({0, 0, 0, 0, 0, 0});
  const int unposed = add_unposed_frame();
  reslice_info unplaced = plane({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
  unplaced.located = false;
  reslice_info no_builder = plane({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
  no_builder.engine = nullptr;
  struct missing_case {
    const char *what;
    int frame;
    reslice_info *plane;
    bool positions = true;
    long current = 0;
  };
  const missing_case cases[] = {
      {"a plane not placed", 0, &unplaced},
      {"a plane without a builder", 0, &no_builder},
      {"frame -2", -2, nullptr},
      {"a frame past the last", 2, nullptr},
      {"a frame without a pose", unposed, nullptr},
      {"the current frame without a pose", -1, nullptr, true, unposed},
      {"the current frame past the poses", -1, nullptr, true, 7},
      {"positions not recorded", -1, nullptr, false},
  };
  for (const missing_case &c : cases) {
    SCOPED_TRACE(c.what);
    res->RES_POS_REC->write(c.positions);
    res->RES_BUF_CURRENT_FRAME->write(c.current);
    EXPECT_EQ(s->intersection(c.frame, c.plane, 1, 0.0), nullptr);
    const auto set = s->intersection_contour(c.frame, c.plane, 1, 0.0, 0.1);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->contours.empty());
    EXPECT_EQ(set->frame, -1);
    EXPECT_EQ(set->area, -1.0);
  }
  // The same surface on a plane that is there.
  res->RES_POS_REC->write(true);
  res->RES_BUF_CURRENT_FRAME->write(0L);
  EXPECT_NE(s->intersection(-1, nullptr, 1, 0.0), nullptr);
  EXPECT_EQ(s->intersection_contour(-1, nullptr, 1, 0.0, 0.1)->contours.size(), 1u);
}

} // namespace
