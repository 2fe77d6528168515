// Ctrl+Z and Ctrl+Y pressed while a name field holds an edit not yet entered,
// as a user types and reaches for Undo: the field is clicked with the system
// pointer, the name typed, and the program's own question answered with
// Return. The edit is taken first, so the question names the step that Undo
// then takes back, on the Draw page and on the Landmarks page alike.

#include "typing_user.h"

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

class undo_pending_field : public typing_user {
protected:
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

  // An edit of another row would leave nothing to redo: the question says so
  // before it is taken, and nothing is redone.
  type_into(rows[10].name, "Fibula", false);
  const std::string ends_redo = take_step('y', WXK_ESCAPE);
  EXPECT_EQ(ends_redo.substr(0, ends_redo.find('\n')),
            "Nothing is redone: the text typed in the field is a new change, which ends the steps to redo.");
  // Cancelled, the edit stays typed and the step to redo stays.
  EXPECT_EQ(name_of(10), "Part 10");
  EXPECT_EQ(rows[10].name->GetValue().utf8_string(), "Fibula");
  EXPECT_TRUE(rows[10].name->IsModified());
  EXPECT_EQ(redo_top(), "Change properties of Part 9");
  EXPECT_EQ(take_step('y'), "Nothing is redone: the text typed in the field is a new change, which ends the steps "
                            "to redo.\nThis step is lost:\n Change properties of Part 9\n\n"
                            "Select OK to enter the text, or Cancel to leave it typed.");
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
