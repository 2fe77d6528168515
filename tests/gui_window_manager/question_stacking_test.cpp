// Questions while a configuration dialog is open, under a window manager as on
// a desktop: each of the seven dialogs, which stay above the main window, shown
// and clicked into; then a step taken in the main window (its frame slider
// clicked, the arrow key) and Ctrl+Z pressed there. The Undo question belongs
// to the main window, where the user is, and stands above the dialog, not
// hidden under it. A question raised from inside a dialog (the Undo/Redo
// settings' "disable" clicked) belongs to that dialog and stands above it. The
// screens are saved for a person to look at. The window manager runs on this
// program's own display, apart from the other pointer tests.

#include "../gui_pointer/typing_user.h"
#include "window_manager.h"

#include "app/control_ids.h"
#include "ui/config_dialogs.h"

#include <wx/slider.h>
#include <wx/tglbtn.h>

#include <memory>

namespace {

class question_stacking : public pointer_user {
protected:
  void SetUp() override {
    manager = std::make_unique<window_manager>();
    ASSERT_TRUE(window_manager::running()) << "no window manager (openbox) on the display";
    pointer_user::SetUp();
    open_test_data_file("posed");
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120) << log.dump();
    answer_from_keyboard();
  }
  void TearDown() override {
    pointer_user::TearDown();
    manager.reset();
  }
  // A click at a corner of the window's own area: it takes the user there and
  // touches no control.
  void click_corner(wxWindow *w) {
    const wxRect r = w->GetScreenRect();
    move_system_pointer(sim, wxPoint(r.x + 2, r.y + 2));
    sim.MouseClick();
    settle(20);
  }
  std::unique_ptr<window_manager> manager;
};

TEST_F(question_stacking, the_undo_question_stands_above_every_open_configuration_dialog) {
  struct dialog_case {
    int command;
    wxDialog *MainFrame::*dialog;
    const char *title;
  };
  const dialog_case cases[] = {
      {ID_FILE_COMMENT, &MainFrame::comment_dialog, "Comment on data"},
      {ID_EDIT_UNDO_SETTINGS, &MainFrame::undo_dialog, "Undo/Redo settings"},
      {ID_GUI_DISPLAY, &MainFrame::view_dialog, "View settings"},
      {ID_CONFIG_DICOM, &MainFrame::display_dialog, "Image display configuration"},
      {ID_CONFIG_POSITIONS, &MainFrame::location_dialog, "Image location configuration"},
      {ID_CONFIG_GRAPHICS, &MainFrame::graphics_dialog, "Graphics configuration"},
      {ID_GUI_MOUSE, &MainFrame::mouse_dialog, "Mouse and cursor settings"},
  };
  for (const dialog_case &c : cases) {
    SCOPED_TRACE(c.title);
    wxDialog *dialog = main_win->*c.dialog;
    command(c.command);
    settle(30);
    ASSERT_TRUE(dialog->IsShown());
    click_corner(dialog);
    // A step in the main window, then its Undo key.
    const wxRect slider = main_win->frame_slider->GetScreenRect();
    move_system_pointer(sim, slider.GetPosition() + wxPoint(slider.width / 2, slider.height / 2));
    sim.MouseClick();
    settle(20);
    sim.Char(WXK_RIGHT);
    settle(20);
    int question = -1, under = -1;
    wxWindow *parent = nullptr;
    const std::string picture = std::string("question_over_") + std::to_string(c.command) + ".png";
    key_answer answer(WXK_ESCAPE);
    answer.picture = wxGetCwd() + "/" + picture;
    answer.look = [&](wxDialog *shown) {
      parent = shown->GetParent();
      question = window_manager::place_of("Undo");
      under = window_manager::place_of(c.title);
    };
    sim.Char('z', wxMOD_CONTROL);
    for (int i = 0; i < 400 && !answer.pressed; ++i)
      settle(1);
    settle(20);
    ASSERT_TRUE(answer.pressed) << "no question";
    EXPECT_EQ(answer.title, "Undo");
    EXPECT_EQ(parent, main_win);
    ASSERT_GE(under, 0);
    EXPECT_GT(question, under) << "the question stands under the dialog";
    dialog->Hide();
    settle(10);
  }
}

TEST_F(question_stacking, a_question_raised_in_a_dialog_belongs_to_it_and_stands_above_it) {
  command(ID_EDIT_UNDO_SETTINGS);
  settle(30);
  wxDialog *dialog = main_win->undo_dialog;
  ASSERT_TRUE(dialog->IsShown());
  res->RES_BUF_CURRENT_FRAME->write(3L); // a step in the history, which disabling drops
  settle(10);
  int question = -1, under = -1;
  wxWindow *parent = nullptr;
  key_answer answer(WXK_ESCAPE);
  answer.picture = wxGetCwd() + "/question_in_dialog.png";
  answer.look = [&](wxDialog *shown) {
    parent = shown->GetParent();
    question = window_manager::place_of("Disable Undo/Redo");
    under = window_manager::place_of("Undo/Redo settings");
  };
  const wxRect toggle = main_win->small->undo_enable->GetScreenRect();
  move_system_pointer(sim, toggle.GetPosition() + wxPoint(toggle.width / 2, toggle.height / 2));
  sim.MouseClick();
  for (int i = 0; i < 400 && !answer.pressed; ++i)
    settle(1);
  settle(20);
  ASSERT_TRUE(answer.pressed) << "no question";
  EXPECT_EQ(answer.title, "Disable Undo/Redo");
  EXPECT_EQ(parent, dialog);
  ASSERT_GE(under, 0);
  EXPECT_GT(question, under);
  EXPECT_TRUE(main_win->small->undo_enable->GetValue()); // Cancel keeps the history
}

} // namespace
