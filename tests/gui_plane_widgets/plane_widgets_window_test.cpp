// The trackball and the two grid widgets in a window of their own: what they
// draw, the paint protocol, and mouse and key events as the toolkit sends them.

#include "analysis/reslice_internals.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "views/gl_globals.h"
#include "views/trackball.h"
#include "views/trackgrid.h"
#include "volume/colour_tables.h"
#include "volume/image_toolkit.h"
#include "volume/volume_startup.h"

#include "window_read_back.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <vector>

namespace {

// Client sizes in pixels. pixel_of takes the view as 8 units across, from -4 to 4, so one unit is
// 25 pixels on the trackball and trackgrid and 50 along the trackzgrid.
constexpr int side = 200, wide = 400, low = 100;

// Each test gets fresh program globals and a shown frame holding all three widgets. The globals
// are set before the widgets are built and outlive them in TearDown, so neither a constructor nor
// a late event meets a null res or config.
class plane_widgets_window : public ::testing::Test {
protected:
  log_capture log;
  wxString ini_path;
  ini_config *ini = nullptr;
  wxFrame *frame = nullptr;
  wxButton *before = nullptr, *after = nullptr;
  trackball *ball = nullptr;
  trackgrid *grid = nullptr;
  trackzgrid *zgrid = nullptr;

  void SetUp() override {
    // Static because the global keeps the pointer after SetUp returns. The closing 0 ends the
    // list.
    static int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_MIN_ALPHA, 8, 0};
    wxglcanvas_attrib_list = attributes;
    base_res_t::reset_store();
    ini_path = wxFileName::CreateTempFileName("kel_pw");
    // The fixture owns this object and config is only a second pointer to it, which is why
    // TearDown clears config before deleting ini.
    ini = new ini_config(ini_path, wxCONFIG_USE_LOCAL_FILE);
    config = ini;
    res = new resource_t;
    bufp = new dynabuf(50);
    colourmap = new globcmap_t;
    install_volume_code();
    install_reslice_engine();
    reslice_internals::threads = 1;

    frame = new wxFrame(nullptr, wxID_ANY, "plane widgets");
    auto *panel = new wxPanel(frame);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    before = new wxButton(panel, wxID_ANY, "Before");
    // The panel owns the widgets and the frame owns the panel, so destroying the frame deletes
    // them all and the fixture's pointers need no delete.
    ball = new trackball(0, panel, -1, wxDefaultPosition, wxSize(side, side), 0, "trackball");
    grid = new trackgrid(0, panel, -1, wxDefaultPosition, wxSize(side, side), 0, "trackgrid");
    zgrid = new trackzgrid(0, panel, -1, wxDefaultPosition, wxSize(wide, low), 0, "trackzgrid");
    after = new wxButton(panel, wxID_ANY, "After");
    sizer->Add(before);
    row->Add(ball, 0, wxALL, 5);
    row->Add(grid, 0, wxALL, 5);
    sizer->Add(row);
    sizer->Add(zgrid, 0, wxALL, 5);
    sizer->Add(after);
    panel->SetSizer(sizer);
    // Room for everything unclipped: the upper row needs 2 * (200 + 10) = 420 pixels of width, and
    // the widgets 210 + 110 = 320 of height, which leaves 100 for the two buttons.
    frame->SetClientSize(460, 420);
    frame->Show();
    // A canvas can't be drawn on before its window is really on the screen. The wait is bounded,
    // so a display that never shows the frame makes the checks fail instead of hanging the run.
    for (int i = 0; i < 200 && !zgrid->IsShownOnScreen(); ++i)
      settle_toolkit(1);
    settle_toolkit(10);
  }

  void TearDown() override {
    // Destroy only queues a top-level window for deletion. The events run next let it go while the
    // globals its widgets may use still exist.
    frame->Destroy();
    settle_toolkit(5);
    // These globals outlive the fixture; a guard left set would keep the next test's widgets from
    // drawing.
    in_opengl_draw = false;
    wxglcanvas_attrib_list = nullptr;
    reslice_internals::threads = 0;
    delete_document_globals();
    base_res_t::reset_store();
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
  }

