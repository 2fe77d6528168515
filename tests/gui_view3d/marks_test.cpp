// Landmarks and curves in the 3D view, and the whole scene together.

#include "scene_fixture.h"
#include "support/write_passes.h"

namespace {

// Paints landmarks and curves and judges the picture by counting pixels of a kind of colour, not
// by comparing whole images. Cyan stands for landmark marks and names, green for the curve. The
// first test counts over the whole window in both drawing pipelines; the second counts in small
// boxes around projected points, before and during a landmark drag. Each change to the scene or
// view state must come before the window_pixels call that is to show it.
long count_if(const screenshot_pixels &p, bool (*test)(const wxColour &)) {
  long n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      n += test(wxColour(p.rgb[3 * (size_t(y) * p.width + x)], p.rgb[3 * (size_t(y) * p.width + x) + 1],
                         p.rgb[3 * (size_t(y) * p.width + x) + 2]));
  return n;
}

bool cyan(const wxColour &c) { return c.Red() < 60 && c.Green() > 200 && c.Blue() > 200; }
// Compares channels with each other, so dark shades of green still pass, while grey fails and so
// does cyan, whose blue matches its green.
bool greenish(const wxColour &c) { return c.Green() > c.Red() + 30 && c.Green() > c.Blue() + 30; }

} // namespace

TEST_F(scene_fixture, landmarks_and_curves_show_with_the_frame_and_a_surface) {
  res->RES_XSCALE->write(0.02);
  res->RES_YSCALE->write(0.02);
  show(480, 360);
  load_posed_frames(500, 300, {{0, 0, 0, 0, 0, 0}, {0, 0, -3, 0, 0, 0}});
  // The frame's image: a bright band through dark rows.
  for (long f = 0; f < 2; ++f) {
    unsigned char *px = bufp->images[f].ptr->pixels;
    // Squares of 25 pixels alternate: x = 25, y = 0 gives 1 % 2 and so 200, while x = 25, y = 25
    // gives 2 % 2 and so 60.
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 500; ++x)
        px[y * 500 + x] = (unsigned char)((x / 25 + y / 25) % 2 ? 200 : 60);
  }
  // The pixels were written straight into the buffer, so the view has to be told that its texture
  // is out of date.
  canvas->view.frame_texture_changed = true;
  res->RES_SEE_OUTLINES->write(2L);
  res->RES_SEE_DRAW->write(true);
  res->RES_SEE_MARK->write(true);
  // The frame spans 10 by 6 units, so the ball hangs over its middle, and its lowest point, 2 -
  // 1.5 = 0.5, clears the plane.
  add_surface(0, moved(icosphere(4, 1.5), vertex3d(5, 3, 2)), colour_t(255, 0, 0), 1);
  res->RES_OBJECT->value[0].name = "Ball";
  landmarks &l = *res->RES_LANDMARKS->value;
  l.add(vertex3d(2, 4.5, 1), "Tip", LMARK_DATA);
  l.add(vertex3d(1, 1, 0), "Frame only", LMARK_2D);
  curve c;
  c.name = "Ridge";
  // The curve takes its colour from object 1, the green that the greenish count looks for.
  c.object = 1;
  res->RES_OBJECT->value[1].colour = colour_t(0, 160, 0);
  for (int i = 0; i <= 8; ++i)
    c.points.push_back({vertex3d(7.5 + 0.25 * i, 0.5 + 0.3 * i, 1), vertex3d(0, 0, 1), i});
  res->RES_CURVE->value->push_back(c);
  const screenshot_pixels p = canvas->window_pixels();
  EXPECT_TRUE(canvas->landmarks_drawn);
  EXPECT_TRUE(canvas->lines_drawn);
  EXPECT_TRUE(canvas->surfaces_drawn);
  EXPECT_GT(count_if(p, cyan), 20);
  EXPECT_GT(count_if(p, greenish), 20);
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/view3d_scene.png", wxBITMAP_TYPE_PNG));
  // The fixed-function pipeline shows the same marks.
  res->RES_SHADER->write(-1L);
  const screenshot_pixels q = canvas->window_pixels();
  EXPECT_GT(count_if(q, cyan), 20);
  EXPECT_GT(count_if(q, greenish), 20);
  res->RES_CURVE->value->clear();
}

TEST_F(scene_fixture, a_dragged_landmark_shows_its_name_where_it_is_now_without_its_sphere) {
  show(300, 300);
  place_scene(3);
  res->RES_SEE_MARK->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  landmarks &l = *res->RES_LANDMARKS->value;
  const long dragged = l.add(vertex3d(0, 1.5, 0), "Dragged", LMARK_DATA);
  vertex2d from, to;
  ASSERT_TRUE(canvas->world_to_click(vertex3d(0, 1.5, 0), &from));
  ASSERT_TRUE(canvas->world_to_click(vertex3d(0, -1.5, 0), &to));
  // Cyan pixels within the box [x0, x1) × [y0, y1) of the window.
  auto cyan_in = [](const screenshot_pixels &p, double x0, double x1, double y0, double y1) {
    long n = 0;
    // Clamping to the window lets a box reach past an edge without reading outside the pixels.
    for (int y = std::max(0, int(y0)); y < std::min(p.height, int(y1)); ++y)
      for (int x = std::max(0, int(x0)); x < std::min(p.width, int(x1)); ++x)
        n += cyan(at(p, x, y));
    return n;
  };
  const screenshot_pixels before = canvas->window_pixels();
  EXPECT_GT(cyan_in(before, from.x - 3, from.x + 4, from.y - 3, from.y + 4), 0);
  // The new place holds no cyan beforehand, so any found there later comes from the drag.
  EXPECT_EQ(cyan_in(before, to.x - 3, to.x + 120, to.y - 60, to.y + 4), 0);

  // Sets the drag state directly, without mouse events; the stored landmark stays at y = 1.5 and
  // only the view's position moves to -1.5.
  canvas->view.moving_landmark = true;
  canvas->view.selected_landmark = dragged;
  canvas->view.landmark_position = vertex3d(0, -1.5, 0);
  const screenshot_pixels during = canvas->window_pixels();
  EXPECT_EQ(cyan_in(during, from.x - 3, from.x + 4, from.y - 3, from.y + 4), 0);
  EXPECT_EQ(cyan_in(during, to.x - 3, to.x + 4, to.y - 3, to.y + 4), 0);    // no sphere where it is now
  // This box contains the small one just found empty, so its cyan pixels lie beside the point,
  // where the name is.
  EXPECT_GT(cyan_in(during, to.x - 3, to.x + 120, to.y - 60, to.y + 4), 5); // but its name
  canvas->view.moving_landmark = false;
  canvas->view.selected_landmark = -1;
}
