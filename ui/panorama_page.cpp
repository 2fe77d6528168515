// The panorama on the visual pages: its engine lives while the Panorama or the
// Pressure page is shown, and the Panorama page reports the verdict on the sweep
// and steps the alignment.

#include "analysis/panorama_internals.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"

#include <wx/splitter.h>
#include <wx/stattext.h>

namespace {

void raise_redisplay() {
  res->RES_REDISPLAY_PANORAMA->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

// The lower view area: the centre canvas alone, or the blank window.
void show_centre_alone(wxSplitterWindow *lower, wxWindow *centre, wxWindow *corner, wxWindow *blank, bool alone) {
  if (!lower || !centre || !blank) return;
  if (lower->IsSplit()) lower->Unsplit();
  wxWindow *from = alone ? blank : centre, *to = alone ? centre : blank;
  if (lower->GetWindow1() == from) lower->ReplaceWindow(from, to);
  from->Hide();
  if (corner) corner->Hide();
  to->Show();
  lower->Refresh();
}

} // namespace

void MainFrame::keep_panorama_engine(int shown) {
  // The engine's destructor writes none into RES_PANORAMA itself.
  delete res->RES_PANORAMA->value;
  const bool needed = shown == VISUAL_PANORAMA || shown == VISUAL_PRESSURE;
  // The centre view shows the panorama (or the Pressure page's plane) while
  // these pages are shown.
  show_centre_alone(centre_lr_splitter, centre_win, corner_win, blank_win, needed);
  if (!needed) return;
  auto *engine = new panorama_internals(shown == VISUAL_PRESSURE);
  res->RES_PANORAMA->write(engine);
  if (shown == VISUAL_PANORAMA || engine->is_panoramic_data()) raise_redisplay();
}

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
