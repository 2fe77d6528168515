// The scale bar, the zoom box and the calipers, found in the pixels read back.

#include "frame_view_fixture.h"

#include "core/objects.h"
#include "view3d/qz_fonts.h"

namespace {

const wxColour red(255, 0, 0), cyan(0, 255, 255);

// Pixels of one colour in the window rectangle [x0, x1) × [y0, y1), y up.
int count(const std::vector<unsigned char> &rgb, int width, int x0, int x1, int y0, int y1, const wxColour &c) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = 3 * (size_t(y) * width + x);
      n += rgb[i] == c.Red() && rgb[i + 1] == c.Green() && rgb[i + 2] == c.Blue();
    }
  return n;
}

} // namespace

TEST_F(frame_view_fixture, the_scale_bar_is_ten_millimetres_long_at_font_16) {
  res->RES_LOCK_ZOOM->write(true);
  res->RES_GLUT_FONT->write(0);
  show(700, 300);
  load(512, 256, {pattern(512, 256)});
  std::vector<unsigned char> px = canvas->window_pixels();
  EXPECT_EQ(count(px, 700, 0, 700, 0, 40, red), 0); // not with the Drag tool
  res->RES_TOOL->write(tool_selection_t(4));
  px = canvas->window_pixels();
  // The base: 100 pixels from x0 = 6 at 10 pixels up (a pixel row either side of
  // the exact height), with the ticks rising from it; the unit's letters cross it.
  int best = 0, row = -1;
  for (int y : {9, 10})
    if (const int n = count(px, 700, 0, 200, y, y + 1, red); n > best) best = n, row = y;
  const int base = 200 - count(px, 700, 0, 200, row, row + 1, wxColour(0x80, 0x80, 0x80));
  EXPECT_GE(base, 99);
  EXPECT_LE(base, 101);
  EXPECT_GE(best, 60);
  EXPECT_EQ(at(px, 700, 6, row), red);
  EXPECT_EQ(at(px, 700, 105, row), red);
  EXPECT_EQ(count(px, 700, 0, 5, row, row + 1, red), 0);
  EXPECT_EQ(count(px, 700, 108, 200, row, row + 1, red), 0);
  EXPECT_GT(count(px, 700, 0, 200, row + 1, 17, red), 8); // ticks
  // The labels in cyan above it, the unit below.
  EXPECT_GT(count(px, 700, 0, 130, 17, 44, cyan), 20);
  EXPECT_GT(count(px, 700, 30, 90, 0, 9, cyan), 5);
  res->RES_DISPLAY_COG->write(false);
  px = canvas->window_pixels();
  EXPECT_EQ(count(px, 700, 0, 200, 0, 40, red), 0);
  EXPECT_EQ(count(px, 700, 0, 200, 0, 40, cyan), 0);
}

TEST_F(frame_view_fixture, the_zoom_box_shows_where_the_window_lies) {
  res->RES_LOCK_ZOOM->write(true);
  res->RES_GLUT_FONT->write(0);
  show(700, 300);
  load(512, 256, {pattern(512, 256)});
  std::vector<unsigned char> px = canvas->window_pixels();
  EXPECT_EQ(count(px, 700, 640, 700, 0, 30, cyan), 0); // the image fits
  res->RES_REVIEW_ZOOM->write(2.0);
  ASSERT_EQ(canvas->view.zoomed_width, 1024);
  px = canvas->window_pixels();
  // bw = 24, bh = 12: the box from x 670 to 694, y 3 to 15.
  EXPECT_GT(count(px, 700, 665, 700, 0, 20, cyan), 10);
  EXPECT_GT(count(px, 700, 665, 700, 0, 20, red), 10);
  EXPECT_EQ(count(px, 700, 0, 660, 0, 300, cyan), 0);
  res->RES_DISPLAY_COG->write(false);
  px = canvas->window_pixels();
  EXPECT_EQ(count(px, 700, 665, 700, 0, 20, cyan) + count(px, 700, 665, 700, 0, 20, red), 0);
  // With scroll bars the box gives way to them.
  res->RES_DISPLAY_COG->write(true);
  res->RES_USE_SCROLLBARS->write(true);
  settle();
  px = canvas->window_pixels();
  EXPECT_EQ(count(px, 700, 0, canvas->view.window_width, 0, 30, cyan), 0);
}

