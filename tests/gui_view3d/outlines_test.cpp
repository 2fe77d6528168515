// Frame outlines and contours in the 3D view.

#include "scene_fixture.h"

TEST_F(scene_fixture, outlines_show_the_current_frame_or_all_and_contours_in_their_colours) {
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  show(300, 300);
  load_posed_frames(100, 50, {{0, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 0}});
  ASSERT_TRUE(canvas->view.have_scene);
  const wxColour red(255, 0, 0), white(255, 255, 255), grey(89, 89, 89);
  res->RES_SEE_OUTLINES->write(1L);
  res->RES_RESLICE_OPACITY->write(0.0); // the frame's image lies over its outline
  screenshot_pixels p = canvas->window_pixels();
  EXPECT_GT(count(p, red), 100);
  EXPECT_EQ(count(p, white), 0);
  // The edge along the last row stays open.
  vertex2d last_row;
  canvas->world_to_click(vertex3d(5, 5, 0), &last_row);
  EXPECT_NE(at(p, int(last_row.x), int(last_row.y)), red);
  res->RES_SEE_OUTLINES->write(2L);
  p = canvas->window_pixels();
  EXPECT_GT(count(p, white), 50);
  EXPECT_TRUE(canvas->all_outlines_drawn);
  res->RES_BACKGROUND->write("#f0f0f0");
  p = canvas->window_pixels();
  EXPECT_EQ(count(p, white), 0);
  EXPECT_GT(count(p, grey), 50);
  res->RES_BACKGROUND->write("#808080");

  // Contours: object 0 has a surface, so only object 1's green square shows, from
  // its own place in the point buffer.
  contour square;
  square.closed = true;
  square.vertices = {{20, 10}, {40, 10}, {40, 30}, {20, 30}};
  contour other = square;
  for (vertex2d &v : other.vertices)
    v += vertex2d(40, 0);
  res->RES_OBJECT->value[0].insert_at_frame(0, square);
  res->RES_OBJECT->value[1].insert_at_frame(0, other);
  res->RES_OBJECT->value[1].colour = colour_t(0, 255, 0);
  add_surface(0, icosphere(1, 0.01), colour_t(0, 0, 255), 0); // never drawn itself
  canvas->view.contours_changed = true;
  res->RES_SEE_DRAW->write(true);
  res->RES_SEE_OUTLINES->write(0L);
  p = canvas->window_pixels();
  EXPECT_TRUE(canvas->lines_drawn);
  vertex2d left, right;
  canvas->world_to_click(vertex3d(6, 1, 0), &right);
  canvas->world_to_click(vertex3d(2, 1, 0), &left);
  auto near = [&](const vertex2d &c, wxColour colour) {
    int n = 0;
    for (int y = int(c.y) - 2; y <= int(c.y) + 2; ++y)
      for (int x = int(c.x) - 2; x <= int(c.x) + 2; ++x)
        n += at(p, x, y) == colour;
    return n;
  };
  EXPECT_GT(near(right, wxColour(0, 255, 0)), 0);
  EXPECT_EQ(near(left, wxColour(0, 255, 0)), 0);
  // Faded while only the current object (0) is worked on.
  res->RES_TOOL_JUST_CURRENT->write(true);
  p = canvas->window_pixels();
  EXPECT_EQ(near(right, wxColour(0, 255, 0)), 0);
  int faded = 0;
  for (int y = int(right.y) - 2; y <= int(right.y) + 2; ++y)
    for (int x = int(right.x) - 2; x <= int(right.x) + 2; ++x) {
      const wxColour c = at(p, x, y);
      faded += c.Green() > c.Red() + 30 && c.Green() < 200;
    }
  EXPECT_GT(faded, 0);

  // A contour caught by an open sweep shows fainter still, and in full once the sweep ends.
  res->RES_TOOL_JUST_CURRENT->write(false);
  canvas->mouse.selected_contours.assign(2, {});
  canvas->mouse.selected_contours[0].push_back({1, 0});
  canvas->mouse.selection_active = true;
  p = canvas->window_pixels();
  EXPECT_EQ(near(right, wxColour(0, 255, 0)), 0);
  int swept = 0;
  for (int y = int(right.y) - 2; y <= int(right.y) + 2; ++y)
    for (int x = int(right.x) - 2; x <= int(right.x) + 2; ++x) {
      const wxColour c = at(p, x, y);
      swept += c.Green() > c.Red() + 15 && c.Green() < 170;
    }
  EXPECT_GT(swept, 0);
  canvas->mouse.selection_active = false;
  canvas->mouse.selected_contours.clear();
  p = canvas->window_pixels();
  EXPECT_GT(near(right, wxColour(0, 255, 0)), 0);
}

// A frame count above the frames held draws the frames held and no more: the
// picture is the one of the true count, drawn at once.
TEST_F(scene_fixture, outlines_and_contours_are_drawn_for_the_frames_held_only) {
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  show(300, 300);
  load_posed_frames(100, 50, {{0, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 0}});
  contour square;
  square.closed = true;
  square.vertices = {{20, 10}, {40, 10}, {40, 30}, {20, 30}};
  res->RES_OBJECT->value[1].insert_at_frame(1, square);
  res->RES_OBJECT->value[1].colour = colour_t(0, 255, 0);
  canvas->view.contours_changed = true;
  res->RES_SEE_DRAW->write(true);
  res->RES_SEE_OUTLINES->write(2L);
  const screenshot_pixels held = canvas->window_pixels();
  ASSERT_GT(count(held, wxColour(0, 255, 0)), 0);
  res->RES_BUF_FRAMES->write_no_changeprocs(1000000000L);
  base_res_t::make_pending_writes_happen();
  canvas->view.contours_changed = true;
  const screenshot_pixels claimed = canvas->window_pixels();
  EXPECT_EQ(claimed.rgb, held.rgb);
}
