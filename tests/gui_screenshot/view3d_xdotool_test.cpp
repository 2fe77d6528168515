// The running program's 3D view under a real pointer: xdotool drags across it
// with the left button and turns a wheel notch over it, as a user would.

#include "shell_fixture.h"

#include "view3d/outline_canvas.h"

#include <wx/utils.h>

#include <cmath>

namespace {

// Runs xdotool with these arguments; false when it fails.
bool xdotool(const wxString &args) {
  wxArrayString out, err;
  return wxExecute("xdotool " + args, out, err, wxEXEC_SYNC | wxEXEC_NODISABLE) == 0;
}

} // namespace

TEST_F(shell_fixture, a_real_drag_turns_the_3d_view_and_a_wheel_notch_zooms_it) {
  ASSERT_TRUE(start({"dir=" + home}));
  settle(100);
  outline_canvas *view = main_win->outline_win;
  ASSERT_TRUE(view->IsShownOnScreen());
  ASSERT_EQ(long(res->RES_TOOL->value), 0); // Drag
  const wxSize size = view->GetClientSize();
  ASSERT_GT(size.x, 160);
  const wxPoint a = view->ClientToScreen(wxPoint(size.x / 2 - 50, size.y / 2));

  ASSERT_TRUE(xdotool(wxString::Format("mousemove --sync %d %d", a.x, a.y)));
  settle();
  ASSERT_TRUE(xdotool("mousedown 1"));
  settle();
  ASSERT_TRUE(xdotool(wxString::Format("mousemove --sync %d %d", a.x + 100, a.y)));
  settle();
  EXPECT_EQ(res->RES_OUTLINE_VIEWX_X->value, 1); // applied only at the release
  ASSERT_TRUE(xdotool("mouseup 1"));
  settle();
  // 100 pixels right: 100 degrees about the screen's vertical.
  EXPECT_NEAR(res->RES_OUTLINE_VIEWX_X->value, std::cos(100 * M_PI / 180), 1e-6);
  EXPECT_NEAR(std::fabs(res->RES_OUTLINE_VIEWX_Z->value), std::sin(100 * M_PI / 180), 1e-6);

  const double zoom = res->RES_OUTLINE_ZOOM->value;
  ASSERT_TRUE(xdotool("click 4")); // one notch forward
  settle();
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, zoom * (1 + res->RES_SCROLL_ZOOM->value / 100.0), 1e-9);
}
