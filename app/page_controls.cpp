// The analysis pages' controls as the frame view reads them, and the Volume page's
// colour-map choice the histogram editor resets.

#include "app/main_frame.h"
#include "ui/ssm_task_page.h"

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
