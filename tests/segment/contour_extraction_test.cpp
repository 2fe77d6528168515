// Outlines of coded pixels: vertex placement, orientation, holes, connectivity
// and the routing of codes to contour sets.

#include "analysis/grassfire.h"
#include "segment_support.h"
#include "support/store_fixture.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using contour_extraction = catalogue_fixture;

// The first value calls the mask tracer. The other two call the segmentation tracer and differ in
// whether pixels that touch only at a corner belong together.
enum class tracer { mask, eight, four };

struct block {
  int x0, y0, x1, y1; // inclusive
  unsigned char code;
};

// Traces a 12 x 12 buffer made of the blocks, painted in order.
std::vector<contour> trace(const std::vector<block> &blocks, tracer how, long objects = 1) {
  // The image is flat, so there is no crossing to move a vertex to. Vertices stay on the edge
  // midpoints, and the same areas hold for both tracers.
  frame_image buf(12, 12), image(12, 12, 200);
  // Later blocks overwrite earlier ones, which is how a block of code 0 cuts a hole.
  for (const block &b : blocks)
    buf.rect(b.x0, b.y0, b.x1, b.y1, b.code);
  contour_set set;
  if (how == tracer::mask) {
    grassfire::discover_contours_from_binary(buf.px.data(), 12, 12, objects, &set, 0.0);
  } else {
    // For the segmentation tracer this setting selects the connectivity: true joins corner
    // contacts, false keeps them apart.
    res->RES_SEGMENT_RIDGES->write(how == tracer::eight);
    res->RES_SEGMENT_VALLEYS->write(false);
    // The segmentation tracer takes no size arguments, so the shared width and height must match
    // the buffers before the call.
    grassfire::w = grassfire::h = 12;
    grassfire::discover_contours(image.px.data(), buf.px.data(), objects, &set, 0.0);
  }
  return set.contours;
}

// Vertices sit on edge midpoints, so each convex corner loses a triangle of 1/8. A 3x3 square
// gives 9 - 4/8 = 8.5 and a single pixel 0.5. Two pixels joined at a corner lose six corners and
// gain two triangles at the contact: 2 - 6/8 + 2/8 = 1.5. A hole has the opposite sign.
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
    // The counts must agree before the loop uses the same index in both lists.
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
  // Tracing starts on the left edge and goes on to the top, right and bottom. Pixel (4, 7) covers
  // 4 to 5 across and 7 to 8 down, so its left midpoint is (4, 7.5).
  const std::vector<vertex2d> want = {{4, 7.5}, {4.5, 7}, {5, 7.5}, {4.5, 8}};
  EXPECT_EQ(got[0].vertices, want);
}

// With two sets, code 2 goes to the first and code 3 to the second. Code 4 would need a third, so
// its outline is dropped.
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
  // The centre of the 3x3 block has no edge on the outline and keeps its code. The pixel checked
  // next is marked even though its outline was dropped.
  EXPECT_EQ(buf.at(7, 7), 3);
  EXPECT_EQ(buf.at(2, 8), 1);
}

TEST_F(contour_extraction, vertices_move_to_the_threshold_crossing) {
  res->RES_SEGMENT_RIDGES->write(false);
  set_frame_and_threshold(8, 8, 100, 255);
  // The background lies below the threshold of 100 and the one bright pixel above it, so each of
  // the four edges has a crossing.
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
  // Tracing marks the buffer it reads, so the second run needs a copy taken before the first.
  frame_image copy = buf;
  grassfire::discover_contours_from_binary(buf.px.data(), 12, 12, 1, &fine, 0.1);
  grassfire::discover_contours_from_binary(copy.px.data(), 12, 12, 1, &rough, 100.0);
  ASSERT_EQ(fine.contours.size(), 1u);
  // The 7x7 square starts with seven midpoints a side. Those between the two end ones lie on a
  // straight line and go, leaving two for each of the four sides.
  EXPECT_EQ(fine.contours[0].vertices.size(), 8u); // the four cut corners
  EXPECT_TRUE(rough.contours.empty());
}