TEST_F(frame_view_fixture, calipers_mark_their_points_and_report_the_distance) {
  res->RES_LOCK_ZOOM->write(true);
  res->RES_YSCALE->write(0.02);
  res->RES_GLUT_FONT->write(0);
  show(700, 300);
  load(512, 256, {std::vector<unsigned char>(512 * 256, 30)});
  res->RES_TOOL->write(tool_selection_t(4));
  res->RES_ALERT_STRING->write("earlier");
  calipers_t c;
  c.first = {100, 50};
  c.first_set = true;
  res->RES_CALIPERS->write(c);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "");
  std::vector<unsigned char> px = canvas->window_pixels();
  // Pixels twice as high as wide: image row 50 is 100 window rows down.
  EXPECT_GE(count(px, 700, 96, 105, 299 - 104, 299 - 95, cyan), 10); // the cross
  EXPECT_EQ(count(px, 700, 110, 512, 40, 300, cyan), 0);

  c.second = {130, 90};
  c.second_set = true;
  res->RES_CALIPERS->write(c);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Distance measurement is 8.5 mm"); // √(3² + 8²)
  px = canvas->window_pixels();
  EXPECT_GE(count(px, 700, 126, 135, 299 - 184, 299 - 175, cyan), 10);
  // The dotted line between them: some of its pixels, not all.
  const int dotted = count(px, 700, 100, 131, 299 - 176, 299 - 104, cyan);
  EXPECT_GT(dotted, 20);
  EXPECT_LT(dotted, 70);

  c.view = 1; // the reslice view's pair is not drawn here
  res->RES_CALIPERS->write(c);
  px = canvas->window_pixels();
  EXPECT_EQ(count(px, 700, 90, 140, 40, 300, cyan), 0);
}

TEST_F(frame_view_fixture, a_new_font_takes_effect_at_once) {
  res->RES_GLUT_FONT->write(0);
  show(300, 200);
  load(64, 48, {pattern(64, 48)});
  canvas->window_pixels();
  ASSERT_NE(canvas->fonts, nullptr);
  const int small = canvas->fonts->size();
  res->RES_GLUT_FONT->write(4);
  canvas->window_pixels();
  EXPECT_EQ(canvas->fonts->font, 4);
  EXPECT_GT(canvas->fonts->size(), small);
}

TEST_F(frame_view_fixture, the_contour_being_drawn_takes_the_current_objects_colour) {
  res->RES_LOCK_ZOOM->write(true);
  show(400, 300);
  load(400, 300, {std::vector<unsigned char>(400 * 300, 30)});
  res->RES_OBJECT->read(nullptr)[2].colour = colour_t{0, 200, 0};
  res->CURRENT_OBJECT->write(2);
  res->RES_TOOL->write(tool_selection_t(3));
  mouse(wxEVT_LEFT_DOWN, 50, 100, true);
  mouse(wxEVT_MOTION, 350, 100, true);
  ASSERT_TRUE(canvas->editor.drawing_stroke);
  const std::vector<unsigned char> px = canvas->window_pixels();
  mouse(wxEVT_LEFT_UP, 350, 100, false); // two points: dropped
  int green = 0, white = 0;
  for (int y = 299 - 102; y <= 299 - 98; ++y)
    for (int x = 60; x < 340; ++x) {
      const wxColour c = at(px, 400, x, y);
      green += c.Green() > 120 && c.Red() < 60 && c.Blue() < 60;
      white += c.Red() > 150 && c.Green() > 150 && c.Blue() > 150;
    }
  EXPECT_GT(green, 200);
  EXPECT_EQ(white, 0);
}
