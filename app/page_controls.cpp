// What the views ask of the main window: the analysis pages' controls they
// read, the Volume page's colour-map choice the histogram editor resets, the
// tool switch and status bar, the deletion dialog for the 3D view's selection,
// and the 3D view's transform for the trackball.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "ui/ssm_task_page.h"
#include "view3d/outline_canvas.h"

#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

wxString MainFrame::ssm_next_landmark() const {
  return ssm ? ssm->landmark_label->GetLabel() : default_page_controls().ssm_next_landmark();
}

int MainFrame::ssm_display_compounding() const {
  return ssm ? ssm->compounding_slider->GetValue() : default_page_controls().ssm_display_compounding();
}

int MainFrame::ssm_search_range() const {
  // The fits search with the same slider.
  return ssm_page().search_range();
}

void MainFrame::reset_volume_map_choice() {
  if (colour_mapping_choice && colour_mapping_choice->GetCount() > 0) colour_mapping_choice->SetSelection(0);
}

void MainFrame::object_operations(std::vector<int> *objects) {
  wxCommandEvent e(wxEVT_BUTTON, ID_DELETE_CURRENT_SURFACE);
  e.SetClientData(objects);
  OnDeleteCurrentSurface(e);
}

matrix16d MainFrame::view3d_matrix() const { return outline_win ? outline_win->viewing_matrix() : matrix16d(); }
