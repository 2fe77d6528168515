// Crossings of a slice with a frame's slab, their polygon, clipping, and the
// row-span lists of surface cuts.

#include "reslice_fixture.h"

#include <random>

namespace {

// Checks the geometry steps one at a time on a private engine, calling them directly instead of
// through a built image. find_intersections collects where a slice meets the box that a frame's
// slab forms, order_intersections turns those points into a polygon, and clip_intersection_to_poly
// cuts it to the image. The span tests work on lists with one row per image row, each row holding
// ascending pairs of first and last column, both inclusive.
class reslice_geometry : public reslice_fixture {
protected:
  void SetUp() override {
    reslice_fixture::SetUp();
    res->RES_BUF_WIDTH->write(64);
    res->RES_BUF_HEIGHT->write(48);
    // No frames are loaded, so the pixel sizes are set by hand: 64 x 48 pixels at 0.05 and 0.07 cm
    // make a frame of 3.2 by 3.36 cm. The two differ so that swapping the axes would show.
    engine = std::make_unique<reslice_internals>(-1, 512, 512);
    engine->xscale = 0.05;
    engine->yscale = 0.07;
  }
  void TearDown() override {
    engine.reset();
    reslice_fixture::TearDown();
  }
  static std::unique_ptr<span_rows> rows(std::vector<std::vector<int32_t>> r) {
    return std::make_unique<span_rows>(std::move(r));
  }
  std::unique_ptr<reslice_internals> engine;
};

TEST_F(reslice_geometry, unions_join_overlapping_and_touching_spans) {
  struct union_case {
    const char *name;
    std::vector<int32_t> into, from, want;
  };
  // Ends are inclusive, so {5, 9} and {10, 12} touch and join into {5, 12}, while {1, 2} and {10,
  // 12} stay apart.
  const union_case cases[] = {
      {"touching on the right", {5, 9}, {10, 12}, {5, 12}},
      {"filling a gap", {5, 7, 10, 12}, {8, 9}, {5, 9, 10, 12}},
      {"into empty", {}, {3, 4}, {3, 4}},
      {"from empty", {3, 4}, {}, {3, 4}},
      {"before everything", {10, 12}, {1, 2}, {1, 2, 10, 12}},
      {"after everything", {1, 2}, {10, 12}, {1, 2, 10, 12}},
      {"over several", {1, 2, 5, 6, 9, 10}, {2, 9}, {1, 10}},
  };
  for (const union_case &c : cases) {
    SCOPED_TRACE(c.name);
    // The second row has nothing to add, so it must come out unchanged whatever happens in the
    // first.
    auto into = rows({c.into, {7, 8}}), from = rows({c.from, {}});
    engine->add_intersections(into, from);
    EXPECT_EQ((*into)[0], c.want);
    EXPECT_EQ((*into)[1], (std::vector<int32_t>{7, 8}));
    EXPECT_EQ((*from)[0], c.from);
  }
  std::unique_ptr<span_rows> none;
  auto some = rows({{1, 2}});
  engine->add_intersections(none, some);
  EXPECT_EQ(none, nullptr);
}

TEST_F(reslice_geometry, complements_lie_within_the_sample_columns) {
  engine->xy_res = 2; // 512 pixels wide: columns 0 to 255
  // Rows run from empty to full: an empty one complements to {0, 255}, and {3, 4} leaves {0, 2, 5,
  // 255}, since neither end of a span belongs to its complement.
  auto spans = rows({{}, {0, 10, 20, 255}, {3, 4}, {0, 255}});
  engine->invert_intersections(spans);
  EXPECT_EQ(*spans, (span_rows{{0, 255}, {11, 19}, {0, 2, 5, 255}, {}}));
  reslice_internals::delete_intersections(spans);
  EXPECT_EQ(spans, nullptr);
}

TEST_F(reslice_geometry, a_slice_parallel_to_the_frame_inside_its_slab_gives_the_frame) {
  // Frame pixels as sample units: origin at the frame's corner, 0.01 cm off its plane.
  const vertex3d origin(0, 0, 0.01), column(1, 0, 0), row(0, 1, 0);
  vertex2d p[100];
  int crossing[12];
  // One entry for each of the box's twelve edges, preset to -1, which stands for an edge without a
  // crossing.
  std::fill(crossing, crossing + 12, -1);
  int n = engine->find_intersections(&origin, &column, &row, p, crossing, 0.02);
  ASSERT_EQ(n, 4);
  for (int e = 4; e < 12; ++e)
    EXPECT_EQ(crossing[e], -1);
  reslice_internals::order_intersections(p, crossing, n);
  EXPECT_NEAR(p[0].x, 0, 1e-9);
  // The far sides are pulled in by 1e-5 cm, here 0.0002 pixels, giving x = 63.9998 rather than 64.
  EXPECT_NEAR(p[2].x, 64 - 1e-5 / 0.05, 1e-9);
  EXPECT_NEAR(p[1].y, 48 - 1e-5 / 0.07, 1e-9);
  EXPECT_NEAR(p[3].y, 0, 1e-9);
  std::fill(crossing, crossing + 12, -1);
  const vertex3d outside(0, 0, 0.03);
  EXPECT_EQ(engine->find_intersections(&outside, &column, &row, p, crossing, 0.02), 0);
}

TEST_F(reslice_geometry, random_slices_give_convex_polygons_inside_the_image) {
  log_capture log;
  std::mt19937_64 rng(32);
  std::uniform_real_distribution<double> u(-1, 1);
  const double w = 64 * 0.05, h = 48 * 0.07;
  // The 80 x 60 image grown by 1e-5 on each side; the bounds asserted below allow 1e-9 more for
  // rounding.
  const vertex2d clip[4] = {{-1e-5, -1e-5}, {80 + 1e-5, -1e-5}, {80 + 1e-5, 60 + 1e-5}, {-1e-5, 60 + 1e-5}};
  long polygons = 0, corners = 0;
  for (int i = 0; i < 100000; ++i) {
    // Orthogonal steps of one sample length (0.03 cm), turned at random.
    vertex3d a(u(rng), u(rng), u(rng));
    vertex3d b(u(rng), u(rng), u(rng));
    // The random draws above are still consumed, so the other slices don't depend on this
    // replacement.
    if (i % 97 == 0) a = vertex3d(0, 0, 1), b = vertex3d(1, 0, 0); // edge-on slices through corners
    a = a.norm();
    // Takes out b's part along a, which gives a right angle only because a already has unit
    // length.
    b = (b - a * b.dot(a)).norm();
    const double step = 0.03, slab = 0.001 + std::fabs(u(rng)) * 0.2;
    const vertex3d o_cm(w / 2 + u(rng) * w, h / 2 + u(rng) * h, u(rng) * 0.3);
    // The sample grid's origin placed so the slice passes near the box.
    const vertex3d origin_cm = o_cm - a * (40 * step) - b * (30 * step);
    // Only x and y become pixels; z stays in centimetres, the unit of the slab.
    auto to_frame = [&](const vertex3d &v) { return vertex3d(v.x / 0.05, v.y / 0.07, v.z); };
    const vertex3d origin = to_frame(origin_cm), column = to_frame(a * step), row = to_frame(b * step);
    vertex2d p[100];
    int crossing[12];
    std::fill(crossing, crossing + 12, -1);
    int n = engine->find_intersections(&origin, &column, &row, p, crossing, slab);
    ASSERT_LE(n, 12);
    // Ordering also puts the used entries back to -1, which the loop below checks on all twelve
    // edges.
    reslice_internals::order_intersections(p, crossing, n);
    for (int e = 0; e < 12; ++e)
      ASSERT_EQ(crossing[e], -1);
    n = reslice_internals::clip_intersection_to_poly(p, n, clip, 4);
    if (n < 3) continue;
    ++polygons;
    // A plane cuts a box in at most six corners, so more than six means that clipping added some.
    if (n > 6) ++corners;
    double sign = 0;
    for (int k = 0; k < n; ++k) {
      ASSERT_GE(p[k].x, -1e-5 - 1e-9);
      ASSERT_LE(p[k].x, 80 + 1e-5 + 1e-9);
      ASSERT_GE(p[k].y, -1e-5 - 1e-9);
      ASSERT_LE(p[k].y, 60 + 1e-5 + 1e-9);
      const vertex2d e1 = p[(k + 1) % n] - p[k], e2 = p[(k + 2) % n] - p[(k + 1) % n];
      const double c = e1.cross(e2);
      // Nearly straight or vanishing corners have a cross product of rounding noise, whose sign
      // says nothing. The limit grows with the squared edge lengths, as the product itself does.
      if (std::fabs(c) < 1e-7 * (1 + e1.length2() + e2.length2())) continue;
      // The first clear turn sets the direction, so either winding passes as long as it never
      // reverses.
      if (sign == 0) sign = c;
      ASSERT_GT(c * sign, 0) << "slice " << i << " is not convex at vertex " << k;
    }
  }
  // Without these counts the test would also pass if every slice missed the frame.
  EXPECT_GT(polygons, 10000);
  EXPECT_GT(corners, 0);
  EXPECT_FALSE(log.contains("Mistake 2 in order_intersections")) << log.dump();
}

TEST_F(reslice_geometry, clipping_keeps_what_lies_inside_and_reports_nothing_else) {
  const vertex2d clip[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The triangle's part inside is the rectangle from (0, 0) to (10, 5).
  vertex2d tri[100] = {{-5, 5}, {5, -5}, {15, 5}};
  const int n = reslice_internals::clip_intersection_to_poly(tri, 3, clip, 4);
  double area = 0;
  for (int k = 0; k < n; ++k)
    area += tri[k].cross(tri[(k + 1) % n]) / 2;
  EXPECT_NEAR(std::fabs(area), 50, 1e-9);
  vertex2d away[100] = {{20, 20}, {30, 20}, {30, 30}};
  EXPECT_EQ(reslice_internals::clip_intersection_to_poly(away, 3, clip, 4), 0);
  vertex2d kept[100] = {{1, 1}, {2, 1}, {2, 2}};
  // A clip polygon without corners cuts nothing away, so all three points remain.
  EXPECT_EQ(reslice_internals::clip_intersection_to_poly(kept, 3, clip, 0), 3);
  EXPECT_EQ(reslice_internals::clip_intersection_to_poly(kept, 0, clip, 4), 0);
}

} // namespace
