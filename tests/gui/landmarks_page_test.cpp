// The Landmarks page in the running program: the list and the slots follow the
// landmark store, the tables show the slots' measurements and enable the Reslice
// page's button, the slots' fields rename under the naming rules, Find and Delete
// reach the landmark of a slot, the landmarks are exported as a table file, and the
// curve panel chooses, renames, moves, deletes and splits along surface curves.

#include "shell_fixture.h"

#include "app/control_ids.h"
#include "control_events.h"
#include "core/contour.h"
#include "core/landmark.h"
#include "support/call_proc.h"
#include "support/file_text.h"
#include "support/posed_frames.h"
#include "support/scene_marks.h"
#include "support/scripted_port.h"
#include "support/tiny_surface.h"

#include <wx/checklst.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/settings.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class landmarks_page : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
  void TearDown() override {
    drop_surfaces();
    bufp->clear(0, 0);
    res->RES_BUF_FRAMES->write(0);
    shell_fixture::TearDown();
  }
  static MainFrame &f() { return *main_win; }
  static landmarks &store() { return *res->RES_LANDMARKS->value; }
  static curve_set &curves() { return *res->RES_CURVE->value; }
  static void landmarks_changed() { res->LANDMARK->write(-1, -2, -2, -2); }
  static void curves_changed() { res->CURVE->write(-1, -2, -2, -2); }

  // The list's items in the order shown, a checked one marked with '*'.
  static std::vector<std::string> list() {
    std::vector<std::string> out;
    for (unsigned i = 0; i < f().landmarks_list->GetCount(); ++i)
      out.push_back((f().landmarks_list->IsChecked(i) ? "*" : "") + f().landmarks_list->GetString(i).utf8_string());
    return out;
  }
  // The slots' fields, "-" for a read-only one.
  static std::vector<std::string> fields() {
    std::vector<std::string> out;
    for (wxTextCtrl *field : f().landmark_name_fields)
      out.push_back(field->IsEditable() ? field->GetValue().utf8_string() : "-");
    return out;
  }
  static void check_item(const wxString &text, bool on) {
    wxCheckListBox *l = f().landmarks_list;
    const int n = l->FindString(text, true);
    ASSERT_NE(n, wxNOT_FOUND) << text;
    l->Check(n, on);
    wxCommandEvent event(wxEVT_CHECKLISTBOX, l->GetId());
    event.SetEventObject(l);
    event.SetInt(n);
    l->GetEventHandler()->ProcessEvent(event);
  }
  static std::string cell(wxGrid *grid, int row, int col) { return grid->GetCellValue(row, col).utf8_string(); }
  static std::vector<std::string> coordinates(int row) {
    return {cell(f().landmark_coordinates, row, 0), cell(f().landmark_coordinates, row, 1),
            cell(f().landmark_coordinates, row, 2)};
  }
  static std::vector<std::string> distances() {
    return {cell(f().landmark_distances, 0, 0), cell(f().landmark_distances, 0, 1), cell(f().landmark_distances, 0, 2)};
  }
  static void choose_curve(const wxString &text) {
    wxListBox *l = f().curve_list;
    l->SetStringSelection(text);
    wxCommandEvent event(wxEVT_LISTBOX, l->GetId());
    event.SetEventObject(l);
    event.SetInt(l->GetSelection());
    l->GetEventHandler()->ProcessEvent(event);
  }
  static wxButton *button_of(int id) { return wxDynamicCast(f().landmarks_page->FindWindow(id), wxButton); }
  // Writes the landmark table through the export button, the chooser answered with
  // `name` and filter `filter`.
  static void export_to(const wxString &name, int filter) {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(name);
    port.filters.push_back(filter);
    click(f().export_landmarks_button);
    ASSERT_EQ(port.chooser_messages.size(), 1u);
    EXPECT_EQ(port.chooser_messages[0], "Export landmarks as");
    // The table is added to: the chooser asks nothing before an existing file.
    EXPECT_EQ(port.adding_messages, std::vector<wxString>{"Export landmarks as"});
    EXPECT_EQ(port.chooser_wildcards[0], "CSV file|*.csv|TXT file|*.txt");
  }
};

const std::vector<std::string> empty_row = {"--.--", "--.--", "--.--"};

