// A picture of the main window with a frame, three objects' contours (the others
// than the current one faded), the scale bar, a caliper pair and the zoom box, for a
// person to look at (build/tests/frame_view.png; frame_view_gl2.png under OpenGL 2).

#include "shell_fixture.h"

#include "core/objects.h"
#include "views/review_canvas.h"

#include <wx/image.h>

#include <cmath>

namespace {

contour ring(vertex2d centre, double rx, double ry, int points) {
  contour c;
  for (int i = 0; i < points; ++i) {
    const double a = 2 * geometry::pi * i / points;
    c.vertices.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  c.closed = true;
  return c;
}

} // namespace

TEST_F(shell_fixture, screenshot_of_the_frame_view) {
  ASSERT_TRUE(start({"dir=" + home}));
  const int w = 400, h = 300;
  auto *pixels = new unsigned char[w * h];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) // a soft blob on a dark ramp, like a scan
      pixels[y * w + x] =
          (unsigned char)(30 + x / 8 + 150 * std::exp(-((x - 120) * (x - 120) + (y - 90) * (y - 90)) / 3000.0));
  bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, w * h));
  bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));

  contour_object *objects = res->RES_OBJECT->read(nullptr);
  objects[0].insert_at_frame(0, ring({120, 90}, 45, 35, 40));
  objects[1].insert_at_frame(0, ring({120, 90}, 25, 18, 30));
  objects[2].insert_at_frame(0, ring({60, 150}, 30, 22, 24));

  res->RES_LOCK_ZOOM->write_no_changeprocs(true);
  res->RES_REVIEW_ZOOM->write_no_changeprocs(2.0);
  res->RES_BUF_WIDTH->write_no_changeprocs(w);
  res->RES_BUF_HEIGHT->write_no_changeprocs(h);
  res->RES_BUF_FRAMES->write_no_changeprocs(1);
  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  res->CONT->write_no_changeprocs(-1, -2, -2, -2);
  res->RES_SEE_DRAW->write_no_changeprocs(true);
  res->RES_TOOL_JUST_CURRENT->write_no_changeprocs(true);
  res->CURRENT_OBJECT->write_no_changeprocs(1);
  res->RES_TOOL->write_no_changeprocs(tool_selection_t(4));
  calipers_t c;
  c.first = {60, 150};
  c.second = {170, 110};
  c.first_set = c.second_set = true;
  res->RES_CALIPERS->write_no_changeprocs(c);
  base_res_t::make_pending_writes_happen();
  settle(20);
  // Shows the middle of the drawing.
  res->FIND_LOCATION_X->write_no_changeprocs(115);
  res->FIND_LOCATION_Y->write_no_changeprocs(120);
  res->FINDING_LOCATION->write(-1, -2, -2, -2);
  settle(40);

  review_canvas *view = main_win->review_win;
  ASSERT_TRUE(view->view.have_image);
  ASSERT_GT(view->view.zoomed_width, view->view.window_width); // so the zoom box shows
  EXPECT_TRUE(wxString(res->RES_ALERT_STRING->read(nullptr)).StartsWith("Distance measurement is "));

  const wxString file = wxGetCwd() + (getenv("MESA_GL_VERSION_OVERRIDE") ? "/frame_view_gl2.png" : "/frame_view.png");
  wxRemoveFile(file);
  wxArrayString out, err;
  ASSERT_EQ(wxExecute("import -window root " + file, out, err, wxEXEC_SYNC), 0);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage shot(file, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(shot.IsOk());

  // Within the view: the current object's outline in its own colour (the others are
  // faded into the frame), the red scale bar and zoom box, the cyan calipers.
  const wxPoint corner = view->ClientToScreen(wxPoint(0, 0));
  const wxSize size = view->GetClientSize();
  const image_to_window map = view->window_mapping();
  // Screen pixels within 4 of the image point (x, y), or in a rectangle of the view.
  auto near = [&](vertex2d p) {
    const wxPoint s = corner + wxPoint((int)map.x(p.x), size.y - 1 - (int)map.y(p.y));
    return wxRect(s.x - 4, s.y - 4, 9, 9);
  };
  auto count = [&](wxRect r, auto pred) {
    int n = 0;
    for (int y = r.y; y < r.GetBottom(); ++y)
      for (int x = r.x; x < r.GetRight(); ++x)
        n += pred(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
    return n;
  };
  const colour_t current = objects[1].colour, faded = objects[2].colour;
  auto like = [](colour_t c) {
    return [c](int r, int g, int b) { return std::abs(r - c.r) < 8 && std::abs(g - c.g) < 8 && std::abs(b - c.b) < 8; };
  };
  EXPECT_GT(count(near({145, 90}), like(current)), 3);
  EXPECT_EQ(count(near({90, 150}), like(faded)), 0);
  const auto cyan = [](int r, int g, int b) { return r == 0 && g == 255 && b == 255; };
  const auto red = [](int r, int g, int b) { return r == 255 && g == 0 && b == 0; };
  EXPECT_GE(count(near(c.first), cyan), 5);
  EXPECT_GE(count(near(c.second), cyan), 5);
  const wxRect bottom_left(corner.x, corner.y + size.y - 40, 150, 40);
  const wxRect bottom_right(corner.x + size.x - 80, corner.y + size.y - 80, 80, 80);
  EXPECT_GT(count(bottom_left, red), 100);
  EXPECT_GT(count(bottom_right, red), 20);
  EXPECT_GT(count(bottom_right, cyan), 20);
}