// The outline tracing done plainly: a mark on every pixel edge that received
// a vertex, held for the whole buffer, and every pixel tested as a start.
// The tracers must give the same contours, in the same sets and order, and
// leave the same buffer.
void reference_trace(unsigned char *buf, long width, long height, bool eight, const unsigned char *image, long objects,
                     bool route_all, contour_set *sets, double simplify) {
  // Indexed by edge: 0 left, 1 top, 2 right, 3 bottom. The first pair steps along the edge in the
  // direction of travel (up, right, down, left), the second points across the edge, out of the
  // pixel.
  constexpr int fwd_x[4] = {0, 1, 0, -1}, fwd_y[4] = {-1, 0, 1, 0}, out_x[4] = {-1, 0, 1, 0}, out_y[4] = {0, -1, 0, 1};
  // One byte a pixel, with bit d set once edge d has received a vertex.
  std::vector<uint8_t> edges((size_t)width * height, 0);
  // Any non-zero code counts as inside, so touching areas of different codes share one outline.
  auto inside = [&](long x, long y) { return buf[(size_t)y * width + x] != 0; };
  auto place = [&](long x, long y, int e) {
    double t = 0;
    // The offset leads to the neighbour across the edge, and the result is how far the vertex
    // moves from the edge into the pixel. Without an image it stays on the midpoint.
    if (image) t = grassfire::interp(image + (size_t)y * width + x, e == 0 ? -1 : e == 1 ? -width : e == 2 ? 1 : width);
    const vertex2d v[4] = {{x + t, y + 0.5}, {x + 0.5, y + t}, {x + 1 - t, y + 0.5}, {x + 0.5, y + 1 - t}};
    return v[e];
  };
  // Clearing the outer ring keeps the walk on inner pixels, so the neighbours it looks at, one
  // step away, are inside the buffer.
  for (long x = 0; x < width; ++x)
    buf[x] = buf[(size_t)(height - 1) * width + x] = 0;
  for (long y = 0; y < height; ++y)
    buf[(size_t)y * width] = buf[(size_t)y * width + width - 1] = 0;
  for (long y = 1; y < height - 1; ++y)
    for (long x = 1; x < width - 1; ++x) {
      const size_t i = (size_t)y * width + x;
      // A start is a left edge with nothing beyond it that no earlier outline has passed. A closed
      // outline has at least one such edge. For a hole it belongs to a pixel just right of the
      // hole.
      if (buf[i] < 2 || buf[i - 1] != 0 || (edges[i] & 1)) continue;
      // The starting pixel's code decides the set for the whole outline, even if the walk passes
      // pixels of other codes.
      const long code = buf[i];
      contour c;
      c.closed = true;
      long cx = x, cy = y;
      int d = 0;
      // The end condition is the starting state itself, so the test has to come after the first
      // step.
      do {
        edges[(size_t)cy * width + cx] |= uint8_t(1u << d);
        c.vertices.push_back(place(cx, cy, d));
        // The b pixel is the next one along the edge, and the a pixel lies beside b on the outer
        // side.
        const long bx = cx + fwd_x[d], by = cy + fwd_y[d], ax = bx + out_x[d], ay = by + out_y[d];
        const bool a_in = inside(ax, ay), b_in = inside(bx, by);
        // If a is inside, the walk moves to it and turns outward; four-connected tracing also
        // needs b, so it cannot slip through a corner. With b empty it stays on the pixel and
        // takes the next edge, otherwise it goes straight on. A lone pixel takes the second branch
        // four times and yields four vertices.
        if (eight ? a_in : (b_in && a_in))
          cx = ax, cy = ay, d = (d + 3) % 4;
        else if (!b_in)
          d = (d + 1) % 4;
        else
          cx = bx, cy = by;
      } while (!(cx == x && cy == y && d == 0));
      if (simplify > 0) c.simplify(simplify);
      // The edges of a dropped outline stay marked, so it is not traced again and its pixels still
      // end up as 1.
      if (c.vertices.size() <= 2) continue;
      // A segmentation with a single set takes every code. Otherwise code 2 belongs to set 0, and
      // codes beyond the last set are dropped.
      if (route_all && objects < 2)
        sets[0].contours.push_back(c);
      else if (code - 2 < objects)
        sets[code - 2].contours.push_back(c);
    }
  // The marks reach the buffer only after the scan. In a wall one pixel thick the same pixel can
  // carry the outer outline and start the hole's, and a 1 written early would fail the start test.
  for (size_t i = 0; i < edges.size(); ++i)
    if (edges[i]) buf[i] = 1;
}

// Codes from a smoothed random field: blobs, holes, walls one pixel thick
// and corner contacts, in up to `codes` codes from 2.
frame_image random_codes(int w, int h, unsigned seed, int codes, double fill) {
  // The fixed seed repeats the same buffer on each run, so a failing case can be traced again.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> noise((size_t)w * h);
  for (double &v : noise)
    v = u(rng);
  frame_image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The mean of up to nine neighbours makes the noise clump into blobs. At the frame's edge it
      // is divided by the number of pixels found, 4 in a corner.
      double s = 0;
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) s += noise[(size_t)(y + dy) * w + x + dx], ++n;
      // Codes change in tiles 7 wide and 5 high, so one blob can hold several. With four codes,
      // pixel (14, 5) gets 2 + (2 + 1) % 4 = 5.
      if (s / n < fill) img.at(x, y) = (unsigned char)(2 + (x / 7 + y / 5) % codes);
    }
  return img;
}

