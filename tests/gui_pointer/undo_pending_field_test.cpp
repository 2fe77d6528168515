// Ctrl+Z and Ctrl+Y pressed while a name field holds an edit not yet entered,
// as a user types and reaches for Undo: the field is clicked with the system
// pointer, the name typed, and the program's own question answered with
// Return. The edit is taken first, so the question names the step that Undo
// then takes back, on the Draw page and on the Landmarks page alike.

#include "key_answer.h"
#include "shell_fixture.h"
#include "window_read_back.h"

#include "app/control_ids.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "ui/draw_page.h"

#include <set>

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

class undo_pending_field : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    open_test_data_file("posed");
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120) << log.dump();
    set_message_box_hook(nullptr); // the program's own question, answered from the keyboard
  }

  // Clicks into the field with the system pointer and types the text over
  // what it shows, with Return after it when `enter`.
  void type_into(wxTextCtrl *field, const wxString &text, bool enter) {
    field->SetFocus(); // a field below the page's edge comes into view
    settle(10);
    const wxRect r = field->GetScreenRect();
    move_system_pointer(sim, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    sim.MouseClick();
    settle(10);
    ASSERT_EQ(wxWindow::FindFocus(), field);
    field->SelectAll();
    sim.Text(text.utf8_str());
    settle(10);
    ASSERT_EQ(field->GetValue(), text);
    if (!enter) return;
    sim.Char(WXK_RETURN);
    settle(10);
  }

  // Ctrl and the key; the question asked, answered with Return, or empty when
  // none came.
  std::string take_step(char key) {
    key_answer answer(WXK_RETURN);
    sim.Char(key, wxMOD_CONTROL);
    for (int i = 0; i < 400 && !answer.pressed; ++i)
      settle(1);
    settle(20);
    return answer.message.utf8_string();
  }

  static std::string newest(wxMenu *history) {
    return history->GetMenuItemCount() ? history->FindItemByPosition(0)->GetHelp().utf8_string() : std::string();
  }
  static std::string undo_top() { return newest(main_win->menu_undo); }
  static std::string redo_top() { return newest(main_win->menu_redo); }
  // The names of the landmarks other than fiducials.
  static std::set<std::string> data_names() {
    std::set<std::string> out;
    for (const landmark_t &l : *res->RES_LANDMARKS->value)
      if (l.kind != LMARK_FIDUCIAL) out.insert(l.name.utf8_string());
    return out;
  }
  static std::string name_of(long object) { return res->RES_OBJECT->read(nullptr)[object].name.utf8_string(); }

  wxUIActionSimulator sim;
};

TEST_F(undo_pending_field, on_the_draw_page_the_question_names_the_step_that_undo_takes) {
  main_win->task_notebook->SetSelection(0);
  settle(10);
  std::vector<draw_object_row> &rows = main_win->draw->rows;
  ASSERT_GT(rows.size(), 10u);
  type_into(rows[8].name, "Patella", true);
  ASSERT_EQ(name_of(8), "Patella");
  type_into(rows[9].name, "Tibia", false);
  ASSERT_EQ(name_of(9), "Part 9") << "not entered yet";

  EXPECT_EQ(take_step('z'), "Change properties of Tibia?");
  EXPECT_EQ(name_of(8), "Patella");
  EXPECT_EQ(name_of(9), "Part 9");
  EXPECT_EQ(rows[9].name->GetValue().utf8_string(), "Part 9");
  EXPECT_EQ(undo_top(), "Change properties of Patella");
  EXPECT_EQ(redo_top(), "Change properties of Part 9"); // named as the object is named now

  // Taken first, an edit of another row leaves nothing to redo: no question.
  type_into(rows[10].name, "Fibula", false);
  EXPECT_EQ(take_step('y'), "");
  EXPECT_EQ(name_of(10), "Fibula");
  EXPECT_EQ(name_of(9), "Part 9");
  EXPECT_EQ(undo_top(), "Change properties of Fibula");
  EXPECT_EQ(main_win->menu_redo->GetMenuItemCount(), 0u);
}

TEST_F(undo_pending_field, on_the_landmarks_page_the_question_names_the_step_that_undo_takes) {
  landmarks &store = *res->RES_LANDMARKS->value;
  store.clear_data_landmarks();
  store.add(vertex3d(1, 0, 0), "P1", LMARK_DATA);
  store.add(vertex3d(2, 0, 0), "P2", LMARK_DATA);
  res->LANDMARK->write(-1, -2, -2, -2);
  base_res_t::clear_undo_and_redo();
  command(ID_TASK_LANDMARKS);
  settle(10);
  // The page's slots show the landmarks in an order of their own.
  const auto field_showing = [](const char *name) -> wxTextCtrl * {
    for (wxTextCtrl *field : main_win->landmark_name_fields)
      if (field->GetValue() == name) return field;
    return nullptr;
  };
  ASSERT_NE(field_showing("P1"), nullptr);
  ASSERT_NE(field_showing("P2"), nullptr);
  type_into(field_showing("P1"), "Knee", true);
  ASSERT_EQ(data_names(), (std::set<std::string>{"Knee", "P2"}));
  type_into(field_showing("P2"), "Hip", false);
  ASSERT_EQ(data_names(), (std::set<std::string>{"Knee", "P2"})) << "not entered yet";

  EXPECT_EQ(take_step('z'), "Change landmark 'Hip'?");
  EXPECT_EQ(data_names(), (std::set<std::string>{"Knee", "P2"}));
  EXPECT_EQ(undo_top(), "Change landmark 'Knee'");
  EXPECT_EQ(redo_top(), "Change landmark 'P2'"); // named as the landmark is named now
}

} // namespace
