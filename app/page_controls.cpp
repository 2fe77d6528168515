// The analysis pages' controls as the frame view reads them.

#include "app/main_frame.h"

#include <wx/slider.h>
#include <wx/stattext.h>

wxString MainFrame::ssm_next_landmark() const {
  return ssm_landmark_label ? ssm_landmark_label->GetLabel() : default_page_controls().ssm_next_landmark();
}

int MainFrame::ssm_display_compounding() const {
  return ssm_compounding_slider ? ssm_compounding_slider->GetValue()
                                : default_page_controls().ssm_display_compounding();
}

int MainFrame::ssm_search_range() const {
  return ssm_search_slider ? ssm_search_slider->GetValue() : default_page_controls().ssm_search_range();
}