TEST_F(landmarks_page, slots_fill_one_by_one_and_an_empty_store_shows_nothing) {
  EXPECT_TRUE(list().empty());
  EXPECT_FALSE(f().export_landmarks_button->IsEnabled());
  EXPECT_FALSE(f().delete_landmarks_button->IsEnabled());
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(coordinates(r), empty_row);
  EXPECT_EQ(distances(), empty_row);
  const std::vector<std::vector<std::string>> after = {
      {"P1", "-", "-"}, {"P1", "P2", "-"}, {"P1", "P2", "P3"}, {"P1", "P2", "P3"}};
  for (int i = 0; i < 4; ++i) {
    store().add(vertex3d(i, 0, 0), wxString::Format("P%d", i + 1), LMARK_DATA);
    landmarks_changed();
    EXPECT_EQ(fields(), after[(size_t)i]);
  }
  EXPECT_EQ(list(), (std::vector<std::string>{"*P1", "*P2", "*P3", "P4"}));
  EXPECT_TRUE(f().export_landmarks_button->IsEnabled());
  EXPECT_TRUE(f().delete_landmarks_button->IsEnabled());
  EXPECT_EQ(f().landmark_slots[1], "P2");

  // A fourth check drops the oldest and its slot; unchecking frees a slot.
  check_item("P4", true);
  EXPECT_EQ(list(), (std::vector<std::string>{"P1", "*P2", "*P3", "*P4"}));
  EXPECT_EQ(fields(), (std::vector<std::string>{"P4", "P2", "P3"}));
  check_item("P2", false);
  EXPECT_EQ(fields(), (std::vector<std::string>{"P4", "-", "P3"}));
  EXPECT_EQ(f().landmark_slots[1], "");
  EXPECT_EQ(coordinates(0), (std::vector<std::string>{"30.00", "--.--", "20.00"}));

  // Delete of a slot removes its landmark without asking; the refresh fills the slot again.
  click(f().landmark_delete_buttons[0]);
  EXPECT_EQ(store().size(), 3u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(list(), (std::vector<std::string>{"*P1", "*P2", "*P3"}));

  store().clear();
  landmarks_changed();
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(fields(), (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_FALSE(f().export_landmarks_button->IsEnabled());
  EXPECT_FALSE(f().delete_landmarks_button->IsEnabled());

  // The snap box starts from its setting and writes it.
  EXPECT_EQ(f().snap_landmarks_check->GetValue(), res->RES_SNAP_LANDMARKS->read(nullptr));
  tick(f().snap_landmarks_check, !res->RES_SNAP_LANDMARKS->read(nullptr));
  EXPECT_EQ(res->RES_SNAP_LANDMARKS->read(nullptr), f().snap_landmarks_check->GetValue());
}

TEST_F(landmarks_page, a_file_of_five_checks_the_last_three) {
  for (int i = 1; i <= 5; ++i)
    store().add(vertex3d(i, 0, 0), wxString::Format("P%d", i), LMARK_DATA);
  landmarks_changed();
  EXPECT_EQ(fields(), (std::vector<std::string>{"P5", "P4", "P3"}));
  EXPECT_EQ(list(), (std::vector<std::string>{"P1", "P2", "*P3", "*P4", "*P5"}));
}

TEST_F(landmarks_page, the_tables_measure_the_slots_and_enable_the_reslice_button) {
  ASSERT_NE(f().reslice_landmarks_button, nullptr);
  store().add({0, 1, 0}, "C", LMARK_DATA);
  store().add({1, 0, 0}, "B", LMARK_DATA);
  store().add({0, 0, 0}, "A", LMARK_DATA);
  landmarks_changed();
  ASSERT_EQ(fields(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(coordinates(0), (std::vector<std::string>{"0.00", "10.00", "0.00"}));
  EXPECT_EQ(coordinates(1), (std::vector<std::string>{"0.00", "0.00", "10.00"}));
  EXPECT_EQ(coordinates(3), (std::vector<std::string>{"90.00", "45.00", "45.00"}));
  EXPECT_EQ(distances(), (std::vector<std::string>{"10.00", "10.00", "14.14"}));
  EXPECT_TRUE(f().reslice_landmarks_button->IsEnabled());
  EXPECT_EQ(f().landmark_coordinates->GetCellBackgroundColour(0, 0),
            f().landmark_coordinates->GetDefaultCellBackgroundColour());

  // Only A and C: only "AC".
  check_item("B", false);
  EXPECT_EQ(distances(), (std::vector<std::string>{"--.--", "10.00", "--.--"}));
  EXPECT_EQ(coordinates(3), empty_row);
  EXPECT_FALSE(f().reslice_landmarks_button->IsEnabled());
  EXPECT_EQ(f().landmark_coordinates->GetCellBackgroundColour(0, 1), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

TEST_F(landmarks_page, renaming_follows_the_naming_rules) {
  store().add({0, 0, 0}, {0, 0, 1}, 2, "Crest");
  store().add({0, 0, 0}, {0, 0, 1}, 1, "Tip");
  store().add({0, 0, 0}, {0, 0, 1}, 1, "Knob");
  store().add({0, 0, 0}, "P", LMARK_DATA);
  landmarks_changed();
  ASSERT_EQ(fields(), (std::vector<std::string>{"P", "Knob", "Tip"}));
  ASSERT_EQ(f().landmark_slots[1], "1:Knob");
  long raised = 0;
  call_proc count{[&] { ++raised; }};
  res->LANDMARK->add_proc(&count);

  enter(f().landmark_name_fields[0], "C3 Left Lamina");
  EXPECT_EQ(store()[3].kind, LMARK_SPINE);
  EXPECT_EQ(store()[3].side, 0);
  EXPECT_EQ(store()[3].vertebra, 0);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(list(), (std::vector<std::string>{"*1:Knob", "*1:Tip", "2:Crest", "*C3 Left Lamina"}));
  EXPECT_EQ(f().landmark_slots[0], "C3 Left Lamina");

  // Entering the name already shown raises nothing.
  enter(f().landmark_name_fields[0], "C3 Left Lamina");
  EXPECT_EQ(raised, 1);

  enter(f().landmark_name_fields[0], "foo");
  EXPECT_TRUE(log.has(wxLOG_Warning, "In-appropriate name for a spine landmark.")) << log.dump();
  EXPECT_EQ(f().landmark_name_fields[0]->GetValue(), "C3 Left Lamina");
  EXPECT_EQ(store()[3].name, "C3 Left Lamina");

  // Surface landmarks of one object may not share a name, of different objects they may.
  enter(f().landmark_name_fields[1], "Tip");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Landmark name must not be the same as another landmark name")) << log.dump();
  EXPECT_EQ(f().landmark_name_fields[1]->GetValue(), "Knob");
  EXPECT_EQ(raised, 1);
  enter(f().landmark_name_fields[1], "Crest");
  EXPECT_EQ(store()[2].name, "Crest");
  EXPECT_EQ(f().landmark_slots[1], "1:Crest");
  EXPECT_EQ(raised, 2);
  res->LANDMARK->remove_worry(&count);
}

// A surface landmark's name is held to the rules of any landmark name, though
// its list text begins with the object, and is kept as its line reads it
// back; the field shows the name held, and the landmark moved afterwards is
// moved back by Undo with that name.
TEST_F(landmarks_page, a_surface_landmark_name_no_line_holds_is_refused_and_blanks_are_kept_as_read) {
  res->RES_EXPERT_MODE->write(true);
  base_res_t::enable_undo();
  store().add({1, 2, 3}, {0, 0, 1}, 7, "tip");
  landmarks_changed();
  ASSERT_EQ(fields(), (std::vector<std::string>{"tip", "-", "-"}));
  const struct {
    const char *typed, *held, *warning;
  } cases[] = {
      {"", "tip", "Landmark name must not be empty!"},
      {" lead", "tip", "Landmark name must not begin with white space"},
      {"a  b", "a b", "The landmark name \"a  b\" is kept as \"a b\", the form a data file reads back."},
      {"a b ", "a b", "The landmark name \"a b \" is kept as \"a b\", the form a data file reads back."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    log.clear();
    enter(f().landmark_name_fields[0], c.typed);
    EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
    EXPECT_EQ(store()[0].name, c.held);
    EXPECT_EQ(fields(), (std::vector<std::string>{c.held, "-", "-"}));
  }
  store()[0].position = vertex3d(4, 5, 6);
  res->LANDMARK->write(0, 1, -2, -2);
  wxCommandEvent undo(wxEVT_MENU, ID_UNDO_FIRST);
  ASSERT_TRUE(main_win->GetEventHandler()->ProcessEvent(undo));
  EXPECT_EQ(store()[0].position, vertex3d(1, 2, 3));
  EXPECT_EQ(store()[0].name, "a b");
  EXPECT_EQ(fields(), (std::vector<std::string>{"a b", "-", "-"}));
}

TEST_F(landmarks_page, find_shows_the_frame_of_a_2d_landmark_and_finds_others_by_position) {
  load_posed_frames(8, 8, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}, {0, 0, 0.2f, 0, 0, 0}, {0, 0, 0.3f, 0, 0, 0}});
  settle();
  const double xs = res->RES_XSCALE->read(nullptr), ys = res->RES_YSCALE->read(nullptr);
  store().add({3.5 * xs, 2.5 * ys, 2.5}, "Frame", LMARK_2D);
  landmarks_changed();
  click(f().landmark_find_buttons[0]);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 3);
  EXPECT_EQ(res->FIND_LOCATION_X->read(nullptr), 3);
  EXPECT_EQ(res->FIND_LOCATION_Y->read(nullptr), 2);
  // Frames are counted from 0 to 3 here; outside them nothing changes.
  const struct {
    double z;
    long frame;
  } cases[] = {{-0.4, 0}, {-0.6, 1}, {3.4, 3}, {3.5, 1}};
  for (const auto &c : cases) {
    res->RES_BUF_CURRENT_FRAME->write(1);
    store()[0].position.z = c.z;
    click(f().landmark_find_buttons[0]);
    EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), c.frame) << c.z;
  }
  // A data landmark is found by its position: the frame whose plane is nearest.
  store().clear();
  store().add({2 * xs, 2 * ys, 0.19}, "Deep", LMARK_DATA);
  landmarks_changed();
  click(f().landmark_find_buttons[0]);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
}

TEST_F(landmarks_page, delete_all_asks_unless_in_expert_mode) {
  auto fill = [] {
    store().add({0, 0, 0}, "P", LMARK_DATA);
    store().add({0, 0, 0}, LMARK_FIDUCIAL);
    landmarks_changed();
  };
  fill();
  box_answer = wxID_NO;
  click(f().delete_landmarks_button);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "Delete all landmarks in this data set?");
  EXPECT_EQ(boxes[0].caption, "Delete landmarks");
  EXPECT_EQ(boxes[0].style, wxYES_NO | wxICON_QUESTION);
  EXPECT_EQ(store().size(), 2u);
  box_answer = wxID_YES;
  click(f().delete_landmarks_button);
  EXPECT_TRUE(store().empty());
  EXPECT_TRUE(list().empty());
  fill();
  res->RES_EXPERT_MODE->write(true);
  boxes.clear();
  click(f().delete_landmarks_button);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(store().empty());
}

TEST_F(landmarks_page, the_export_writes_a_table_and_a_second_export_appends) {
  store().add({0.1, 0.2, 0.3}, "First", LMARK_DATA);
  store().add({1, 2, 4}, "Frame, left", LMARK_2D);
  store().add({0.5, 0.5, 0.5}, {0, 0, 1}, 1, "Tip");
  store().add({1, 1, 1}, 1, 16);
  res->RES_OBJECT->value[1].name = "Femur";
  res->RES_ASCII_FILENAME->value = wxFileName("/data/knee, left.dq");
  landmarks_changed();
  export_to(path("points"), 0);
  const std::filesystem::path file = (path("points.csv")).utf8_string();
  const std::string first = slurp(file);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(first.substr(0, first.find('\n') + 1), "File, Landmark, Type, Surface, Frame, x (mm), y (mm), z (mm)\n");
  const std::string lines[] = {
      ", First, 3D, , , 1.00000000, 2.00000000, 3.00000000\n",
      ", \"Frame, left\", 2D, , 4, 10.00000000, 20.00000000, \n",
      ", Tip, Surface, Femur, , 5.00000000, 5.00000000, 5.00000000\n",
      ", T12 Spinous Process, Spine, T12, , 10.00000000, 10.00000000, 10.00000000\n",
  };
  std::string want = "File, Landmark, Type, Surface, Frame, x (mm), y (mm), z (mm)\n";
  for (const std::string &l : lines)
    want += "\"/data/knee, left.dq\"" + l;
  EXPECT_EQ(first, want);

  // Cancel in the append question writes nothing; OK appends without a header.
  box_answer = wxID_CANCEL;
  export_to(path("points.csv"), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Append landmarks");
  EXPECT_EQ(boxes[0].message, " The file " + path("points.csv") +
                                  " already exists - landmarks will be appended.\n Select OK to proceed and append "
                                  "data.");
  EXPECT_EQ(boxes[0].style, wxOK | wxCANCEL | wxICON_WARNING);
  EXPECT_EQ(slurp(file), first);
  box_answer = wxID_OK;
  export_to(path("points"), 0);
  EXPECT_EQ(slurp(file), first + first.substr(first.find('\n') + 1));

  // The second filter names a new file ".txt"; a typed ending is kept.
  export_to(path("more"), 1);
  EXPECT_EQ(slurp((path("more.txt")).utf8_string()), first);
  export_to(path("typed.txt"), 0);
  EXPECT_EQ(slurp((path("typed.txt")).utf8_string()), first);

  // A folder that does not exist: reported, nothing written.
  log.clear();
  export_to(path("gone/points"), 0);
  EXPECT_TRUE(log.contains("Could not write the landmark file '" + path("gone/points.csv").utf8_string() + "'"))
      << log.dump();
}

// Export landmarks aimed at the open document's own data file: one box, the
// refusal naming the file, and no question about adding to it first; the data
// file is as it was. The chooser asked nothing either (checked by export_to).
TEST_F(landmarks_page, an_export_over_the_documents_data_file_is_refused_before_any_question) {
  open_test_data_file("posed");
  ASSERT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("posed.dq"));
  store().add({0.1, 0.2, 0.3}, "First", LMARK_DATA);
  landmarks_changed();
  const std::string before = slurp(path("posed.dq").utf8_string());
  boxes.clear();
  log.clear();
  export_to(path("posed.dq"), 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0].message;
  EXPECT_TRUE(log.has(wxLOG_Error, (path("posed.dq") + " is the data file of this document, which a save there would "
                                                       "replace.\nNothing was saved: choose another name.")
                                       .utf8_string()))
      << log.dump();
  EXPECT_EQ(slurp(path("posed.dq").utf8_string()), before);
}

// A curve of `object` through points round the sphere's equator (radius r about c).
curve equator(int object, const char *name, vertex3d c, double r, bool closed) {
  curve out;
  out.object = object;
  out.name = name;
  out.closed = closed;
  for (int k = 0; k < 12; ++k) {
    const double t = 2 * M_PI * k / 12;
    const vertex3d n(std::cos(t), std::sin(t), 0.0);
    out.points.push_back({c + n * r, n, 0});
  }
  return out;
}

TEST_F(landmarks_page, curves_are_chosen_renamed_moved_and_deleted) {
  wxChoice *objects = f().curve_object_choice;
  EXPECT_FALSE(objects->IsEnabled());
  EXPECT_FALSE(f().curve_closed_check->IsEnabled());
  EXPECT_FALSE(f().curve_name_field->IsEditable());
  EXPECT_EQ(objects->GetCount(), (unsigned)base_res_t::get_max_objects());

  curves().push_back(equator(0, "Rim", {0, 0, 0}, 1, true));
  curves().push_back(equator(1, "Rim", {0, 0, 0}, 1, false));
  curves().push_back(equator(0, "Edge", {0, 0, 0}, 1, false));
  curves_changed();
  // The list grew: the last curve is chosen.
  EXPECT_EQ(f().curve_chosen, "0:Edge");
  EXPECT_EQ(f().curve_name_field->GetValue(), "Edge");
  EXPECT_EQ(objects->GetSelection(), 0);
  EXPECT_TRUE(objects->IsEnabled());
  EXPECT_FALSE(f().curve_closed_check->GetValue());

  choose_curve("0:Rim");
  EXPECT_TRUE(f().curve_closed_check->GetValue());
  EXPECT_EQ(f().curve_name_field->GetValue(), "Rim");

  // Within its object a name is refused, across objects allowed.
  choose_curve("0:Edge");
  enter(f().curve_name_field, "Rim");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Surface curve must have a different name to all other curves.")) << log.dump();
  EXPECT_EQ(f().curve_name_field->GetValue(), "Edge");
  EXPECT_EQ(curves()[2].name, "Edge");
  choose_curve("1:Rim");
  enter(f().curve_name_field, "Edge");
  EXPECT_EQ(curves()[1].name, "Edge");
  EXPECT_EQ(f().curve_chosen, "1:Edge");

  // A move to an object holding the name is refused and the choice restored.
  choose(objects, 0);
  EXPECT_TRUE(log.has(wxLOG_Warning, "A surface curve with this name already exists in the new object.")) << log.dump();
  EXPECT_EQ(objects->GetSelection(), 1);
  EXPECT_EQ(curves()[1].object, 1);
  // Any other move goes, and the last curve is chosen after it.
  choose_curve("0:Rim");
  choose(objects, 3);
  EXPECT_EQ(curves()[0].object, 3);
  EXPECT_EQ(f().curve_chosen, "0:Edge");

  tick(f().curve_closed_check, true);
  EXPECT_TRUE(curves()[2].closed);

  // Deleting the chosen curve chooses the last; the last one gone disables the panel.
  click(button_of(ID_CURVE_DELETE));
  EXPECT_EQ(curves().size(), 2u);
  EXPECT_EQ(f().curve_chosen, "1:Edge");
  click(button_of(ID_CURVE_DELETE));
  click(button_of(ID_CURVE_DELETE));
  EXPECT_TRUE(curves().empty());
  EXPECT_EQ(f().curve_list->GetCount(), 0u);
  EXPECT_FALSE(objects->IsEnabled());
  EXPECT_FALSE(f().curve_closed_check->IsEnabled());
  EXPECT_FALSE(f().curve_name_field->IsEditable());
  EXPECT_EQ(f().curve_name_field->GetValue(), "");
}

TEST_F(landmarks_page, split_cuts_a_sphere_along_a_closed_curve_and_warns_for_an_open_one) {
  sphere_surface(0, {0, 0, 0}, 1.0);
  surface_interp *s = res->RES_SURFACE->value[0];
  curves().push_back(equator(0, "Open", {0, 0, 0}, 1, false));
  curves_changed();
  ASSERT_EQ(s->curve_paths.size(), 1u);
  const int64_t before = s->get_surf()->np;
  click(button_of(ID_CURVE_SPLIT));
  EXPECT_TRUE(log.has(wxLOG_Warning,
                      "Surface splitting was not successful.\n\nThe curve must be closed in order to split the "
                      "surface.\nAlternatively, try defining more points between any two marked red,\nor reducing "
                      "the convexity at any single point marked red."))
      << log.dump();
  EXPECT_EQ(s->get_surf()->np, before);

  tick(f().curve_closed_check, true);
  ASSERT_TRUE(curves()[0].closed);
  ASSERT_EQ(s->curve_paths.size(), 1u);
  const size_t path = s->curve_paths[0].points.size();
  ASSERT_GT(path, 2u);
  log.clear();
  click(button_of(ID_CURVE_SPLIT));
  EXPECT_FALSE(log.contains("not successful")) << log.dump();
  EXPECT_EQ(res->RES_SURFACE->value[0], s);
  EXPECT_EQ(s->get_surf()->np, before + (int64_t)path);
  EXPECT_TRUE(curves()[0].on_surface);
}

TEST_F(landmarks_page, the_page_as_the_user_sees_it) {
  command(ID_TASK_LANDMARKS);
  store().add({0, 0, 0}, "Apex", LMARK_DATA);
  store().add({1, 0, 0}, "Base", LMARK_DATA);
  store().add({0, 1, 0}, "Side", LMARK_DATA);
  store().add({0, 0, 1}, "Top", LMARK_DATA);
  curves().push_back(equator(0, "Rim", {0, 0, 0}, 1, true));
  landmarks_changed();
  curves_changed();
  f().Raise();
  settle(40);
  const wxImage shot = screen_picture("landmarks_page.png");
  ASSERT_TRUE(shot.IsOk());
  EXPECT_EQ(f().task_notebook->GetCurrentPage(), f().landmarks_page);
  EXPECT_TRUE(f().landmarks_page->IsShownOnScreen());
}

} // namespace
