// The Panorama page reports the verdict on the sweep and steps the alignment; its
// panorama is made on entering the page (see the visual page change).

#include "analysis/panorama_internals.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/stattext.h>

void MainFrame::show_panorama_verdict() {
  const panorama_internals *engine = res->RES_PANORAMA->value;
  if (!panorama_status || !engine) return;
  panorama_status->SetLabel(engine->is_panoramic_data() ? "Data does appear to be panoramic"
                                                        : "Data appears to be 3D, not panoramic");
  if (wxWindow *page = panorama_status->GetParent()) page->Layout();
}

void MainFrame::OnPanoramaRelative(wxCommandEvent &) {
  if (panorama_internals *engine = res->RES_PANORAMA->value) engine->toggle_panorama_relative();
}
