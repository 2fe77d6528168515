// The 3D view's mouse in the main window: a right-button override goes through
// the toolbar's tool switch and back, and the object sweep hands its list to
// the Draw page's object operations.

#include "shell_fixture.h"
#include "support/scripted_port.h"

#include "view3d/outline_canvas.h"

#include <wx/toolbar.h>

namespace {

class view3d_mouse : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    ASSERT_NE(main_win->outline_win, nullptr);
    log.clear();
  }
  static void send(wxEventType type, bool right_down) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(5, 5));
    e.m_rightDown = right_down;
    e.SetEventObject(main_win->outline_win);
    main_win->outline_win->ProcessWindowEvent(e);
  }
};

} // namespace

TEST_F(view3d_mouse, a_right_button_selects_its_override_tool_until_released) {
  main_win->SetTool(4); // Draw
  res->RES_MOUSE_RIGHT_OVERRIDE->write(7);
  send(wxEVT_RIGHT_DOWN, true);
  EXPECT_EQ(long(res->RES_TOOL->value), 6);
  EXPECT_TRUE(main_win->tool_bar->GetToolState(ID_TOOL_ZOOM));
  send(wxEVT_RIGHT_UP, false);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);
  EXPECT_TRUE(main_win->tool_bar->GetToolState(ID_TOOL_DRAW));
}

TEST_F(view3d_mouse, the_object_sweep_hands_its_list_to_the_object_operations) {
  scripted_port port;
  port.choices = {-1};
  port_guard guard(&port);
  std::vector<int> objects{3, 5};
  main_win->outline_win->object_operations(&objects);
  ASSERT_EQ(port.chooser_messages.size(), 1u);
  EXPECT_EQ(port.chooser_messages[0], "What do you want to do with selected objects?");
}
