// Building the Landmarks page and keeping it in step with the landmark store: the
// list, the slots A, B and C, and the tables of their measurements.

#include "ui/landmarks_page.h"

#include "app/control_ids.h"
#include "app/logic/landmark_measurements.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/side_page.h"
#include "ui/visual_page_parts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>

namespace {

// Shown in a table cell that has no value.
const char *const empty_cell = "--.--";

wxColour button_face() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

// A width in the frame's layout units, turned into pixels. Only the x of the converted size is
// used; the -1 leaves the height to the control's default.
wxSize width(MainFrame &frame, int units) { return wxSize(frame.SizeToPixels(wxSize(units, 8)).x, -1); }

// Writes a value with two decimals, so 12.5 shows as "12.50", or marks the cell as empty on a grey
// ground. Both branches set the colour, because a cell can go from empty to filled and back.
void set_cell(wxGrid *grid, int row, int col, const std::optional<double> &value) {
  if (value) {
    grid->SetCellValue(row, col, wxString::Format("%.2lf", *value));
    grid->SetCellBackgroundColour(row, col, grid->GetDefaultCellBackgroundColour());
  } else {
    grid->SetCellValue(row, col, empty_cell);
    grid->SetCellBackgroundColour(row, col, button_face());
  }
}

// Fits the columns and rows to their present text, so it has to run again after the values change.
// The last call replaces the fitted width of the row labels by a fixed one, which is the same for
// both tables.
void fit_table(MainFrame &frame, wxGrid *grid) {
  grid->SetColLabelSize(wxGRID_AUTOSIZE);
  grid->SetRowLabelSize(wxGRID_AUTOSIZE);
  grid->AutoSize();
  grid->SetRowLabelSize(width(frame, 40).x);
}

// Makes a read-only table whose size follows from the two label lists, with each cell marked
// empty. CreateGrid has to come first, as the labels, formats and cells need the rows and columns
// to exist.
wxGrid *make_table(MainFrame &frame, wxWindow *parent, std::initializer_list<const char *> rows,
                   std::initializer_list<const char *> cols) {
  auto *grid = new wxGrid(parent, wxID_ANY);
  grid->CreateGrid((int)rows.size(), (int)cols.size());
  grid->EnableGridLines(false);
  grid->EnableEditing(false);
  grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_BOTTOM);
  grid->SetRowLabelAlignment(wxALIGN_LEFT, wxALIGN_BOTTOM);
  int r = 0;
  for (const char *label : rows)
    grid->SetRowLabelValue(r++, label);
  int c = 0;
  for (const char *label : cols) {
    grid->SetColLabelValue(c, label);
    grid->SetColFormatFloat(c, 5, 2);
    for (int row = 0; row < grid->GetNumberRows(); ++row)
      set_cell(grid, row, c, std::nullopt);
    ++c;
  }
  fit_table(frame, grid);
  return grid;
}

// A name field that starts read-only; show_landmark_slots makes a slot's field editable once the
// slot is used. With wxTE_PROCESS_ENTER the Enter key reaches the program as an event instead of
// serving dialog navigation, and leaving the field is reported to the frame too.
wxTextCtrl *name_field(MainFrame &frame, wxWindow *parent, int id, int units) {
  auto *field = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, width(frame, units), wxTE_PROCESS_ENTER);
  field->SetEditable(false);
  field->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, &frame);
  return field;
}

// One fixed width keeps the buttons of the slot rows in line, whatever their labels.
wxButton *small_button(MainFrame &frame, wxWindow *parent, int id, const char *label) {
  return new wxButton(parent, id, label, wxDefaultPosition, width(frame, 24));
}

// "Select:" beside a list, as the first row of a box.
void add_select_row(wxStaticBoxSizer *box, wxWindow *list) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Select:"), 0, wxALL, 5);
  row->Add(list, 0, wxALL, 5);
  box->Add(row);
}

