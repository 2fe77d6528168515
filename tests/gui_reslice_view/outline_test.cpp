// The outline along the plane image's right and bottom edges, and the current
// frame's line, found in the pixels read back.

#include "reslice_window_fixture.h"

namespace {

class outline_test : public reslice_window_fixture {};

TEST_F(outline_test, the_outline_runs_along_the_right_and_bottom_edges_in_the_backgrounds_contrast) {
  const wxColour white(255, 255, 255), grey(89, 89, 89), red(255, 0, 0);
  struct outline_case {
    const char *background;
    long see_outlines;
    wxColour background_colour;
    bool drawn;
    wxColour colour;
  } cases[] = {
      {"#808080", 1, wxColour(128, 128, 128), true, white},
      {"#DCDCDC", 1, wxColour(220, 220, 220), true, white}, // 220 is not yet light
      {"#DDDDDD", 1, wxColour(221, 221, 221), true, grey},
      {"#F0F0F0", 1, wxColour(240, 240, 240), true, grey},
      {"#808080", 0, wxColour(128, 128, 128), false, white},
  };
  res->RES_LOCK_ZOOM->write(true);
  show(200, 160);
  give_plane(2, 64, 48);
  ASSERT_TRUE(canvas->view.have_image);
  for (const outline_case &c : cases) {
    SCOPED_TRACE(wxString::Format("%s, outlines %ld", c.background, c.see_outlines).ToStdString());
    res->RES_BACKGROUND->write(c.background);
    res->RES_SEE_OUTLINES->write(c.see_outlines);
    const std::vector<unsigned char> rgb = canvas->window_pixels();
    const int ww = canvas->view.window_width;
    const image_to_window map = canvas->window_mapping();
    // The right edge runs along x 64 beside the image's last column, the bottom
    // edge along y 111 below its last row: a line on a pixel boundary lights one
    // of the two pixels beside it, and the outer one is the background without
    // outlines.
    const int right = int(map.x(64)), bottom = int(map.y(48));
    ASSERT_EQ(right, 64);
    ASSERT_EQ(bottom, canvas->view.window_height - 1 - 48);
    for (int y = 0; y < 48; ++y) {
      if (y == 10 || y == 11) continue; // where the frame line meets it
      const int wy = int(map.y(y + 0.5));
      if (c.drawn)
        EXPECT_EQ(count(rgb, ww, right - 1, right + 1, wy, wy + 1, c.colour), 1) << "row " << y;
      else
        EXPECT_EQ(at(rgb, ww, right, wy), c.background_colour) << "row " << y;
    }
    for (int x = 0; x < 63; ++x) { // the last column meets the right edge
      const int wx = int(map.x(x + 0.5));
      if (c.drawn)
        EXPECT_EQ(count(rgb, ww, wx, wx + 1, bottom - 1, bottom + 1, c.colour), 1) << "column " << x;
      else
        EXPECT_EQ(at(rgb, ww, wx, bottom), c.background_colour) << "column " << x;
    }
    // Beyond the outline only the background.
    EXPECT_EQ(at(rgb, ww, right + 1, int(map.y(20))), c.background_colour);
    EXPECT_EQ(at(rgb, ww, 20, bottom - 2), c.background_colour);
    // The current frame's line goes with the outline.
    const int fx = int(map.x(30.5)), fy = int(map.y(10));
    EXPECT_EQ(count(rgb, ww, fx, fx + 1, fy - 1, fy + 1, red), c.drawn ? 1 : 0);
  }
  save_shot(*canvas, "kel_reslice_outline");
}

} // namespace