TEST_F(contour_extraction, tracing_matches_the_plain_tracer_on_a_table_of_buffers) {
  struct buffer_case {
    const char *name;
    frame_image codes;
    long objects;
  };
  frame_image rings(45, 31);
  for (int k = 0; k < 5; ++k) { // one-pixel walls side by side, holes of one pixel
    rings.rect(2 + 8 * k, 2, 8 + 8 * k, 8, 2);
    rings.rect(3 + 8 * k, 3, 7 + 8 * k, 7, 0);
    rings.rect(4 + 8 * k, 4, 6 + 8 * k, 6, 3);
    rings.at(5 + 8 * k, 5) = 0;
  }
  rings.rect(0, 12, 44, 30, 2); // touches the frame's edges
  // Filled pixels here touch only at corners, which sets the two connectivities furthest apart:
  // one outline a pixel, or outlines that run through the contacts.
  frame_image checker(33, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x)
      if ((x + y) % 2 == 0) checker.at(x, y) = (unsigned char)(2 + (x * y) % 3);
  frame_image tube(96, 80);
  tube.disc(47.3, 40.1, 30, 2);
  tube.disc(47.3, 40.1, 24, 0);
  // This code has no set of its own when there is one object: the mask tracer drops it and the
  // segmentation tracer keeps it.
  tube.disc(20, 20, 3, 4);
  const std::vector<buffer_case> cases = {
      {"rings with walls one pixel thick", rings, 2},
      {"checkerboard of three codes", checker, 3},
      {"thin tube", tube, 1},
      {"random blobs, one code", random_codes(64, 48, 1, 1, 0.5), 1},
      {"random blobs, four codes, three sets", random_codes(61, 37, 2, 4, 0.45), 3},
      {"random speckle", random_codes(29, 64, 3, 2, 0.55), 2},
      {"empty", frame_image(17, 9), 1},
      {"full", frame_image(19, 11, 2), 1},
  };
  struct mode {
    const char *name;
    bool binary, eight;
    double simplify;
  };
  // The mask tracer joins corner contacts, so its modes ask the plain tracer for eight-connected
  // outlines.
  const mode modes[] = {{"mask", true, true, 0.0},
                        {"mask simplified", true, true, 0.7},
                        {"eight-connected", false, true, 0.0},
                        {"four-connected", false, false, 0.0},
                        {"four-connected simplified", false, false, 0.3}};
  set_frame_and_threshold(8, 8, 100, 255);
  for (const buffer_case &c : cases)
    for (const mode &m : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + m.name);
      const int w = c.codes.w, h = c.codes.h;
      // Image values that put the vertices off the edge midpoints.
      frame_image image(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          image.at(x, y) = (unsigned char)(c.codes.at(x, y) ? 110 + (x * 7 + y * 13) % 140 : (x * 11 + y * 5) % 100);
      // Both tracers write to their buffer, so each gets its own copy of the codes.
      frame_image got_buf = c.codes, want_buf = c.codes;
      std::vector<contour_set> got(c.objects), want(c.objects);
      if (m.binary) {
        grassfire::discover_contours_from_binary(got_buf.px.data(), w, h, c.objects, got.data(), m.simplify);
      } else {
        res->RES_SEGMENT_RIDGES->write(m.eight);
        res->RES_SEGMENT_VALLEYS->write(false);
        grassfire::w = w, grassfire::h = h;
        grassfire::discover_contours(image.px.data(), got_buf.px.data(), c.objects, got.data(), m.simplify);
      }
      reference_trace(want_buf.px.data(), w, h, m.eight, m.binary ? nullptr : image.px.data(), c.objects, !m.binary,
                      want.data(), m.simplify);
      size_t outlines = 0;
      for (long k = 0; k < c.objects; ++k) {
        ASSERT_EQ(got[k].contours.size(), want[k].contours.size()) << "set " << k;
        for (size_t i = 0; i < want[k].contours.size(); ++i) {
          // The comparison is exact, starting vertex and order included. That works because both
          // sides use the same interpolation and simplification, so an error in either of those
          // would not show here.
          EXPECT_EQ(got[k].contours[i].vertices, want[k].contours[i].vertices) << "set " << k << " contour " << i;
          EXPECT_TRUE(got[k].contours[i].closed);
        }
        outlines += want[k].contours.size();
      }
      EXPECT_EQ(got_buf.px, want_buf.px) << "the buffer after tracing";
      // Guards against a case that passes because neither tracer found anything. Buffers with
      // fewer than two filled pixels, such as the empty one, are exempt.
      if (c.codes.count(0) < (long)c.codes.px.size() - 1) EXPECT_GT(outlines, 0u) << "the case traces something";
    }
}

} // namespace