// Builds the list, the three slot rows, the tables and the buttons as children of the static box,
// and leaves the pointers in the frame for the refresh functions below.
void build_landmarks_box(MainFrame &f, wxStaticBoxSizer *box) {
  wxWindow *p = box->GetStaticBox();
  // The list sorts itself by text, so a row number is not an index into the landmark store. Code
  // that starts from a row has to go by its text.
  f.landmarks_list = new wxCheckListBox(p, ID_LANDMARKS_CHECK, wxDefaultPosition, f.SizeToPixels(wxSize(80, 80)), 0,
                                        nullptr, wxLB_SINGLE | wxLB_SORT);
  add_select_row(box, f.landmarks_list);
  const char *const letters[3] = {"A", "B", "C"};
  for (int s = 0; s < 3; ++s) {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(p, wxID_ANY, letters[s], wxDefaultPosition, width(f, 6)), 0,
             wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    // The IDs of the three slots must be consecutive: the handlers get the slot by subtracting the
    // first ID, so the Delete button of C, ID_LANDMARKS_DELETE_0 + 2, gives slot 2.
    f.landmark_name_fields[s] = name_field(f, p, ID_LANDMARKS_NAME_0 + s, 45);
    f.landmark_delete_buttons[s] = small_button(f, p, ID_LANDMARKS_DELETE_0 + s, "Delete");
    f.landmark_find_buttons[s] = small_button(f, p, ID_LANDMARKS_FIND_0 + s, "Find");
    for (wxWindow *w : {(wxWindow *)f.landmark_name_fields[s], (wxWindow *)f.landmark_delete_buttons[s],
                        (wxWindow *)f.landmark_find_buttons[s]})
      row->Add(w, 0, wxTOP, 5);
    box->Add(row);
  }
  // The order of the rows is fixed by DoLandmarksMeasurements, which writes the coordinates to
  // rows 0 to 2 and the angle to row 3.
  f.landmark_coordinates = make_table(f, p, {"x (mm)", "y (mm)", "z (mm)", "Angle (o)"}, {"A", "B", "C"});
  box->Add(f.landmark_coordinates, 0, wxALL, 5);
  // The columns must stay in the order of the measured distances, which are written by index.
  f.landmark_distances = make_table(f, p, {"Dist. (mm)"}, {"AB", "AC", "BC"});
  box->Add(f.landmark_distances, 0, wxALL, 5);
  f.delete_landmarks_button =
      new wxButton(p, ID_DELETE_LANDMARKS, "Delete all landmarks", wxDefaultPosition, width(f, 80));
  // LandmarksChanged enables this button and the export button when the store has landmarks.
  f.delete_landmarks_button->Disable();
  add_centred(box, f.delete_landmarks_button);
  f.export_landmarks_button = new wxButton(p, ID_SAVE_LANDMARKS, "Export landmarks", wxDefaultPosition, width(f, 80));
  f.export_landmarks_button->Disable();
  add_centred(box, f.export_landmarks_button);
  f.snap_landmarks_check = new wxCheckBox(p, ID_LANDMARKS_SNAP, "Snap mouse clicks to frames");
  // Read once without subscribing; the user's ticks go back through OnLandmarksSnap.
  f.snap_landmarks_check->SetValue(res->RES_SNAP_LANDMARKS->read(nullptr));
  box->Add(f.snap_landmarks_check, 0, wxALL, 5);
}

void build_curves_box(MainFrame &f, wxStaticBoxSizer *box) {
  wxWindow *p = box->GetStaticBox();
  f.curve_list = new wxListBox(p, ID_CURVE_CHOOSE, wxDefaultPosition, f.SizeToPixels(wxSize(80, 80)), 0, nullptr,
                               wxLB_SINGLE | wxLB_SORT);
  add_select_row(box, f.curve_list);
  auto *second = new wxBoxSizer(wxHORIZONTAL);
  f.curve_name_field = name_field(f, p, ID_CURVE_NAME, 53);
  second->Add(f.curve_name_field, 0, wxTOP, 5);
  second->Add(small_button(f, p, ID_CURVE_DELETE, "Delete"), 0, wxTOP, 5);
  second->Add(small_button(f, p, ID_CURVE_FIND, "Find"), 0, wxTOP, 5);
  box->Add(second);
  auto *third = new wxBoxSizer(wxHORIZONTAL);
  f.curve_closed_check = new wxCheckBox(p, ID_CURVE_CLOSED, "closed");
  f.curve_closed_check->Disable();
  third->Add(f.curve_closed_check, 0, wxTOP | wxALIGN_CENTER_VERTICAL, 5);
  f.curve_object_choice = new wxChoice(p, ID_CURVE_OBJECT, wxDefaultPosition, width(f, 45));
  const contour_object *records = res->RES_OBJECT->read(nullptr);
  // The choice is not sorted, so item i stands for object i. The names are those held when the
  // page is built.
  for (long i = 0; i < base_res_t::get_max_objects(); ++i)
    f.curve_object_choice->Append(records[i].name);
  f.curve_object_choice->Disable();
  third->Add(f.curve_object_choice, 0, wxTOP | wxALIGN_CENTER_VERTICAL, 5);
  third->Add(small_button(f, p, ID_CURVE_SPLIT, "Split"), 0, wxTOP, 5);
  box->Add(third);
}

} // namespace

