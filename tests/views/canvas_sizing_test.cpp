// The zoom fit, the visible part, the scroll bars and scrolling of the 2D views.

#include "views/logic/canvas_sizing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Checks the arithmetic that leads from window and image sizes to a zoom, from the zoom to extents
// in pixels, and from those to scroll bars and offsets. The tests pass plain numbers and compare
// what comes back, with no window and nothing carried from one test to the next. Results of one
// step feed the following one, as here, where the fitted extents go into needed_bars: 600 / 512 is
// less than 400 / 256, so the width decides, and 300 rows fit in 400 without a bar.
TEST(canvas_sizing, fits_a_wide_image_to_the_window_width) {
  const zoom_fit f = fit_zoom(600, 400, 512, 256, 1.0, false);
  EXPECT_DOUBLE_EQ(f.zoom_x, 1.171875);
  EXPECT_EQ(f.zoomed_width, 600);
  EXPECT_EQ(f.zoomed_height, 300);
  const bars_needed b = needed_bars(f.zoomed_width, f.zoomed_height, 600, 400, 600, 400);
  EXPECT_FALSE(b.horizontal);
  EXPECT_FALSE(b.vertical);
}

// For square pixels the smaller of W / iw and H / ih wins, so the whole image shows. At 601 x 200
// the ratios are about 2.003 and 2, so the height decides and one window column stays unused. In
// the last row a pixel height of 2 makes 512 rows count as 1024.
TEST(canvas_sizing, fit_cases) {
  const struct {
    int W, H, iw, ih;
    double ratio;
    bool up;
    double zoom;
    int zw, zh;
  } cases[] = {
      {1024, 512, 512, 256, 1.0, false, 2.0, 1024, 512}, // equal ratios: the width branch, zoomed width W
      {300, 600, 512, 256, 1.0, false, 300.0 / 512, 300, 150},
      {400, 600, 100, 100, 1.0, false, 4.0, 400, 400},
      {600, 200, 512, 256, 1.0, false, 200.0 / 256, 400, 200}, // the height branch
      {601, 200, 300, 100, 1.0, false, 2.0, 600, 200},
      // The frame view rounds up and fits the pixel height too.
      {1000, 1000, 300, 100, 2.0, true, 1000.0 / 300, 1000, 667},
      {1000, 300, 512, 512, 2.0, true, 300.0 / 1024, 150, 300},
  };
  for (const auto &c : cases) {
    const zoom_fit f = fit_zoom(c.W, c.H, c.iw, c.ih, c.ratio, c.up);
    EXPECT_DOUBLE_EQ(f.zoom_x, c.zoom) << c.W << "x" << c.H;
    EXPECT_DOUBLE_EQ(f.zoom_y, c.zoom * c.ratio) << c.W << "x" << c.H;
    EXPECT_EQ(f.zoomed_width, c.zw) << c.W << "x" << c.H;
    EXPECT_EQ(f.zoomed_height, c.zh) << c.W << "x" << c.H;
  }
}

// One zero side is enough to leave no usable ratio. The zoom then stays just above zero instead of
// becoming zero or a division by zero.
TEST(canvas_sizing, a_zero_sized_window_gets_a_tiny_zoom) {
  for (auto [W, H] : {std::pair{0, 400}, std::pair{600, 0}, std::pair{0, 0}}) {
    const zoom_fit f = fit_zoom(W, H, 512, 256, 1.0, false);
    EXPECT_DOUBLE_EQ(f.zoom_x, 0.0001) << W << "x" << H;
    EXPECT_DOUBLE_EQ(f.zoom_y, 0.0001) << W << "x" << H;
  }
  EXPECT_DOUBLE_EQ(fit_zoom(600, 400, 0, 0, 1.0, false).zoom_x, 0.0001); // no image
}

// NaN needs its own care because each ordered comparison with it is false. A tiny positive zoom
// such as 1e-6 is kept, even though it is below the 0.0001 that a failed fit gives.
TEST(canvas_sizing, stored_zooms_that_cannot_be_used_count_as_one) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  for (double z : {0.0, -2.0, inf, -inf, nan})
    EXPECT_EQ(usable_zoom(z), 1.0) << z;
  EXPECT_EQ(usable_zoom(2.5), 2.5);
  EXPECT_EQ(usable_zoom(1e-6), 1e-6);
}

TEST(canvas_sizing, zoomed_extents_round_halves_down) {
  EXPECT_EQ(zoomed_extent(512, 1.5), 768);
  EXPECT_EQ(zoomed_extent(3, 0.5), 1); // 1.5 goes down
  EXPECT_EQ(zoomed_extent(5, 0.5), 2);
  EXPECT_EQ(zoomed_extent(7, 0.5), 3);
  EXPECT_EQ(zoomed_extent(256, 1.171875), 300);
}

