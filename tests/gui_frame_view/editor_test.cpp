// The contour editor in a real window: mouse events as the toolkit makes them
// reach the editor, and what it draws shows in the read-back pixels; and, in the
// whole program, the Draw tool chosen on the toolbar draws with the pointer moved
// and pressed by the system (wxUIActionSimulator).

#include "frame_view_fixture.h"
#include "shell_fixture.h"

#include "core/objects.h"
#include "resources/object_lines.h"

#include <wx/uiaction.h>

#include <memory>

namespace {

// Pixels of a window read-back (bottom row first) close to a colour, in the band of
// rows y0..y1 and columns x0..x1 (window coordinates, y up).
int count_near(const std::vector<unsigned char> &rgb, int width, int x0, int x1, int y0, int y1, colour_t c) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const unsigned char *p = &rgb[3 * (size_t(y) * width + x)];
      n += std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40;
    }
  return n;
}

} // namespace

TEST_F(frame_view_fixture, a_contour_drawn_with_mouse_events_shows_in_its_objects_colour) {
  res->RES_LOCK_ZOOM->write(true);
  show(400, 300);
  load(400, 300, {std::vector<unsigned char>(400 * 300, 30)});
  const colour_t green{0, 200, 0};
  res->RES_OBJECT->read(nullptr)[2].colour = green;
  res->CURRENT_OBJECT->write(2);
  res->RES_SEE_DRAW->write(true);
  res->RES_TOOL->write(tool_selection_t(3));

  // A square from (100, 80) to (300, 220), pressed, dragged round and released.
  std::vector<wxPoint> path;
  for (int x = 100; x <= 300; x += 4)
    path.push_back({x, 80});
  for (int y = 80; y <= 220; y += 4)
    path.push_back({300, y});
  for (int x = 300; x >= 100; x -= 4)
    path.push_back({x, 220});
  for (int y = 220; y >= 82; y -= 4)
    path.push_back({100, y});
  mouse(wxEVT_ENTER_WINDOW, path[0].x, path[0].y, false);
  mouse(wxEVT_LEFT_DOWN, path[0].x, path[0].y, true);
  for (size_t i = 1; i < path.size(); ++i)
    mouse(wxEVT_MOTION, path[i].x, path[i].y, true);
  mouse(wxEVT_LEFT_UP, path.back().x, path.back().y, false);
  settle();

  const contour_set *set = find_frame_set(res->RES_OBJECT->read(nullptr)[2], 0);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->contours.size(), 1u);
  EXPECT_TRUE(set->contours[0].closed);
  EXPECT_EQ(set->contours[0].vertices.size(), 4u);

  const std::vector<unsigned char> px = canvas->window_pixels();
  // Each side in the object's colour; the inside keeps the frame's grey.
  EXPECT_GT(count_near(px, 400, 110, 290, 299 - 81, 299 - 79, green), 150);   // top
  EXPECT_GT(count_near(px, 400, 110, 290, 299 - 221, 299 - 219, green), 150); // bottom
  EXPECT_GT(count_near(px, 400, 99, 101, 299 - 210, 299 - 90, green), 100);   // left
  EXPECT_GT(count_near(px, 400, 299, 301, 299 - 210, 299 - 90, green), 100);  // right
  EXPECT_EQ(count_near(px, 400, 120, 280, 299 - 200, 299 - 100, green), 0);

  wxImage shot(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      for (int k = 0; k < 3; ++k)
        shot.GetData()[3 * (size_t(299 - y) * 400 + x) + k] = px[3 * (size_t(y) * 400 + x) + k];
  save_png(shot, wxGetCwd() + (pixels_path() ? "/frame_editor_drawn_gl2.png" : "/frame_editor_drawn.png"));
}

// The toolkit scrolls the view's scroll bars with a wheel event the view passes on.
TEST_F(frame_view_fixture, a_wheel_notch_zooms_the_view_and_goes_no_further) {
  res->RES_LOCK_ZOOM->write(true);
  show(400, 300);
  load(400, 300, {std::vector<unsigned char>(400 * 300, 30)});
  const double before = res->RES_REVIEW_ZOOM->read(nullptr);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.SetEventObject(canvas);
  wheel.SetId(canvas->GetId());
  wheel.m_x = 200;
  wheel.m_y = 150;
  wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
  wheel.m_wheelRotation = 120;
  wheel.m_wheelDelta = 120;
  EXPECT_TRUE(canvas->GetEventHandler()->ProcessEvent(wheel));
  EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), before * 1.05);
  // Other events are passed on: the toolkit still does what it does with them.
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetEventObject(canvas);
  EXPECT_FALSE(canvas->GetEventHandler()->ProcessEvent(motion));
}

