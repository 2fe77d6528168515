// What the 2D overlays draw and say: the scale bar's unit, value and labels, the
// zoom box, the calipers and the frame view's vertical mapping.

#include "views/logic/overlay_geometry.h"

#include <gtest/gtest.h>

namespace {

// Every character 8 pixels wide.
int eight_each(const wxString &t) { return 8 * (int)t.length(); }

std::vector<wxString> texts(const scale_bar &b) {
  std::vector<wxString> t;
  for (const overlay_label &l : b.labels)
    t.push_back(l.text);
  return t;
}

} // namespace

TEST(scale_bar, ten_millimetres_in_quarters) {
  const scale_bar b = scale_bar_geometry(16, 1.0, 0.01, true, eight_each);
  ASSERT_TRUE(b.shown);
  EXPECT_DOUBLE_EQ(b.length_mm, 5.28);
  EXPECT_EQ(b.n, 10);
  EXPECT_TRUE(b.quarters);
  EXPECT_DOUBLE_EQ(b.length, 100.0);
  EXPECT_EQ(texts(b), (std::vector<wxString>{"0", "5", "10", "mm"}));
  // The base from x0 = 6 at height 2.5 q = 10, then the ticks.
  ASSERT_EQ(b.lines.size(), 6u);
  EXPECT_EQ(b.lines[0].a, vertex2d(6, 10));
  EXPECT_EQ(b.lines[0].b, vertex2d(106, 10));
  EXPECT_EQ(b.lines[4].a, vertex2d(56, 10)); // the half tick, as tall as the end ticks
  EXPECT_EQ(b.lines[4].b, vertex2d(56, 16));
  EXPECT_EQ(b.lines[3].b, vertex2d(81, 14));
  EXPECT_EQ(b.lines[1].b, vertex2d(6, 16));
  EXPECT_EQ(b.lines[2].b, vertex2d(31, 14));
  // The end label ends 0.2 font sizes right of the end tick; the unit is centred.
  EXPECT_DOUBLE_EQ(b.labels[2].offset.x, 0.2 - 16.0 / 16);
  EXPECT_DOUBLE_EQ(b.labels[3].offset.x, -(16.0 / 16) / 2);
  EXPECT_EQ(b.labels[3].at, vertex2d(56, 6));
}

TEST(scale_bar, unit_table) {
  const struct {
    double s, zoom, xscale;
    double unit;
    int n;
    bool quarters;
    const char *name;
    size_t labels;
  } cases[] = {
      {16, 0.01, 0.05, 1000, 5, false, "m", 3},     // L = 2640
      {16, 13200, 0.01, 1e-6, 500, false, "nm", 3}, // L = 0.0004
      {16, 1, 0.002, 1, 2, true, "mm", 4},          // L = 1.056
      {16, 5.28, 0.01, 1, 1, true, "mm", 4},        // L = 1: the half reads 0.5
      {16, 1, 0.1, 10, 10, true, "cm", 4},          // L = 52.8 → 5.28 cm
      {16, 1e-6, 0.01, 1e6, 10, true, "km", 4},     // L = 5.28e6
      {16, 1e-12, 0.01, 1e12, 10, true, "??", 4},   // beyond kilometres
  };
  for (const auto &c : cases) {
    const scale_bar b = scale_bar_geometry(c.s, c.zoom, c.xscale, true, eight_each);
    ASSERT_TRUE(b.shown) << c.name;
    EXPECT_NEAR(b.unit_mm, c.unit, c.unit * 1e-9) << c.name;
    EXPECT_EQ(b.n, c.n) << c.name;
    EXPECT_EQ(b.quarters, c.quarters) << c.name;
    EXPECT_EQ(b.unit_name, c.name);
    EXPECT_EQ(b.labels.size(), c.labels) << c.name;
    EXPECT_EQ(b.lines.size(), c.quarters ? 6u : 7u) << c.name;
    // The bar is 3.3 to 8.25 font sizes long.
    EXPECT_GE(b.length, 3.3 * c.s - 1e-6) << c.name;
    EXPECT_LE(b.length, 8.25 * c.s + 1e-6) << c.name;
  }
  const scale_bar one = scale_bar_geometry(16, 5.28, 0.01, true, eight_each);
  EXPECT_EQ(texts(one), (std::vector<wxString>{"0", "0.5", "1", "mm"}));
  const scale_bar metres = scale_bar_geometry(16, 0.01, 0.05, true, eight_each);
  EXPECT_EQ(texts(metres), (std::vector<wxString>{"0", "5", "m"}));
}

TEST(scale_bar, hidden_or_meaningless) {
  EXPECT_FALSE(scale_bar_geometry(16, 1, 0.01, false, eight_each).shown);
  // A pixel size of 0 would never settle on a unit.
  EXPECT_FALSE(scale_bar_geometry(16, 1, 0.0, true, eight_each).shown);
  EXPECT_FALSE(scale_bar_geometry(16, 0, 0.01, true, eight_each).shown);
}

