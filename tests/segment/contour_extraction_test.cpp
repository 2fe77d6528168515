// Outlines of coded pixels: vertex placement, orientation, holes, connectivity
// and the routing of codes to contour sets.

#include "analysis/grassfire.h"
#include "segment_support.h"
#include "support/store_fixture.h"

#include <vector>

namespace {

using contour_extraction = catalogue_fixture;

enum class tracer { mask, eight, four };

struct block {
  int x0, y0, x1, y1; // inclusive
  unsigned char code;
};

// Traces a 12 x 12 buffer made of the blocks, painted in order.
std::vector<contour> trace(const std::vector<block> &blocks, tracer how, long objects = 1) {
  frame_image buf(12, 12), image(12, 12, 200);
  for (const block &b : blocks)
    buf.rect(b.x0, b.y0, b.x1, b.y1, b.code);
  contour_set set;
  if (how == tracer::mask) {
    grassfire::discover_contours_from_binary(buf.px.data(), 12, 12, objects, &set, 0.0);
  } else {
    res->RES_SEGMENT_RIDGES->write(how == tracer::eight);
    res->RES_SEGMENT_VALLEYS->write(false);
    grassfire::w = grassfire::h = 12;
    grassfire::discover_contours(image.px.data(), buf.px.data(), objects, &set, 0.0);
  }
  return set.contours;
}

TEST_F(contour_extraction, outlines_by_shape_and_connectivity) {
  // Areas are signed: clockwise on the screen (outer outlines) is negative.
  struct shape_case {
    const char *name;
    std::vector<block> blocks;
    tracer how;
    std::vector<double> areas;
  };
  const std::vector<shape_case> cases = {
      {"single pixel", {{5, 5, 5, 5, 2}}, tracer::mask, {-0.5}},
      {"3x3 square", {{3, 3, 5, 5, 2}}, tracer::mask, {-8.5}},
      {"5x5 square", {{3, 3, 7, 7, 2}}, tracer::mask, {-24.5}},
      {"ring two pixels thick", {{1, 1, 9, 9, 2}, {3, 3, 7, 7, 0}}, tracer::mask, {-80.5, 24.5}},
      {"ring one pixel thick", {{2, 2, 8, 8, 2}, {3, 3, 7, 7, 0}}, tracer::mask, {-48.5, 24.5}},
      {"one-pixel ring traced four-connected", {{2, 2, 8, 8, 2}, {3, 3, 7, 7, 0}}, tracer::four, {-48.5, 24.5}},
      {"corner contact, mask", {{2, 2, 2, 2, 2}, {3, 3, 3, 3, 2}}, tracer::mask, {-1.5}},
      {"corner contact, eight-connected", {{2, 2, 2, 2, 2}, {3, 3, 3, 3, 2}}, tracer::eight, {-1.5}},
      {"corner contact, four-connected", {{2, 2, 2, 2, 2}, {3, 3, 3, 3, 2}}, tracer::four, {-0.5, -0.5}},
      {"code 3 has no set in the mask tracer", {{4, 4, 6, 6, 3}}, tracer::mask, {}},
      {"code 3 goes to the one set of a segmentation", {{4, 4, 6, 6, 3}}, tracer::four, {-8.5}},
      {"touching the frame's edge: cut by the outer ring", {{0, 0, 3, 3, 2}}, tracer::mask, {-8.5}},
  };
  for (const shape_case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<contour> got = trace(c.blocks, c.how);
    ASSERT_EQ(got.size(), c.areas.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(got[i].closed);
      EXPECT_TRUE(got[i].concavity.empty());
      EXPECT_DOUBLE_EQ(got[i].area(), c.areas[i]) << "contour " << i;
    }
  }
}

TEST_F(contour_extraction, single_pixel_vertices_lie_on_its_edge_midpoints_in_order) {
  const std::vector<contour> got = trace({{4, 7, 4, 7, 2}}, tracer::mask);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<vertex2d> want = {{4, 7.5}, {4.5, 7}, {5, 7.5}, {4.5, 8}};
  EXPECT_EQ(got[0].vertices, want);
}

TEST_F(contour_extraction, codes_route_outlines_to_their_objects) {
  contour_set sets[2];
  frame_image buf(12, 12);
  buf.rect(2, 2, 3, 3, 2);
  buf.rect(6, 6, 8, 8, 3);
  buf.rect(2, 8, 2, 8, 4); // object 2 of two: dropped
  grassfire::discover_contours_from_binary(buf.px.data(), 12, 12, 2, sets, 0.0);
  ASSERT_EQ(sets[0].contours.size(), 1u);
  ASSERT_EQ(sets[1].contours.size(), 1u);
  EXPECT_DOUBLE_EQ(sets[0].contours[0].area(), -3.5);
  EXPECT_DOUBLE_EQ(sets[1].contours[0].area(), -8.5);
  // Every pixel that received a vertex is marked 1, the outer ring is cleared.
  EXPECT_EQ(buf.at(2, 2), 1);
  EXPECT_EQ(buf.at(7, 7), 3);
  EXPECT_EQ(buf.at(2, 8), 1);
}

TEST_F(contour_extraction, vertices_move_to_the_threshold_crossing) {
  res->RES_SEGMENT_RIDGES->write(false);
  set_frame_and_threshold(8, 8, 100, 255);
  frame_image image(8, 8, 20), state(8, 8);
  image.at(3, 3) = 120;
  state.at(3, 3) = 2;
  grassfire::w = grassfire::h = 8;
  contour_set set;
  grassfire::discover_contours(image.px.data(), state.px.data(), 1, &set, 0.0);
  ASSERT_EQ(set.contours.size(), 1u);
  // s = (120 - 100 + 0.5) / (120 - 20) from the inside centre: 0.295 into the pixel.
  const std::vector<vertex2d> want = {{3.295, 3.5}, {3.5, 3.295}, {3.705, 3.5}, {3.5, 3.705}};
  const std::vector<vertex2d> &got = set.contours[0].vertices;
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
  }
}

TEST_F(contour_extraction, simplification_drops_outlines_left_with_two_vertices) {
  frame_image buf(12, 12);
  buf.rect(2, 2, 8, 8, 2);
  contour_set rough, fine;
  frame_image copy = buf;
  grassfire::discover_contours_from_binary(buf.px.data(), 12, 12, 1, &fine, 0.1);
  grassfire::discover_contours_from_binary(copy.px.data(), 12, 12, 1, &rough, 100.0);
  ASSERT_EQ(fine.contours.size(), 1u);
  EXPECT_EQ(fine.contours[0].vertices.size(), 8u); // the four cut corners
  EXPECT_TRUE(rough.contours.empty());
}

} // namespace
