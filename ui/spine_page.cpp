// The Spine visual page: plane 3 with its controls, the per-vertebra rotations and
// offsets in a table of 22 rows, the spine frame and the Cobb angle, which the 3D
// view draws from the spine_alignment members.

#include "app/control_ids.h"
#include "app/logic/main_frame_rules.h"
#include "app/logic/spine_rules.h"
#include "app/main_frame.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"
#include "view3d/outline_canvas.h"
#include "views/logic/reslice_source.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The order is that of the second index of spine_values, which SpineVisualChanged copies cell by
// cell into these columns.
const char *const spine_columns[4] = {"Axial\nRotation\n(deg)", "Coronal\nRotation\n(deg)", "Lateral\nOffset\n(mm)",
                                      "Dorsal\nOffset\n(mm)"};

wxColour spine_button_face() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

} // namespace

// Lays out the page from top to bottom and ties SpineVisualChanged to the resources the page
// shows. The texts and table cells get placeholders here; the measured values come with the first
// change of the frames or landmarks while the spine task is on.
void MainFrame::build_spine_page(wxWindow *page, wxSizer *sizer) {
  base_functor *proc = page_proc(&MainFrame::SpineVisualChanged);
  // The width alone is converted to pixels; -1 leaves the height to the control's default.
  const wxSize button(SizeToPixels(wxSize(80, -1)).x, -1);
  spine_trackzgrid = add_normal_track(*this, page, sizer, 3);
  add_centred(sizer, new wxButton(page, ID_SPINE_FLIP, " Flip reslice ", wxDefaultPosition, button));
  add_centred(sizer, new wxButton(page, ID_SPINE_3D_ALIGN, " 3D in coronal plane ", wxDefaultPosition, button));
  spine_names_check = new wxCheckBox(page, ID_SPINE_DISP_LANDMARK_NAMES, "display landmark names");
  watch_visual(res->RES_SPINE_DISP_LANDMARK_NAMES, proc);
  spine_names_check->SetValue(res->RES_SPINE_DISP_LANDMARK_NAMES->read(nullptr));
  add_centred(sizer, spine_names_check);
  spine_lateral_ref_text = new wxStaticText(page, wxID_ANY, " ");
  sizer->Add(spine_lateral_ref_text, 0, wxALL, 5);
  spine_axial_ref_text = new wxStaticText(page, wxID_ANY, " ");
  sizer->Add(spine_axial_ref_text, 0, wxALL, 5);

  spine_grid = new wxGrid(page, ID_SPINE_CLICK_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  spine_grid->CreateGrid(spine_vertebra_count, 4, wxGrid::wxGridSelectCells);
  spine_grid->EnableGridLines(false);
  spine_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_BOTTOM);
  // The cells show results of measure_spine, so nothing typed here could have an effect on them.
  spine_grid->EnableEditing(false);
  spine_grid->SetMargins(0, 0);
  spine_grid->SetRowLabelAlignment(wxALIGN_LEFT, wxALIGN_BOTTOM);
  for (int r = 0; r < spine_vertebra_count; ++r)
    spine_grid->SetRowLabelValue(r, spine_vertebrae[r]);
  for (int c = 0; c < 4; ++c) {
    spine_grid->SetColLabelValue(c, spine_columns[c]);
    // The renderer shows one decimal while the cell keeps its longer text: a stored 1.23456789
    // appears as 1.2.
    spine_grid->SetColFormatFloat(c, 5, 1);
    for (int r = 0; r < spine_vertebra_count; ++r) {
      spine_grid->SetCellValue(r, c, wxString::Format("%.2lf", 0.0));
      spine_grid->SetCellBackgroundColour(r, c, spine_button_face());
    }
  }
  // Automatic sizes are worked out from the labels present at the time of the call, so the row
  // names and the three-line column titles have to be set first. Fit then takes up the resulting
  // size.
  spine_grid->SetColLabelSize(wxGRID_AUTOSIZE);
  spine_grid->SetRowLabelSize(wxGRID_AUTOSIZE);
  spine_grid->Fit();
  add_centred(sizer, spine_grid);

  spine_cobb_text = new wxStaticText(page, wxID_ANY, " ");
  sizer->Add(spine_cobb_text, 0, wxALL, 5);
  add_centred(sizer, new wxButton(page, ID_SPINE_DATA_SAVE, " Export data ", wxDefaultPosition, button));
  add_centred(sizer, new wxButton(page, ID_SPINE_RESLICE_SAVE, " Save image ", wxDefaultPosition, button));
  watch_visual(res->RES_BUF_FRAMES, proc);
  watch_visual(res->LANDMARK, proc);
}