TEST(zoom_box, only_when_the_image_overflows_and_shown) {
  EXPECT_FALSE(zoom_box_geometry(16, 600, 400, 600, 400, 0, 0, false, true).shown);
  EXPECT_FALSE(zoom_box_geometry(16, 400, 300, 1024, 1024, 0, 0, false, false).shown);
  const zoom_box z = zoom_box_geometry(16, 400, 300, 800, 600, 200, 150, false, true);
  ASSERT_TRUE(z.shown);
  // bw = 24, bh = 18: the box at the bottom right corner.
  EXPECT_DOUBLE_EQ(z.outline.left, 370);
  EXPECT_DOUBLE_EQ(z.outline.right, 394);
  EXPECT_DOUBLE_EQ(z.outline.bottom, 4.5);
  EXPECT_DOUBLE_EQ(z.outline.top, 22.5);
  // Half of each side shown, from a quarter in.
  EXPECT_DOUBLE_EQ(z.part.left, 376);
  EXPECT_DOUBLE_EQ(z.part.right, 388);
  EXPECT_DOUBLE_EQ(z.part.top, 18);
  EXPECT_DOUBLE_EQ(z.part.bottom, 9);
  // Upside down, the part is mirrored in the box.
  const zoom_box m = zoom_box_geometry(16, 400, 300, 800, 600, 200, 0, true, true);
  EXPECT_DOUBLE_EQ(m.part.top, 4.5 + 9);
  EXPECT_DOUBLE_EQ(m.part.bottom, 4.5);
}

TEST(frame_view_mapping, vertical_positions) {
  EXPECT_EQ(y_window_position(0, 400, 300, false), 399);
  EXPECT_EQ(y_window_position(10, 400, 300, false), 389);
  EXPECT_EQ(y_window_position(0, 400, 300, true), 100); // window_height − zoomed_height
  EXPECT_EQ(y_window_position(10, 400, 600, true), 10);
  image_to_window map;
  map.origin_x = 10, map.origin_y = 20, map.zoom_x = 2, map.zoom_y = 4, map.window_height = 400;
  EXPECT_EQ(map(vertex2d(15, 21)), vertex2d(10, 395));
}

TEST(calipers, the_frame_views_pair) {
  image_to_window map;
  map.window_height = 400;
  calipers_t c;
  EXPECT_FALSE(frame_caliper_marks(c, map, 0.01, 0.02).shown);
  c.first = {10, 20};
  c.first_set = true;
  caliper_marks m = frame_caliper_marks(c, map, 0.01, 0.02);
  ASSERT_TRUE(m.shown);
  EXPECT_EQ(m.crosses.size(), 2u);
  EXPECT_FALSE(m.dotted);
  EXPECT_EQ(m.status, ""); // the first cross clears the read-out
  EXPECT_EQ(m.crosses[0].a, vertex2d(7, 382));
  EXPECT_EQ(m.crosses[0].b, vertex2d(13, 376));

  c.second = {40, 60};
  c.second_set = true;
  m = frame_caliper_marks(c, map, 0.01, 0.02);
  EXPECT_EQ(m.crosses.size(), 4u);
  EXPECT_TRUE(m.dotted);
  EXPECT_EQ(m.line.a, vertex2d(10, 379));
  EXPECT_EQ(m.line.b, vertex2d(40, 339));
  // 30 pixels across at 0.1 mm, 40 down at 0.2 mm: √(9 + 64) mm.
  EXPECT_EQ(m.status, "Distance measurement is 8.5 mm");
  c.second = {10, 30};
  EXPECT_EQ(frame_caliper_marks(c, map, 0.01, 0.02).status, "Distance measurement is 2.0 mm");
  EXPECT_EQ(frame_caliper_marks(c, map, 0.01, 0.01).status, "Distance measurement is 1.0 mm");

  c.view = 1; // set in the reslice view
  EXPECT_FALSE(frame_caliper_marks(c, map, 0.01, 0.02).shown);
}

TEST(calipers, clicks_go_first_second_then_a_new_first) {
  calipers_t c = caliper_click({}, 1, {1, 2});
  EXPECT_TRUE(c.first_set);
  EXPECT_FALSE(c.second_set);
  EXPECT_EQ(c.view, 1);
  EXPECT_EQ(c.first, vertex2d(1, 2));
  c = caliper_click(c, 1, {3, 4});
  EXPECT_TRUE(c.second_set);
  EXPECT_EQ(c.second, vertex2d(3, 4));
  c = caliper_click(c, 1, {5, 6}); // a third click starts anew
  EXPECT_EQ(c.first, vertex2d(5, 6));
  EXPECT_FALSE(c.second_set);
  // Another view's click never completes this view's pair: it starts its own.
  c = caliper_click(c, 2, {7, 8});
  EXPECT_EQ(c.view, 2);
  EXPECT_EQ(c.first, vertex2d(7, 8));
  EXPECT_FALSE(c.second_set);
}