// Creates the page and its two boxes, fills the list from the store, and only then subscribes the
// callbacks. LandmarksChanged uses the list, fields, tables and buttons without testing for null,
// so they must exist before it can run.
void MainFrame::CreateLandmarksTaskPage(wxNotebook *book) {
  auto *page = new side_page(book);
  page->SetScrollRate(10, 10);
  landmarks_page = page;
  book->AddPage(page, "Landmarks", false);
  base_functor *landmarks_proc = page_proc(&MainFrame::LandmarksChanged);
  base_functor *curve_proc = page_proc(&MainFrame::CurveChanged);

  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *marks = new wxStaticBoxSizer(wxVERTICAL, page, "Landmarks");
  build_landmarks_box(*this, marks);
  sizer->Add(marks, 0, wxLEFT | wxRIGHT, 5);
  auto *curves = new wxStaticBoxSizer(wxVERTICAL, page, "Curves");
  build_curves_box(*this, curves);
  sizer->Add(curves, 0, wxLEFT | wxRIGHT, 5);

  for (const landmark_t &l : *res->RES_LANDMARKS->read(nullptr))
    landmarks_list->Append(landmark_list_text(l));
  watch_visual(res->LANDMARK, landmarks_proc);
  watch_visual(res->CURVE, curve_proc);
  // The sizer has to be in place before the page is fitted to its contents.
  page->SetSizer(sizer);
  refit_page(page);
}

// Shows landmark_choice in the ticks and the three name fields. It changes no selection itself, so
// callers update landmark_choice first. Ticking from code sends no event, so OnLandmarksCheck is
// not run again.
void show_landmark_slots(MainFrame &f) {
  for (unsigned i = 0; i < f.landmarks_list->GetCount(); ++i)
    f.landmarks_list->Check(i, f.landmark_choice.selected(f.landmarks_list->GetString(i)));
  for (int s = 0; s < 3; ++s) {
    const landmark_slot &slot = f.landmark_choice.slots[s];
    wxTextCtrl *field = f.landmark_name_fields[s];
    // ChangeValue sends no text event, unlike SetValue. A field that already has the right text is
    // left alone, which keeps the caret where it is.
    if (field->GetValue() != slot.field) field->ChangeValue(slot.field);
    field->SetEditable(slot.used);
    // The frame's own copy of the slot names; an unused slot is an empty string there.
    f.landmark_slots[s] = slot.used ? slot.name : wxString();
  }
}

// Rebuilds the list from the store after a landmark was added, changed or removed. Clearing the
// list loses its ticks, so they are restored from landmark_choice afterwards.
void MainFrame::LandmarksChanged() {
  const landmarks &store = *res->RES_LANDMARKS->read(nullptr);
  landmarks_list->Clear();
  for (const landmark_t &l : store)
    landmarks_list->Append(landmark_list_text(l));
  // Must come before the slots are shown and measured, as both work from landmark_choice and would
  // otherwise use the selection from before the change.
  landmark_choice.refresh(store);
  show_landmark_slots(*this);
  export_landmarks_button->Enable(!store.empty());
  delete_landmarks_button->Enable(!store.empty());
  DoLandmarksMeasurements();
}

// Measures the landmarks in the slots and fills both tables. The coordinates are written for the
// columns the result covers; the angles and distances are written only when the result is
// complete.
void MainFrame::DoLandmarksMeasurements() {
  const landmark_measures m = measure_landmarks(*res->RES_LANDMARKS->read(nullptr), landmark_choice);
  {
    // Holds back repainting while the cells change. The inner block ends the hold before the
    // tables are fitted, and the early return ends it too.
    wxGridUpdateLocker coordinates(landmark_coordinates), distances(landmark_distances);
    for (int c = 0; c < m.columns; ++c)
      for (int r = 0; r < 3; ++r)
        set_cell(landmark_coordinates, r, c, m.cells[r][c]);
    if (!m.complete()) return;
    for (int c = 0; c < 3; ++c) {
      // The same c means different things in the two tables: for c = 1 the angle goes under B and
      // the distance under AC.
      set_cell(landmark_coordinates, 3, c, m.cells[3][c]);
      set_cell(landmark_distances, 0, c, m.distances[c]);
    }
  }
  // This button is not made with this page, so it may not exist yet.
  if (reslice_landmarks_button) reslice_landmarks_button->Enable(m.locate);
  for (wxGrid *grid : {landmark_coordinates, landmark_distances})
    fit_table(*this, grid);
  // Fitting the tables can change their size, so the page is laid out again around them.
  refit_page(landmarks_page);
  landmarks_page->Refresh();
}
