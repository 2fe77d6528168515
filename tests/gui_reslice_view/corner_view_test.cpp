// The corner view in a window: plane 1's image through the colour tables with
// its outline, frame line and zoom box, or, without a located plane or its
// image, the background alone.

#include "reslice_window_fixture.h"

namespace {

class corner_view_test : public reslice_window_fixture {};

TEST_F(corner_view_test, shows_plane_1_or_only_its_background) {
  const wxColour background(128, 128, 128), red(255, 0, 0), cyan(0, 255, 255), white(255, 255, 255);
  struct corner_case {
    const char *what;
    bool located;
    bool served; // the stand-in builder has an image
    bool drawn;
  } cases[] = {
      {"located, with an image", true, true, true},
      {"not located", false, true, false},
      {"located, without an image", true, false, false},
  };
  res->RES_LOCK_ZOOM->write(true);
  show_corner(200, 160);
  EXPECT_EQ(corner->use_gl3, !pixels_path()); // the pixel path under OpenGL 2
  for (const corner_case &c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.served)
      reslice_services().plane_image = [](const reslice_info &, long *, long *) -> const unsigned char * {
        return nullptr;
      };
    // Zoomed past the window, so that a zoom box would show.
    res->RES_CORNER_ZOOM->write(1.0);
    give_plane(1, 64, 48, c.located);
    res->RES_CORNER_ZOOM->write(4.0);
    ASSERT_EQ(corner->view.zoomed_width, 256);
    EXPECT_EQ(res->RES_ALERT_STRING->value, "Corner zoom factor 4.00");
    const int ww = corner->view.window_width, wh = corner->view.window_height;
    const std::vector<unsigned char> rgb = corner->window_pixels();
    if (!c.drawn) {
      EXPECT_EQ(count(rgb, ww, 0, ww, 0, wh, background), ww * wh);
      continue;
    }
    EXPECT_GT(compare_with_converter(*corner, rgb, 0, 64, 12, 30), 100);
    // The zoom box in the bottom right corner, cyan round the red shown part.
    EXPECT_GT(count(rgb, ww, ww - 40, ww, 0, 40, cyan), 10);
    EXPECT_GT(count(rgb, ww, ww - 40, ww, 0, 40, red), 10);
    // Back at zoom 1: the outline and the frame line where the mapping puts them.
    res->RES_CORNER_ZOOM->write(1.0);
    const std::vector<unsigned char> whole = corner->window_pixels();
    const image_to_window map = corner->window_mapping();
    const int right = int(map.x(64)), bottom = int(map.y(48)), row = int(map.y(30.5)), column = int(map.x(30.5));
    EXPECT_EQ(count(whole, ww, right - 1, right + 1, row, row + 1, white), 1);
    EXPECT_EQ(count(whole, ww, column, column + 1, bottom - 1, bottom + 1, white), 1);
    const int line = int(map.y(10));
    EXPECT_EQ(count(whole, ww, column, column + 1, line - 1, line + 1, red), 1);
    EXPECT_GT(compare_with_converter(*corner, whole, 0, 60, 12, 46), 100);
    save_shot(*corner, "kel_corner_view");
  }
}

} // namespace