  // The widget's back buffer as just drawn (bottom row first).
  static std::vector<unsigned char> drawn(plane_widget_canvas &w) {
    // The pixels must be read before any buffer swap, since a swap leaves the back buffer's
    // contents undefined.
    w.paint(true, false);
    const wxSize s = w.GetClientSize();
    return back_buffer_rgb(w, *w.context, s.x, s.y);
  }
  static wxColour at(const std::vector<unsigned char> &rgb, int width, int x, int y_from_bottom) {
    // Rows are packed, three bytes a pixel with no padding: at width 200, pixel (2, 2) starts at
    // byte 3 * (2 * 200 + 2) = 1206. Nothing checks the range, so x and y must lie inside the
    // image.
    const size_t i = 3 * (size_t(y_from_bottom) * width + x);
    return wxColour(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
  // The pixel column (or row) a line at view position p falls in.
  static int pixel_of(double p, int size) { return (int)std::floor((p + 4) / 8 * size); }

  void press(wxWindow &w, int x, int y) { send_mouse(w, wxEVT_LEFT_DOWN, x, y, true); }
};

const wxColour background(224, 228, 224), line_grey(110, 110, 110);

bool near(const wxColour &a, const wxColour &b) {
  // One step per channel is allowed for the rounding of colours on their way to bytes. Alpha is
  // not compared.
  return std::abs(a.Red() - b.Red()) <= 1 && std::abs(a.Green() - b.Green()) <= 1 && std::abs(a.Blue() - b.Blue()) <= 1;
}

} // namespace

TEST_F(plane_widgets_window, the_grids_draw_grey_lines_where_the_line_function_puts_them) {
  // Offsets that put every line on a pixel's centre.
  grid->state.offset_x = 0.02 + 16; // only the fraction counts
  grid->state.offset_y = -0.02;
  // By pixel_of, a line at 0.02 on 200 pixels falls at 4.02 / 8 * 200 = 100.5, the middle of pixel
  // 100. At double the width half the offset does the same: 4.01 / 8 * 400 = 200.5.
  zgrid->state.offset_x = 0.01;
  const struct {
    plane_widget_canvas *widget;
    grid_state *state;
    int width, height;
    bool rows;
  } cases[] = {{grid, &grid->state, side, side, true}, {zgrid, &zgrid->state, wide, low, false}};
  for (const auto &c : cases) {
    const std::vector<unsigned char> rgb = drawn(*c.widget);
    const std::vector<double> columns = grid_line_positions(c.state->offset_x);
    ASSERT_EQ(columns.size(), 8u);
    // Marks the pixel columns that must be grey; all others must be background, so a missing line,
    // a stray one and one drawn too wide each fail.
    std::vector<bool> is_line(c.width, false);
    for (double x : columns)
      is_line[pixel_of(x, c.width)] = true;
    // A row between horizontal lines.
    const int y = c.rows ? pixel_of(grid_line_positions(c.state->offset_y)[0], c.height) + 12 : c.height / 2;
    for (int x = 0; x < c.width; ++x)
      EXPECT_TRUE(near(at(rgb, c.width, x, y), is_line[x] ? line_grey : background))
          << c.widget->GetName() << " column " << x << " " << at(rgb, c.width, x, y).GetAsString();
    // The trackzgrid has vertical lines only, so its scan can run at mid-height and it has no rows
    // to check.
    if (c.rows) {
      for (double r : grid_line_positions(c.state->offset_y))
        EXPECT_TRUE(near(at(rgb, c.width, 3, pixel_of(r, c.height)), line_grey)) << "row at " << r;
    }
  }
}

TEST_F(plane_widgets_window, the_trackball_draws_a_grey_wire_sphere_on_the_background) {
  const std::vector<unsigned char> rgb = drawn(*ball);
  // A corner pixel, which the sphere doesn't reach.
  EXPECT_TRUE(near(at(rgb, side, 2, 2), background));
  size_t grey = 0, other = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const wxColour c = at(rgb, side, x, y);
      if (near(c, line_grey))
        ++grey;
      else if (!near(c, background))
        ++other;
    }
  // A lower bound, so that the exact number of wires stays free. The count of other colours must
  // be zero, which also rules out blended or shaded line edges.
  EXPECT_GT(grey, 300u);
  EXPECT_EQ(other, 0u);
  // Turning the sphere moves its lines.
  ball->state.orientation = axis_to_quat({0, 1, 0}, 0.3);
  EXPECT_NE(drawn(*ball), rgb);
}

