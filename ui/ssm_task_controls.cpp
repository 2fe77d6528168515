// The Shape model page's controls answering the fits.

#include "ui/ssm_task_page.h"

#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

// The index follows the order of the items in CreateSSMTaskPage: 0 is SSM, 1 is LAD.
int ssm_task_page::registration_type() const { return type_radio->GetSelection(); }
int ssm_task_page::search_range() const { return search_slider->GetValue(); }
int ssm_task_page::search_range_max() const { return search_slider->GetMax(); }
void ssm_task_page::set_search_range(int value) { search_slider->SetValue(value); }
// Moves the upper end and passes the present minimum back unchanged.
void ssm_task_page::set_search_range_max(int maximum) { search_slider->SetRange(search_slider->GetMin(), maximum); }
void ssm_task_page::set_search_range_label(const wxString &text) { search_label->SetLabel(text); }
int ssm_task_page::landmark_weighting() const { return weighting_slider->GetValue(); }
// 0 is both, 1 in, 2 out.
int ssm_task_page::match_side() const { return match_radio->GetSelection(); }
// 0 is all frames, 1 low, 2 high.
int ssm_task_page::frames_choice() const { return frames_radio->GetSelection(); }
int ssm_task_page::every() const { return every_slider->GetValue(); }
// Counts tenths of a pixel, so 5 stands for 0.5.
int ssm_task_page::accuracy() const { return accuracy_slider->GetValue(); }