// 512 × 1e7 is 5.12e9, more than a 32-bit int holds, and converting such a double to int is
// undefined in C++, so the limit has to apply before the conversion. Zero times infinity is NaN,
// which has to come out as 0.
TEST(canvas_sizing, huge_zooms_and_empty_images_give_bounded_extents) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int extent;
    double zoom;
    int expected;
  } cases[] = {
      {512, 1e300, zoomed_extent_limit}, {512, 1e7, zoomed_extent_limit}, {0, inf, 0}, {512, inf, zoomed_extent_limit}};
  for (const auto &c : cases)
    EXPECT_EQ(zoomed_extent(c.extent, c.zoom), c.expected) << c.extent << " " << c.zoom;
  for (bool round_up : {false, true}) {
    const zoom_fit f = fit_zoom(600, 400, 0, 0, 1.0, round_up);
    EXPECT_GE(f.zoomed_width, 0) << round_up;
    EXPECT_GE(f.zoomed_height, 0) << round_up;
  }
  EXPECT_EQ(rescaled_offset(1e300, 1.0, 100, 400), zoomed_extent_limit);
}

TEST(canvas_sizing, visible_part_is_at_most_the_image) {
  EXPECT_EQ(visible_extent(600, 1.171875, 512), 600);
  EXPECT_EQ(visible_extent(400, 1.0, 256), 256);
  EXPECT_EQ(visible_extent(400, 2.0, 512), 400);
  EXPECT_EQ(visible_extent(101, 1.0, 512), 101);
}

// W and H are the full window, w and h the area inside the bars present now. In the second row 390
// fits the full 400, but the bar needed for the width leaves 385, so the second bar is needed as
// well.
TEST(canvas_sizing, which_bars) {
  const struct {
    int zw, zh, W, H, w, h;
    bool x, y;
  } cases[] = {
      {700, 300, 600, 400, 600, 400, true, false},
      {700, 390, 600, 400, 600, 385, true, true}, // the horizontal bar takes height
      {500, 500, 600, 400, 600, 400, false, true},
      {595, 500, 600, 400, 585, 400, true, true}, // the vertical bar takes width
      {500, 300, 600, 400, 600, 400, false, false},
  };
  for (const auto &c : cases) {
    const bars_needed b = needed_bars(c.zw, c.zh, c.W, c.H, c.w, c.h);
    EXPECT_EQ(b.horizontal, c.x) << c.zw << "x" << c.zh;
    EXPECT_EQ(b.vertical, c.y) << c.zw << "x" << c.zh;
  }
}

// At zoom 2 the offset, visible part and extent are all halved: 100, 400 and 1024 become 50, 200
// and 512. Below zoom one they stay in window pixels.
TEST(canvas_sizing, bar_units_are_image_pixels_above_zoom_one) {
  const bar_values z2 = scroll_bar_values(100, 400, 1024, 2.0);
  EXPECT_EQ(z2.position, 50);
  EXPECT_EQ(z2.thumb, 200);
  EXPECT_EQ(z2.range, 512);
  const bar_values z05 = scroll_bar_values(100, 400, 1024, 0.5);
  EXPECT_EQ(z05.position, 100);
  EXPECT_EQ(z05.thumb, 400);
  EXPECT_EQ(z05.range, 1024);
}

// With a range of 100 and a thumb of 20 the last position is 80, and a page is one thumb. Page
// down from 70 would reach 90 and stops at 80. Only tracking takes the event's position; a release
// keeps the current one.
TEST(canvas_sizing, scroll_events) {
  const struct {
    scroll_kind kind;
    int position, event_position, expected;
  } cases[] = {
      {scroll_kind::thumb_track, 3, 10, 10}, {scroll_kind::thumb_release, 3, 10, 3},
      {scroll_kind::bottom, 3, 0, 80},       {scroll_kind::top, 30, 0, 0},
      {scroll_kind::page_down, 70, 0, 80},   {scroll_kind::page_down, 10, 0, 30},
      {scroll_kind::page_up, 15, 0, 0},      {scroll_kind::page_up, 50, 0, 30},
      {scroll_kind::line_down, 80, 0, 80},   {scroll_kind::line_down, 10, 0, 11},
      {scroll_kind::line_up, 0, 0, 0},       {scroll_kind::other, 7, 9, 7},
  };
  for (const auto &c : cases)
    EXPECT_EQ(scroll_to(c.kind, c.position, 100, 20, c.event_position), c.expected) << int(c.kind) << " " << c.position;
  // Turns a bar position back into a window offset, the inverse of the units above.
  EXPECT_EQ(offset_of_position(10, 2.0), 20);
  EXPECT_EQ(offset_of_position(10, 0.5), 10);
}

// The window's centre stays on the same image point: offset 100 plus half of 400 is 300, doubled
// is 600, less 200 gives 400. Halving gives -50, which is why clamping is a separate step
// afterwards.
TEST(canvas_sizing, offsets_rescale_about_the_centre_and_clamp) {
  EXPECT_EQ(rescaled_offset(2.0, 1.0, 100, 400), 400);
  EXPECT_EQ(rescaled_offset(0.5, 1.0, 100, 400), -50);
  EXPECT_EQ(clamped_offset(400, 800, 400), 400);
  EXPECT_EQ(clamped_offset(500, 800, 400), 400);
  EXPECT_EQ(clamped_offset(-50, 800, 400), 0);
  EXPECT_EQ(clamped_offset(30, 300, 400), 0); // the image fits
}
