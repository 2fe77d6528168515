// The Pressure visual page: plane 3 (or the panorama of a panoramic sweep) with the
// correction computed on the Pressure task page switched on and off.

#include "analysis/image_correlation.h"
#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "app/control_ids.h"
#include "app/logic/pressure_page_rules.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"
#include "views/logic/reslice_source.h"
#include "views/trackgrid.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// Tells three states apart: nothing held, a correction of positions only, and one that includes
// pressure, by the flag the correction itself carries.
correction_kind held_correction() {
  const image_correlation *c = res->RES_CORRELATION->read(nullptr);
  if (!c) return correction_kind::none;
  return c->correct_pressure ? correction_kind::with_pressure : correction_kind::positions;
}

// Switches the correction in the display: on the panorama of panoramic data, else on
// plane 3. False when there is neither.
bool show_correction(bool on) {
  // The panorama is asked first and ends the search: for panoramic data plane 3 is not touched,
  // even if it has an engine.
  if (panorama_internals *p = res->RES_PANORAMA->read(nullptr); p && p->is_panoramic_data()) {
    p->set_panorama_pressure(on);
    return true;
  }
  const reslice_info *plane = reslice_plane(3);
  if (!plane || !plane->engine) return false;
  plane->engine->set_reslice_plane_pressure(on);
  return true;
}

} // namespace

// The status line starts from whatever correction is held, with the display switched off.
void MainFrame::build_pressure_page(wxWindow *page, wxSizer *sizer) {
  base_functor *proc = page_proc(&MainFrame::PressureVisualChanged);
  watch_visual(res->RES_CORRELATION, proc);
  pressure_status = new wxStaticText(page, wxID_ANY, correction_status(held_correction(), false));
  sizer->Add(pressure_status, 0, wxALL, 5);
  pressure_trackzgrid = add_normal_track(*this, page, sizer, 3);
  pressure_apply_toggle = new wxToggleButton(page, ID_PRESSURE_APPLY, pressure_toggle_label(false), wxDefaultPosition,
                                             wxSize(SizeToPixels(wxSize(80, -1)).x, -1));
  add_centred(sizer, pressure_apply_toggle);
  // Starts disabled even if a correction is already held; a change of RES_CORRELATION enables it
  // in PressureVisualChanged.
  pressure_apply_toggle->Disable();
  add_centred(sizer, new wxButton(page, ID_PRESSURE_RESLICE_SAVE, " Save image ", wxDefaultPosition,
                                  wxSize(SizeToPixels(wxSize(80, -1)).x, -1)));
  watch_visual(res->RES_BUF_FRAMES, proc);
}

void MainFrame::PressureVisualChanged() {
  if (!res->RES_PRESSURE_TASK->read(nullptr)) return;
  if (res->RES_CORRELATION->changed) {
    // A new or discarded correction starts switched off.
    pressure_apply_toggle->SetLabel(pressure_toggle_label(false));
    // SetValue sends no toggle event, so OnPressureApply does not run and the display has to be
    // switched off by the call below.
    pressure_apply_toggle->SetValue(false);
    show_correction(false);
    const correction_kind held = held_correction();
    pressure_status->SetLabel(correction_status(held, false));
    // With nothing held there is nothing to switch, so the toggle goes dead until the next
    // correction.
    pressure_apply_toggle->Enable(held != correction_kind::none);
  }
  // Done only while this page is shown; otherwise enter_visual_page settles the same control when
  // the page is next entered.
  if (res->RES_BUF_FRAMES->changed && res->RES_CURRENT_VISUAL_PAGE->read(nullptr) == VISUAL_PRESSURE) {
    const panorama_internals *p = res->RES_PANORAMA->read(nullptr);
    pressure_trackzgrid->Enable(!(p && p->is_panoramic_data()));
  }
  refit_page(visual_page_windows[VISUAL_PRESSURE]);
}

void MainFrame::OnPressureApply(wxCommandEvent &) {
  const bool on = pressure_apply_toggle->GetValue();
  // The status and the button's text change only if a panorama or plane took the switch, so they
  // do not announce a correction that is not displayed.
  if (show_correction(on)) {
    pressure_status->SetLabel(correction_status(held_correction(), on));
    pressure_apply_toggle->SetLabel(pressure_toggle_label(on));
  }
  // Both texts may have changed length, so the page is fitted again.
  refit_page(visual_page_windows[VISUAL_PRESSURE]);
}