// With scroll bars the Drag tool pans through them: the bars show, and a drag of
// the right button moves the picture with the pointer.
TEST_F(frame_view_fixture, a_drag_pans_through_the_scroll_bars) {
  res->RES_LOCK_ZOOM->write(true);
  res->RES_USE_SCROLLBARS->write(true);
  show(400, 300);
  load(400, 300, {pattern(400, 300)});
  res->RES_TOOL->write(tool_selection_t(0));
  res->RES_REVIEW_ZOOM->write(2.0);
  settle();
  ASSERT_GT(canvas->GetScrollRange(wxHORIZONTAL), 1);
  const int before = canvas->view.offset_x;
  auto right = [&](wxEventType type, int x, bool held) {
    wxMouseEvent e(type);
    e.SetEventObject(canvas);
    e.m_x = x;
    e.m_y = 150;
    e.m_rightDown = held;
    canvas->GetEventHandler()->ProcessEvent(e);
  };
  right(wxEVT_RIGHT_DOWN, 200, true);
  right(wxEVT_MOTION, 150, true);
  right(wxEVT_RIGHT_UP, 150, false);
  settle();
  EXPECT_EQ(canvas->view.offset_x, before + 50);
}

TEST_F(shell_fixture, the_draw_tool_of_the_toolbar_draws_with_the_system_pointer) {
  ASSERT_TRUE(start({"dir=" + home}));
  const int w = 200, h = 150;
  bufp->images.push_back(cip_t(new unsigned char[w * h](), (unsigned short *)nullptr, w *h));
  bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));
  res->RES_BUF_WIDTH->write_no_changeprocs(w);
  res->RES_BUF_HEIGHT->write_no_changeprocs(h);
  res->RES_BUF_FRAMES->write_no_changeprocs(1);
  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  settle();
  ASSERT_NE(main_win->SetTool(4), -1); // as the toolbar's Draw button
  EXPECT_EQ((long)res->RES_TOOL->read(nullptr), 3);
  review_canvas *view = main_win->review_win;
  ASSERT_TRUE(view->view.have_image);

  // Corners of a square in the middle of the shown image, in screen pixels.
  const image_to_window map = view->window_mapping();
  const wxSize client = view->GetClientSize();
  auto client_point = [&](vertex2d p) { return wxPoint((int)map.x(p.x), client.y - 1 - (int)map.y(p.y)); };
  // Each step waits until the view has had its motion: on a loaded machine the
  // toolkit would otherwise merge queued motions and cut the corners.
  auto seen = std::make_shared<wxPoint>(-1, -1);
  view->Bind(wxEVT_MOTION, [seen](wxMouseEvent &e) {
    *seen = e.GetPosition();
    e.Skip();
  });
  wxUIActionSimulator sim;
  auto step = [&](vertex2d p) {
    const wxPoint to = client_point(p);
    move_system_pointer(sim, view->ClientToScreen(to));
    for (int waited = 0; waited < 400 && *seen != to; ++waited)
      settle(1);
  };
  const std::vector<vertex2d> corners{{60, 40}, {140, 40}, {140, 110}, {60, 110}, {60, 42}};
  step(corners[0]);
  sim.MouseDown();
  settle(5);
  for (size_t i = 1; i < corners.size(); ++i)
    for (int k = 1; k <= 8; ++k)
      step(corners[i - 1] + (corners[i] - corners[i - 1]) * (k / 8.0));
  sim.MouseUp();
  settle();

  const contour_set *set = find_frame_set(res->RES_OBJECT->read(nullptr)[0], 0);
  ASSERT_NE(set, nullptr) << "no contour: " << log.dump();
  ASSERT_EQ(set->contours.size(), 1u);
  const contour &c = set->contours[0];
  EXPECT_TRUE(c.closed);
  EXPECT_GE(c.vertices.size(), 4u);
  // Its corners where the pointer turned, within a zoomed pixel or two.
  const double slack = 2 / map.zoom_x + 1;
  for (vertex2d corner : {vertex2d(60, 40), vertex2d(140, 40), vertex2d(140, 110), vertex2d(60, 110)}) {
    double nearest = 1e9;
    for (const vertex2d &v : c.vertices)
      nearest = std::min(nearest, (v - corner).length());
    EXPECT_LT(nearest, slack);
  }
}