TEST_F(plane_widgets_window, a_paint_while_another_canvas_draws_draws_nothing) {
  for (plane_widget_canvas *w : std::initializer_list<plane_widget_canvas *>{ball, grid, zgrid}) {
    const wxSize s = w->GetClientSize();
    // glClear works on the current context, so the widget's own is made current first. Red is
    // neither the background nor the line colour: whatever the widget drew over the tested pixel
    // would show.
    ASSERT_TRUE(w->SetCurrent(*w->context));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    in_opengl_draw = true;
    w->paint(true, false);
    EXPECT_TRUE(in_opengl_draw); // not the widget's to clear
    in_opengl_draw = false;
    const std::vector<unsigned char> rgb = back_buffer_rgb(*w, *w->context, s.x, s.y);
    EXPECT_EQ(at(rgb, s.x, s.x / 2 + 3, s.y / 2 + 3), wxColour(255, 0, 0)) << w->GetName();
  }
}

TEST_F(plane_widgets_window, an_unusable_paint_context_is_logged_and_releases_the_guard) {
  const struct {
    plane_widget_canvas *widget;
    const char *message;
  } cases[] = {{ball, "DC not OK in trackball"}, {grid, "DC not OK in trackgrid"}, {zgrid, "DC not OK in trackzgrid"}};
  for (const auto &c : cases) {
    // Emptied for each widget, so that a dump after a failure shows only what this paint logged.
    log.clear();
    c.widget->paint(false);
    EXPECT_TRUE(log.has(wxLOG_Debug, c.message)) << log.dump();
    // A guard left set here would stop the later paints of every canvas that honours it, as the
    // test above shows for these three.
    EXPECT_FALSE(in_opengl_draw);
  }
}

TEST_F(plane_widgets_window, a_drag_holds_the_coarse_sampling_until_release_or_leaving) {
  for (plane_widget_canvas *w : std::initializer_list<plane_widget_canvas *>{ball, grid, zgrid}) {
    press(*w, 30, 20);
    EXPECT_TRUE(res->RES_DYNAMIC_UPDATE->value) << w->GetName();
    // The button is still down as the pointer leaves, so it is leaving itself that ends the coarse
    // sampling; coming back with the button held resumes it.
    send_mouse(*w, wxEVT_LEAVE_WINDOW, 250, 20, true);
    EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->value) << w->GetName();
    send_mouse(*w, wxEVT_ENTER_WINDOW, 40, 10, true);
    EXPECT_TRUE(res->RES_DYNAMIC_UPDATE->value) << w->GetName();
    send_mouse(*w, wxEVT_LEFT_UP, 40, 10, false);
    EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->value) << w->GetName();
    // Motion without the button, the right button and the wheel change nothing.
    send_mouse(*w, wxEVT_MOTION, 60, 10, false);
    send_mouse(*w, wxEVT_RIGHT_DOWN, 60, 10, false, true);
    EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->value) << w->GetName();
  }
  // The entry point became the last position: a drag on from it moves the grid by
  // the distance from there.
  EXPECT_EQ(grid->state.last_x, 40);
  send_mouse(*grid, wxEVT_ENTER_WINDOW, 40, 10, true);
  send_mouse(*grid, wxEVT_MOTION, 90, 10, true);
  // 50 of 200 pixels across 8 units is 2.0. The exact total also shows that neither the exit at
  // 250 nor the jump from 30 to 40 moved the grid.
  EXPECT_DOUBLE_EQ(grid->state.offset_x, 8.0 * 50 / side);
  send_mouse(*grid, wxEVT_LEFT_UP, 90, 10, false);
  // The trackball's sphere turns under a drag even with no plane to turn.
  press(*ball, 100, 100);
  send_mouse(*ball, wxEVT_MOTION, 150, 100, true);
  send_mouse(*ball, wxEVT_LEFT_UP, 150, 100, false);
  // w is the cosine of half the angle, so below 0.99 means a turn of more than about 16 degrees.
  EXPECT_LT(ball->state.orientation.w, 0.99);
  // About -y: drawn through its transpose, it turns the sphere's front right.
  EXPECT_LT(ball->state.orientation.y, 0);
}

