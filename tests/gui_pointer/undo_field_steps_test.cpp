// Undo and Redo over the fields a user types values into, each field of every
// page and dialog whose values Undo takes back: a value entered, another typed
// and left pending, then Ctrl+Z, Ctrl+Y, an edit typed over the steps to
// redo, and an older entry chosen from Edit > Undo with the keyboard. Fields
// are clicked with the system pointer, text typed and questions answered
// with Return, as a user does. Each confirmed value is a step of its own, a
// pending one is taken as its own step before the question is built, the
// chosen entry is reached whatever the pending edit added, and the field
// shows the value of its point in the history after every step.

#include "typing_user.h"

#include "app/control_ids.h"
#include "app/logic/thickness_task_rules.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "ui/draw_page.h"
#include "ui/thickness_task_page.h"

#include <functional>

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

struct field_case {
  const char *name;
  std::function<void()> show;          // brings the field's page or dialog up
  std::function<wxTextCtrl *()> field; // the field itself
  std::function<wxString()> value;     // the document's value, as the field shows it
  wxString values[4];                  // entered, pending, typed over redo, pending before the older entry
  bool in_dialog = false;              // the main window's keys reach it once the field is left
};

class undo_field_steps : public typing_user {
protected:
  // Edit > Undo, then the entry `number` (from 1), by the keyboard.
  std::string choose_undo_entry(int number) {
    return answered([&] {
      sim.Char('e', wxMOD_ALT);
      settle(20);
      sim.Char(WXK_RIGHT); // the first item, Undo, opens its list
      settle(20);
      for (int i = 1; i < number; ++i) {
        sim.Char(WXK_DOWN);
        settle(5);
      }
      sim.Char(WXK_RETURN);
    });
  }
  // The main window takes the focus, as a click on it gives it.
  void leave_dialog() {
    main_win->Raise();
    click_into(main_win->info_label);
    main_win->SetFocus();
    settle(20);
  }

  static size_t lines_in(const std::string &text) { return (size_t)std::count(text.begin(), text.end(), '\n') + 1; }
};

// The one data landmark's name, and the slot showing it.
wxString landmark_name() {
  for (const landmark_t &l : *res->RES_LANDMARKS->value)
    if (l.kind != LMARK_FIDUCIAL) return l.name;
  return wxString();
}
wxTextCtrl *landmark_field() {
  for (wxTextCtrl *field : main_win->landmark_name_fields)
    if (!field->GetValue().empty() && field->GetValue() == landmark_name()) return field;
  return nullptr;
}

wxString blur_text(double v) { return show_level(v, true, std::nullopt).text; }
wxString density_text(double v) { return show_level(v, false, std::nullopt).text; }

