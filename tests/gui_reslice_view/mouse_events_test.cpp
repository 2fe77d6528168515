// The reslice view's mouse through the toolkit's own events: a zoom drag and a
// wheel notch keep the image point under the pointer, the right button pans,
// and a Mark click puts a landmark where the pointer is.

#include "reslice_window_fixture.h"

#include <cmath>

namespace {

class mouse_events_test : public reslice_window_fixture {
protected:
  // Where the window puts image point (x, y), y down from the top.
  vertex2d window_point(double x, double y) const {
    const vertex2d q = canvas->window_mapping()(vertex2d(x, y));
    return {q.x, canvas->view.window_height - 1 - q.y};
  }
  void expect_under(double x, double y, int mx, int my) const {
    const vertex2d q = window_point(x, y);
    EXPECT_NEAR(q.x, mx, 1.5); // offsets are whole pixels
    EXPECT_NEAR(q.y, my, 1.5);
  }
};

TEST_F(mouse_events_test, zoom_wheel_and_pan_follow_the_pointer) {
  res->RES_LOCK_ZOOM->write(true);
  show(200, 160);
  give_plane(2, 256, 192);
  ASSERT_EQ(canvas->view.zoom(), 1);

  // Drag zoom: 50 pixels to the right zooms by 1.5 about the press.
  res->RES_TOOL->write(tool_selection_t(6));
  mouse(wxEVT_LEFT_DOWN, 100, 80, true);
  mouse(wxEVT_MOTION, 150, 80, true);
  mouse(wxEVT_LEFT_UP, 150, 80);
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->read(nullptr), 1.5);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Centre zoom factor 1.50");
  EXPECT_EQ(canvas->view.offset_x, 0);
  EXPECT_EQ(canvas->view.offset_y, 40);
  expect_under(100, 80, 150, 80);
  std::vector<unsigned char> rgb = canvas->window_pixels();
  EXPECT_GT(compare_with_converter(*canvas, rgb, 60, 200, 40, 90), 1000);

  // A wheel notch forwards and back, about the pointer, with any tool.
  res->RES_TOOL->write(tool_selection_t(1));
  mouse(wxEVT_MOUSEWHEEL, 150, 80, false, false, 120);
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->read(nullptr), 1.5 * 1.05);
  expect_under(100, 80, 150, 80);
  mouse(wxEVT_MOUSEWHEEL, 150, 80, false, false, -120);
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->read(nullptr), 1.5);
  expect_under(100, 80, 150, 80);

  // The right button with the Drag tool pans: the image follows the pointer.
  res->RES_TOOL->write(tool_selection_t(0));
  const int ox = canvas->view.offset_x, oy = canvas->view.offset_y;
  mouse(wxEVT_RIGHT_DOWN, 150, 80, false, true);
  mouse(wxEVT_MOTION, 120, 60, false, true);
  mouse(wxEVT_RIGHT_UP, 120, 60);
  EXPECT_EQ(canvas->view.offset_x, ox + 30);
  EXPECT_EQ(canvas->view.offset_y, oy + 20);
  expect_under(100, 80, 120, 60);
  rgb = canvas->window_pixels();
  EXPECT_GT(compare_with_converter(*canvas, rgb, 60, 200, 40, 90), 1000);
}

TEST_F(mouse_events_test, a_mark_click_puts_a_landmark_under_the_pointer) {
  res->RES_LOCK_ZOOM->write(true);
  res->RES_SNAP_LANDMARKS->write(false);
  res->RES_SEE_MARK->write(true);
  res->RES_CENTRE_ZOOM->write(2.0);
  show(200, 160);
  give_plane(2, 64, 48);
  res->RES_TOOL->write(tool_selection_t(2));
  mouse(wxEVT_LEFT_DOWN, 61, 41, true);
  mouse(wxEVT_LEFT_UP, 61, 41);
  const landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Landmark 1");
  // At image point (30.5, 20.5): world (0.305, 0.205, 0) cm.
  EXPECT_NEAR(list[0].position.x, 0.305, 1e-9);
  EXPECT_NEAR(list[0].position.y, 0.205, 1e-9);
  EXPECT_NEAR(list[0].position.z, 0, 1e-9);
  // Drawn in cyan where it was clicked.
  const std::vector<unsigned char> rgb = canvas->window_pixels();
  const int ww = canvas->view.window_width, wh = canvas->view.window_height;
  EXPECT_GT(count(rgb, ww, 59, 64, wh - 44, wh - 39, wxColour(0, 255, 255)), 3);
}

} // namespace
