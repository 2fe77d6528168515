// Hole and concavity filling after growing: the regions setting ("All",
// "Holes", "Body") and the concavity strength.

#include "analysis/grassfire.h"
#include "segment_support.h"
#include "support/store_fixture.h"

#include <string>
#include <vector>

namespace {

using hole_filling = catalogue_fixture;

frame_image grow(frame_image &image, int x, int y, const segment_settings &s) {
  apply(s);
  return rasterise(grassfire::segment(image.px.data(), (short)x, (short)y, 0, 0.0), image.w, image.h);
}

TEST_F(hole_filling, the_regions_setting_on_a_ring) {
  frame_image ring(32, 32), disc(32, 32), inner(32, 32);
  ring.disc(15.5, 15.5, 10, 255);
  ring.disc(15.5, 15.5, 4, 0);
  disc.disc(15.5, 15.5, 10, 255);
  inner.disc(15.5, 15.5, 4, 255);
  set_frame_and_threshold(32, 32, 127, 0);
  struct ring_case {
    const char *name;
    segment_settings settings;
    const frame_image &expected;
  };
  const ring_case cases[] = {
      {"All keeps the hole", {.type = 0, .strength = 0}, ring},
      {"All whatever the strength", {.type = 0, .strength = 100}, ring},
      {"Body fills it", {.type = 2, .strength = 0}, disc},
      {"Body with concavities closed fills it too", {.type = 2, .strength = 50}, disc},
      {"Holes gives the inner disc alone", {.type = 1, .strength = 0}, inner},
  };
  for (const ring_case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mask_difference(grow(ring, 15, 6, c.settings), c.expected), "");
  }
  // A region without holes has no holes to give.
  EXPECT_EQ(grow(disc, 15, 15, {.type = 1, .strength = 0}).count(255), 0);
}

TEST_F(hole_filling, a_hole_open_to_the_frame_edge_stays_open) {
  frame_image image(20, 20);
  image.rect(2, 0, 14, 14, 255);
  image.rect(6, 0, 9, 9, 0); // a slot from the top edge of the frame
  set_frame_and_threshold(20, 20, 127, 0);
  const frame_image got = grow(image, 3, 12, {.type = 2, .strength = 0});
  EXPECT_EQ(got.at(7, 5), 0);
  EXPECT_EQ(got.at(7, 12), 255);
  // The same slot one row lower is closed by the region and filled.
  frame_image closed(20, 20);
  closed.rect(2, 1, 14, 14, 255);
  closed.rect(6, 2, 9, 9, 0);
  EXPECT_EQ(grow(closed, 3, 12, {.type = 2, .strength = 0}).at(7, 5), 255);
}

// Regions on the frame's outer rows and columns, filled as they stand: a
// hole whose wall is the frame's edge is a hole, as scipy's binary_fill_holes
// finds, and a slot open to the edge is not.
TEST_F(hole_filling, holes_walled_by_the_frame_edge_are_filled_as_scipy_fills_them) {
  for (const char *name : {"border_shapes", "border_blobs"}) {
    SCOPED_TRACE(name);
    const frame_image region = read_pgm(std::string(name) + ".pgm");
    const frame_image filled = read_pgm(std::string(name) + "_fill.pgm");
    ASSERT_GT(region.w, 0);
    ASSERT_EQ(filled.px.size(), region.px.size());
    set_frame_and_threshold(region.w, region.h, 127, 0);
    frame_image holes(region.w, region.h);
    for (size_t i = 0; i < region.px.size(); ++i)
      holes.px[i] = filled.px[i] && !region.px[i] ? 255 : 0;
    struct fill_case {
      const char *name;
      long type;
      const frame_image &expected;
    };
    const fill_case cases[] = {{"Body", 2, filled}, {"Holes", 1, holes}};
    for (const fill_case &c : cases) {
      SCOPED_TRACE(c.name);
      apply({.type = c.type, .strength = 0});
      grassfire::w = region.w, grassfire::h = region.h;
      std::vector<unsigned char> state(region.px.size());
      for (size_t i = 0; i < state.size(); ++i)
        state[i] = region.px[i] ? 2 : 0;
      grassfire::get_extents(state.data());
      grassfire::fill_in_holes(state.data(), region.px.data());
      frame_image got(region.w, region.h);
      for (size_t i = 0; i < state.size(); ++i)
        got.px[i] = state[i] == 2 ? 255 : 0;
      EXPECT_EQ(mask_difference(got, c.expected), "");
    }
  }
}

TEST_F(hole_filling, strength_closes_concavities) {
  // A thick C open to the right.
  frame_image image(48, 48);
  image.disc(23.5, 23.5, 18, 255);
  image.disc(23.5, 23.5, 9, 0);
  image.rect(24, 20, 47, 27, 0);
  set_frame_and_threshold(48, 48, 127, 0);
  const long grown = grow(image, 10, 23, {.type = 0}).count(255);
  const long open = grow(image, 10, 23, {.type = 2, .strength = 0}).count(255);
  const long weak = grow(image, 10, 23, {.type = 2, .strength = 1}).count(255);
  const long strong = grow(image, 10, 23, {.type = 2, .strength = 100}).count(255);
  EXPECT_EQ(open, grown) << "without concavity closing the open C stays as grown";
  EXPECT_GE(weak, grown);
  EXPECT_GT(strong, weak);
}

} // namespace
