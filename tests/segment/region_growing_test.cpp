// Growing in one frame, checked by rasterising the returned contours at pixel
// centres: connectivity against scipy's labelling of the same blobs, gap
// bridging, ridge tracing, the distance limit and the failure paths.

#include "analysis/grassfire.h"
#include "segment_support.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <fstream>
#include <limits>

namespace {

using region_growing = catalogue_fixture;

frame_image grow(frame_image &image, int x, int y, long jump) {
  const contour_set set = grassfire::segment(image.px.data(), (short)x, (short)y, jump, 0.0);
  return rasterise(set, image.w, image.h);
}

TEST_F(region_growing, blobs_match_the_components_scipy_finds) {
  frame_image blobs = read_pgm("blobs.pgm");
  ASSERT_EQ(blobs.w, 64);
  int sx = -1, sy = -1;
  std::ifstream(std::string(KEL_TEST_DATA) + "/segment/blobs_seed.txt") >> sx >> sy;
  ASSERT_GE(sx, 0);
  set_frame_and_threshold(blobs.w, blobs.h, 127, 0);
  struct blob_case {
    const char *name;
    segment_settings settings;
    const char *expected;
  };
  const blob_case cases[] = {
      {"four-connected", {}, "blobs_label4.pgm"},
      {"ridges make it eight-connected", {.ridges = true}, "blobs_label8.pgm"},
      {"valleys make it eight-connected", {.valleys = true}, "blobs_label8.pgm"},
      {"not connected: every thresholded pixel", {.connected = false}, "blobs.pgm"},
      {"body without concavities: holes filled", {.type = 2}, "blobs_fill4.pgm"},
  };
  for (const blob_case &c : cases) {
    SCOPED_TRACE(c.name);
    apply(c.settings);
    const frame_image want = read_pgm(c.expected);
    const frame_image got = grow(blobs, sx, sy, 0);
    EXPECT_EQ(mask_difference(got, want), "");
  }
}

TEST_F(region_growing, a_failing_seed_gives_nothing_and_says_nothing) {
  frame_image image(16, 16);
  image.rect(4, 4, 10, 10, 255);
  set_frame_and_threshold(16, 16, 127, 0);
  apply({});
  log_capture log;
  const contour_set set = grassfire::segment(image.px.data(), 1, 1, 25, 0.3);
  EXPECT_TRUE(set.contours.empty());
  EXPECT_EQ(set.frame, -1);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

TEST_F(region_growing, gaps_are_bridged_within_the_jump_unless_excluded) {
  // Two thresholded areas split by a column of failing pixels.
  frame_image image(40, 20);
  image.rect(2, 2, 18, 17, 255);
  image.rect(20, 2, 37, 17, 255);
  set_frame_and_threshold(40, 20, 127, 0);
  apply({});
  EXPECT_EQ(grow(image, 5, 10, 5).at(30, 10), 255) << "crossed with a jump of 5";
  EXPECT_EQ(grow(image, 5, 10, 5).at(19, 10), 255);
  EXPECT_EQ(grow(image, 5, 10, 0).at(30, 10), 0) << "not crossed without a jump";

  // Excluded pixels right of part of the column: there the right side never holds.
  image.rect(20, 5, 20, 15, 50);
  colourmap->anti_flags[50] = 1;
  const frame_image got = grow(image, 5, 10, 5);
  EXPECT_EQ(got.at(19, 10), 0);
  EXPECT_EQ(got.at(19, 3), 255);
  EXPECT_EQ(got.at(30, 10), 255) << "still reached round the excluded stretch";
}

TEST_F(region_growing, a_jump_far_beyond_the_frame_acts_as_one_that_spans_it) {
  // Bridging walks leave the frame at once, and tracing must not lose its path
  // limits to overflow: the largest jump grows what a frame-wide one grows.
  frame_image gap(40, 20);
  gap.rect(2, 2, 18, 17, 255);
  gap.rect(20, 2, 37, 17, 255);
  frame_image ridge(64, 32);
  ridge.rect(4, 10, 12, 20, 255);
  ridge.rect(13, 15, 15, 15, 255);
  ridge.rect(16, 15, 35, 15, 100);
  ridge.rect(36, 15, 38, 15, 255);
  ridge.rect(39, 10, 47, 20, 255);
  struct huge_case {
    const char *name;
    frame_image *image;
    segment_settings settings;
    int x, y;
  };
  const huge_case cases[] = {{"bridging", &gap, {}, 5, 10}, {"ridge tracing", &ridge, {.ridges = true}, 6, 15}};
  for (const huge_case &c : cases) {
    SCOPED_TRACE(c.name);
    set_frame_and_threshold(c.image->w, c.image->h, 127, 0);
    apply(c.settings);
    const frame_image spanning = grow(*c.image, c.x, c.y, 100);
    const frame_image huge = grow(*c.image, c.x, c.y, std::numeric_limits<long>::max());
    EXPECT_EQ(mask_difference(huge, spanning), "");
    EXPECT_EQ(huge.at(30, 15), 255);
  }
}

TEST_F(region_growing, diagonal_bridges_near_the_left_edge_read_the_edge_column) {
  // Pixel (1, 5) fails and touches the block only to its right. Its
  // up-left walk reaches -1.62 at j = 3, which rounds into column 0, where a
  // lone thresholded pixel holds that side; down-right the block holds.
  frame_image image(10, 10);
  image.rect(2, 4, 8, 8, 255);
  image.at(0, 3) = 255;
  set_frame_and_threshold(10, 10, 127, 0);
  apply({});
  EXPECT_EQ(grow(image, 5, 6, 3).at(1, 5), 255);
  EXPECT_EQ(grow(image, 5, 6, 2).at(1, 5), 0) << "j = 3 is beyond a jump of 2";
}

TEST_F(region_growing, a_faint_ridge_carries_the_region_to_a_blob_beyond) {
  // Two blobs joined by a bright line that fades below the threshold for the
  // 20 pixels between their spurs.
  frame_image image(64, 32);
  image.rect(4, 10, 12, 20, 255);
  image.rect(13, 15, 15, 15, 255);
  image.rect(16, 15, 35, 15, 100); // fails the threshold, brighter than its surroundings
  image.rect(36, 15, 38, 15, 255);
  image.rect(39, 10, 47, 20, 255);
  set_frame_and_threshold(64, 32, 127, 0);
  apply({.ridges = true});
  const frame_image traced = grow(image, 6, 15, 25);
  EXPECT_EQ(traced.at(43, 15), 255);
  EXPECT_EQ(traced.at(25, 15), 255) << "the line joins the region";
  EXPECT_EQ(grow(image, 6, 15, 0).at(43, 15), 0);
  EXPECT_EQ(grow(image, 6, 15, 0).at(25, 15), 0);
}

TEST_F(region_growing, a_traced_valley_holds_the_region_back) {
  // A bright block split by a darker seam that still passes the threshold and
  // runs on, failing it, into the background above and below the block.
  frame_image image(40, 32, 120);
  image.rect(4, 6, 34, 25, 200);
  image.rect(20, 2, 20, 29, 40);
  image.rect(20, 6, 20, 25, 140);
  set_frame_and_threshold(40, 32, 127, 0);
  struct valley_case {
    const char *name;
    bool valleys;
    long jump;
    bool crosses;
  };
  const valley_case cases[] = {
      {"valleys traced: the seam is a barrier", true, 25, false},
      {"valleys off: the seam is grown over", false, 25, true},
      {"no jump: nothing is traced", true, 0, true},
  };
  for (const valley_case &c : cases) {
    SCOPED_TRACE(c.name);
    apply({.valleys = c.valleys});
    const frame_image got = grow(image, 5, 15, c.jump);
    EXPECT_EQ(got.at(10, 15), 255);
    EXPECT_EQ(got.at(20, 15) != 0, c.crosses);
    EXPECT_EQ(got.at(30, 15) != 0, c.crosses);
  }
}

TEST_F(region_growing, the_range_limit_is_measured_from_the_seed) {
  frame_image image(130, 9);
  image.rect(1, 1, 128, 7, 255);
  set_frame_and_threshold(130, 9, 127, 0);
  res->RES_XSCALE->write(0.01);
  res->RES_YSCALE->write(0.01);
  apply({.range = 10}); // 1 cm: 100 pixels
  const frame_image limited = grow(image, 10, 4, 0);
  EXPECT_EQ(limited.at(110, 4), 255);
  EXPECT_EQ(limited.at(111, 4), 0);
  EXPECT_EQ(limited.at(109, 5), 255);
  EXPECT_EQ(limited.at(110, 5), 0);
  // Without a seed there is nothing to measure from: no limit.
  const frame_image unseeded = grow(image, -1, 4, 0);
  EXPECT_EQ(unseeded.at(1, 4), 255);
  EXPECT_EQ(unseeded.at(120, 4), 255);
}

TEST_F(region_growing, failures_to_run_are_logged_and_give_nothing) {
  frame_image image(16, 16, 255);
  set_frame_and_threshold(16, 16, 127, 0);
  apply({});
  {
    log_capture log;
    auto *const saved = grassfire::allocate_state;
    grassfire::allocate_state = [](std::size_t) -> unsigned char * { return nullptr; };
    const contour_set set = grassfire::segment(image.px.data(), 5, 5, 25, 0.3);
    grassfire::allocate_state = saved;
    EXPECT_TRUE(set.contours.empty());
    EXPECT_TRUE(log.has(wxLOG_Error, "Unable to allocate state image for grassfire algorithm")) << log.dump();
  }
  {
    log_capture log;
    res->RES_BUF_WIDTH->write(40000);
    const contour_set set = grassfire::segment(image.px.data(), 5, 5, 25, 0.3);
    EXPECT_TRUE(set.contours.empty());
    EXPECT_TRUE(log.has(wxLOG_Error, "Frames of 40000 x 16 pixels are too large to segment")) << log.dump();
  }
}

} // namespace