// Brings the page up to date after a change. While the spine task is off it returns at once, so
// the frame, the Cobb members and spine_values keep what the last measurement gave.
void MainFrame::SpineVisualChanged() {
  if (!res->RES_SPINE_TASK->read(nullptr)) return;
  // SetValue sends no checkbox event, so showing the stored setting does not write it again.
  if (res->RES_SPINE_DISP_LANDMARK_NAMES->changed)
    spine_names_check->SetValue(res->RES_SPINE_DISP_LANDMARK_NAMES->read(nullptr));
  if (res->RES_BUF_FRAMES->changed || res->LANDMARK->changed) {
    // Holds back repainting while the 22 by 4 cells, 88 in all, are rewritten. It has to be
    // matched by the EndBatch below, or the grid would stay frozen.
    spine_grid->BeginBatch();
    // The frame and Cobb members go in as the previous state and are copied back after the
    // measurement, since measure_spine works on s and not on the window. The braces fill s by
    // position, so the order of the members matters.
    spine_state s{spine_frame_valid, spine_centre, spine_lateral_axis, spine_axial_axis,
                  spine_dorsal_axis, cobb_upper,   cobb_lower,         cobb_vertex};
    // These are rows selected as a whole, as by a click on a row label; a single selected cell
    // does not count as a row.
    const wxArrayInt rows = spine_grid->GetSelectedRows();
    const spine_measures m =
        measure_spine(*res->RES_LANDMARKS->read(nullptr), std::vector<int>(rows.begin(), rows.end()), s);
    spine_frame_valid = s.frame_valid;
    spine_centre = s.centre;
    spine_lateral_axis = s.lateral;
    spine_axial_axis = s.axial;
    spine_dorsal_axis = s.dorsal;
    cobb_upper = s.cobb_upper;
    cobb_lower = s.cobb_lower;
    cobb_vertex = s.cobb_vertex;
    spine_lateral_ref_text->SetLabel(m.lateral_text);
    spine_axial_ref_text->SetLabel(m.axial_text);
    // Without a new text the label keeps the one from an earlier measurement.
    if (m.cobb_text) spine_cobb_text->SetLabel(*m.cobb_text);
    for (int r = 0; r < spine_vertebra_count; ++r)
      for (int c = 0; c < 4; ++c) {
        // The numbers are kept apart from the grid because OnSpineDataSave exports spine_values,
        // not the cell texts.
        spine_values[r][c] = m.values[r][c];
        spine_grid->SetCellBackgroundColour(
            r, c, m.marked[r] ? spine_grid->GetDefaultCellBackgroundColour() : spine_button_face());
        spine_grid->SetCellValue(r, c, wxString::Format("%.8lf", spine_values[r][c]));
      }
    spine_grid->Fit();
    spine_grid->EndBatch();
  }
  // Stands outside the branch above, so the page is refitted on each call while the task is on,
  // even if just the checkbox changed.
  refit_page(visual_page_windows[VISUAL_SPINE]);
}

void MainFrame::OnSpineFlip(wxCommandEvent &) {
  // Hands plane 3 its own normal with the sign turned; without such a plane the button does
  // nothing.
  if (reslice_info *plane = reslice_plane(3)) plane->set_reslice_plane_normal(-plane->normal, true);
}

// Relies on the axes that SpineVisualChanged last copied back, so nothing happens until a
// measurement has given a valid frame.
void MainFrame::OnSpine3dalign(wxCommandEvent &) {
  // With a zero axis the view would have no direction to turn to.
  if (!spine_frame_valid || !outline_win || spine_lateral_axis.length() == 0 || spine_dorsal_axis.length() == 0) return;
  outline_win->set_viewpoint(spine_dorsal_axis, spine_lateral_axis);
}

void MainFrame::OnSpineDispLandmarkNames(wxCommandEvent &event) {
  res->RES_SPINE_DISP_LANDMARK_NAMES->write(event.IsChecked());
}

// No landmark is edited here. The write marks LANDMARK as changed, which leads SpineVisualChanged
// into its measuring branch and SpineChanged to refresh the task page's toggles.
void MainFrame::OnSpineClickGrid(wxGridRangeSelectEvent &) {
  // The change procedure reads the selection again.
  res->LANDMARK->write(-2, -2, -2, -2);
}
