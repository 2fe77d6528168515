// The Panorama page reports the verdict on the sweep and steps the alignment; its
// panorama is made on entering the page (see the visual page change).

#include "analysis/panorama_internals.h"
#include "app/control_ids.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// The panorama engine may still be null here, and a null engine gives the 3D wording.
// show_panorama_verdict replaces the text once there is an engine to ask.
void MainFrame::build_panorama_page(wxWindow *page, wxSizer *sizer) {
  watch_visual(res->RES_BUF_FRAMES, page_proc(&MainFrame::PanoramaChanged));
  const panorama_internals *engine = res->RES_PANORAMA->read(nullptr);
  panorama_status = new wxStaticText(page, wxID_ANY,
                                     engine && engine->is_panoramic_data() ? "Data appears to be panoramic,\nnot 3D"
                                                                           : "Data appears to be 3D,\nnot panoramic");
  sizer->Add(panorama_status, 0, wxALL, 5);
  const wxSize button(SizeToPixels(wxSize(80, -1)).x, -1);
  add_centred(sizer, new wxButton(page, ID_PANORAMA_RELATIVE, " Toggle alignment ", wxDefaultPosition, button));
  add_centred(sizer, new wxButton(page, ID_PANORAMA_SAVE, " Save panorama ", wxDefaultPosition, button));
}

// Takes the engine from value as it stands, without a read. With no label or no engine it leaves
// the page alone, so callers need not check first.
void MainFrame::show_panorama_verdict() {
  const panorama_internals *engine = res->RES_PANORAMA->value;
  if (!panorama_status || !engine) return;
  panorama_status->SetLabel(engine->is_panoramic_data() ? "Data does appear to be panoramic"
                                                        : "Data appears to be 3D, not panoramic");
  // The two verdicts differ in length, so the page is fitted again to the new text.
  refit_page(panorama_status->GetParent());
}

// Outside the pressure task new frames do not touch the verdict; entering the page refreshes it.
void MainFrame::PanoramaChanged() {
  if (!res->RES_PRESSURE_TASK->read(nullptr)) return;
  if (res->RES_BUF_FRAMES->changed) show_panorama_verdict();
}

void MainFrame::OnPanoramaRelative(wxCommandEvent &) {
  // Without an engine the press does nothing.
  if (panorama_internals *engine = res->RES_PANORAMA->value) engine->toggle_panorama_relative();
}
