// Edit > Undo and Redo by their keys, as a user takes them back and forth over
// a change of frame: a saved data file opened, the frame slider clicked and
// moved on with the arrow keys, then Ctrl+Z and Ctrl+Y, each question
// answered with Return. The toolkit logs no warning or critical message all
// the while, however the history's entries change under the key that runs
// them.

#include "key_answer.h"
#include "shell_fixture.h"
#include "window_read_back.h"

#include "app/control_ids.h"
#include "support/glib_log_capture.h"

#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

namespace {

class undo_keys : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    open_test_data_file("posed");
  }

  // Ctrl and the key, then Return to the question it asks.
  void take_step(char key, const char *question) {
    SCOPED_TRACE(question);
    key_answer answer(WXK_RETURN);
    sim.Char(key, wxMOD_CONTROL);
    for (int i = 0; i < 400 && !answer.pressed; ++i)
      settle(1);
    settle(20);
    EXPECT_TRUE(answer.pressed);
    EXPECT_EQ(answer.title, question);
  }
  long frame() const { return res->RES_BUF_CURRENT_FRAME->read(nullptr); }

  wxUIActionSimulator sim;
};

TEST_F(undo_keys, undo_and_redo_by_their_keys_leave_the_toolkit_quiet) {
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120) << log.dump();
  struct history_case {
    const char *name;
    bool earlier_step; // the Undo entry is renamed rather than removed
  };
  const history_case cases[] = {{"the only step", false}, {"after another step", true}};
  set_message_box_hook(nullptr); // the program's own question, answered from the keyboard
  for (const history_case &c : cases) {
    SCOPED_TRACE(c.name);
    base_res_t::clear_undo_and_redo();
    res->RES_BUF_CURRENT_FRAME->write(0L);
    base_res_t::clear_undo_and_redo();
    if (c.earlier_step) res->RES_SIMPLIFY_THRESH->write(res->RES_SIMPLIFY_THRESH->read(nullptr) + 1);
    const size_t steps = base_res_t::undo_list.size();
    glib_log_capture glib;
    ASSERT_TRUE(glib.catching());

    const wxRect slider = main_win->frame_slider->GetScreenRect();
    move_system_pointer(sim, slider.GetPosition() + wxPoint(slider.width / 2, slider.height / 2));
    sim.MouseClick();
    settle(20);
    for (int i = 0; i < 2; ++i) {
      sim.Char(WXK_RIGHT);
      settle(20);
    }
    const long moved = frame();
    ASSERT_GT(moved, 0);
    ASSERT_EQ(base_res_t::undo_list.size(), steps + 1);
    for (int i = 0; i < 3; ++i) {
      take_step('z', "Undo");
      EXPECT_EQ(frame(), 0);
      take_step('y', "Redo");
      EXPECT_EQ(frame(), moved);
    }
    EXPECT_EQ(main_win->menu_undo->GetMenuItemCount(), steps + 1);
    EXPECT_EQ(glib.text(), "");
  }
}

} // namespace