TEST_F(plane_widgets_window, keys_built_as_a_script_builds_them) {
  const struct {
    int code;
    bool shift;
    bool skipped;
  } cases[] = {{WXK_UP, false, false}, {WXK_LEFT, true, false}, {'A', false, true}, {WXK_RETURN, false, true}};
  for (plane_widget_canvas *w : std::initializer_list<plane_widget_canvas *>{ball, grid, zgrid})
    for (const auto &c : cases) {
      // A new event for each key, because the skipped flag stays on an event once set. Arrow keys
      // are used up by the widget; keys it has no use for must be skipped, so that others can
      // handle them.
      wxKeyEvent e(wxEVT_KEY_DOWN);
      e.m_keyCode = c.code;
      e.m_shiftDown = c.shift;
      w->OnKey(e);
      EXPECT_EQ(e.GetSkipped(), c.skipped) << w->GetName() << " key " << c.code;
    }
  // Tab moves the focus to the next control, Shift+Tab to the previous one. The
  // X server's focus can come late on a busy machine: waited for, not assumed.
  const auto focus_reaches = [](wxWindow *w) {
    settle_toolkit(5);
    for (int i = 0; i < 400 && wxWindow::FindFocus() != w; ++i)
      settle_toolkit(1);
    // Asked afresh after the wait, which also ends when its 400 rounds run out.
    return wxWindow::FindFocus() == w;
  };
  grid->SetFocus();
  // Without focus to start from, the Tab checks would say nothing about the widgets, so the test
  // is skipped; the key checks above have run by then.
  if (!focus_reaches(grid)) GTEST_SKIP() << "the X server gives no keyboard focus";
  wxKeyEvent tab(wxEVT_KEY_DOWN);
  tab.m_keyCode = WXK_TAB;
  grid->OnKey(tab);
  EXPECT_TRUE(focus_reaches(zgrid));
  tab.m_shiftDown = true;
  zgrid->OnKey(tab);
  EXPECT_TRUE(focus_reaches(grid));
}

// A picture of the three for a person to look at:
// build/tests/plane_widgets.png.
TEST_F(plane_widgets_window, screenshot) {
  grid->state.offset_x = 0.3;
  grid->state.offset_y = -0.6;
  zgrid->state.offset_x = 0.45;
  ball->state.orientation = axis_to_quat({1, 1, 0}, 0.5);
  // 800 by 200, cleared to black. The trackzgrid is only 100 high, so the area below it stays
  // black.
  wxImage shot(side * 2 + wide, side, true);
  int left = 0;
  for (plane_widget_canvas *w : std::initializer_list<plane_widget_canvas *>{ball, grid, zgrid}) {
    const std::vector<unsigned char> rgb = drawn(*w);
    const wxSize s = w->GetClientSize();
    for (int y = 0; y < s.y; ++y)
      for (int x = 0; x < s.x; ++x) {
        // The buffer's rows start at the bottom and wxImage's at the top: for a height of 200,
        // image row 0 takes buffer row 199.
        const wxColour c = at(rgb, s.x, x, s.y - 1 - y);
        shot.SetRGB(left + x, y, c.Red(), c.Green(), c.Blue());
      }
    left += s.x;
  }
  // wxImage can save a PNG only once a handler for that format is registered.
  install_image_handlers();
  ASSERT_TRUE(shot.SaveFile("plane_widgets.png", wxBITMAP_TYPE_PNG));
}