TEST_F(undo_field_steps, each_field_takes_the_steps_the_user_chose) {
  const auto thickness = [](int level, std::function<wxString()> value, std::array<const char *, 4> v) {
    return field_case{"",
                      [] { command(ID_TASK_THICKNESS); },
                      [level] { return main_win->thick->levels[level]; },
                      std::move(value),
                      {v[0], v[1], v[2], v[3]}};
  };
  std::vector<field_case> cases = {
      {"Draw page object name",
       [] { command(ID_TASK_DRAW); },
       [] { return main_win->draw->rows[8].name; },
       [] { return res->RES_OBJECT->read(nullptr)[8].name; },
       {"Bone", "Zed", "Quux", "Wing"}},
      {"Landmarks page name",
       [] {
         landmarks &store = *res->RES_LANDMARKS->value;
         store.clear_data_landmarks();
         store.add(vertex3d(1, 0, 0), "P1", LMARK_DATA);
         res->LANDMARK->write(-1, -2, -2, -2);
         command(ID_TASK_LANDMARKS);
       },
       [] { return landmark_field(); },
       [] { return landmark_name(); },
       {"Knee", "Hip", "Ankle", "Toe"}},
  };
  field_case rect =
      thickness(4, [] { return blur_text(res->RES_THICKNESS_RECT->read(nullptr)); }, {"1.50", "2.50", "3.50", "4.50"});
  rect.name = "Thickness page out-plane FWHM";
  field_case gauss =
      thickness(3, [] { return blur_text(res->RES_THICKNESS_GAUSS->read(nullptr)); }, {"0.80", "1.20", "1.60", "2.00"});
  gauss.name = "Thickness page in-plane FWHM";
  field_case outer =
      thickness(0, [] { return density_text(res->RES_THICKNESS_A->read(nullptr)); }, {"100", "200", "300", "400"});
  outer.name = "Thickness page outer density";
  field_case cortical =
      thickness(1, [] { return density_text(res->RES_THICKNESS_B->read(nullptr)); }, {"1100", "1200", "1300", "1400"});
  cortical.name = "Thickness page cortical density";
  field_case inner =
      thickness(2, [] { return density_text(res->RES_THICKNESS_C->read(nullptr)); }, {"10", "20", "30", "40"});
  inner.name = "Thickness page inner density";
  for (const field_case &c : {rect, gauss, outer, cortical, inner})
    cases.push_back(c);
  cases.push_back({"Image display dialog units",
                   [] { command(ID_CONFIG_DICOM); },
                   [] { return wxDynamicCast(main_win->display_dialog->FindWindow(ID_DICOM_UNITS), wxTextCtrl); },
                   [] { return res->RES_DICOM_UNITS->read(nullptr); },
                   {"HU", "mg", "kg", "ml"},
                   true});

  for (const field_case &c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    settle(20);
    base_res_t::clear_undo_and_redo();
    wxTextCtrl *field = c.field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->IsEnabled());
    const wxString v0 = c.value();
    ASSERT_EQ(field->GetValue(), v0);
    const auto at = [&](const wxString &v, const char *point) {
      SCOPED_TRACE(point);
      EXPECT_EQ(c.value(), v);
      EXPECT_EQ(c.field()->GetValue(), v);
    };

    // A value entered, another typed and pending: Undo takes the pending one
    // alone, as its own step, and the entered value stays.
    type_into(field, c.values[0], true);
    at(c.values[0], "entered");
    type_into(field, c.values[1], false);
    if (c.in_dialog) leave_dialog();
    EXPECT_NE(take_step('z'), "");
    at(c.values[0], "pending edit undone");
    EXPECT_EQ(base_res_t::undo_list.size(), 1u);
    EXPECT_NE(take_step('y'), "");
    at(c.values[1], "redone");
    EXPECT_NE(take_step('z'), "");
    at(c.values[0], "undone again");

    // An edit typed over the step to redo: the question says that it ends
    // that step before it happens, and nothing is redone.
    if (!c.in_dialog) {
      type_into(field, c.values[2], false);
      const std::string asked = take_step('y');
      EXPECT_EQ(asked.substr(0, asked.find('\n')),
                "Nothing is redone: the text typed in the field is a new change, which ends the steps to redo.");
    } else {
      type_into(field, c.values[2], true); // left for the menu, the edit is entered on its way
    }
    at(c.values[2], "typed over the redo step");
    EXPECT_TRUE(base_res_t::redo_list.empty());
    ASSERT_EQ(base_res_t::undo_list.size(), 2u);

    // The older entry, 2: the entered value's step, chosen with an edit still
    // pending: that edit, the step after the entered value and the entered
    // value are undone, newest first in the question.
    const wxString entered = base_res_t::undo_list[0].description, over = base_res_t::undo_list[1].description;
    type_into(field, c.values[3], false);
    int entry = 2;
    if (c.in_dialog) {
      leave_dialog();
      entry = 3; // left, the edit was entered as the newest step
    }
    const std::string asked = choose_undo_entry(entry);
    ASSERT_EQ(lines_in(asked), 4u) << asked;
    EXPECT_EQ(asked.substr(asked.find('\n', asked.find('\n') + 1)),
              "\n " + over.utf8_string() + "\n " + entered.utf8_string())
        << asked;
    at(v0, "older entry undone");
    EXPECT_TRUE(base_res_t::undo_list.empty());
    EXPECT_EQ(base_res_t::redo_list.size(), 3u);
    if (c.in_dialog) c.field()->GetParent()->Hide();
  }
}

} // namespace
