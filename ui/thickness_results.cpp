// The Thickness page's saving of the current surface's results as a file set
// and loading of a saved set back onto it.

#include "app/main_frame.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <wx/filename.h>

namespace {

const char *const results_wildcard = "Binary points file|*.bin|Surface file|*.wrl|All files|*.*";

// The surface chosen on the Thickness page, or null when there is none.
surface_interp *current_thickness_surface(long *object) {
  *object = res->RES_THICKNESS_SURF->read(nullptr);
  if (*object < 0 || *object >= res_object_count) return nullptr;
  return res->RES_SURFACE->read(nullptr)[*object];
}

wxString object_name(long object) { return res->RES_OBJECT->read(nullptr)[object].name; }

wxString data_folder() { return res->RES_ASCII_FILENAME->read(nullptr).GetPath(wxPATH_GET_VOLUME); }

} // namespace

void MainFrame::OnThicknessSurfSave(wxCommandEvent &) {
  long object = -1;
  surface_interp *s = current_thickness_surface(&object);
  // Results still awaiting their blur correction are not saved until converted.
  if (!s || !s->have_thickness()) return;
  const wxString path =
      ui().file_chooser("Save data for " + object_name(object), data_folder(), wxString(), results_wildcard, true);
  if (!path.empty()) s->save_thickness(wxFileName(path), true);
}

void MainFrame::OnThicknessSurfLoad(wxCommandEvent &) {
  long object = -1;
  surface_interp *s = current_thickness_surface(&object);
  if (!s) return;
  const wxString path =
      ui().file_chooser("Load data for " + object_name(object), data_folder(), wxString(), results_wildcard, false);
  if (path.empty() || !wxFileName::Exists(path)) return;
  s->load_thickness(wxFileName(path));
  // A failed load shows the previous measures again.
  s->colour_thickness(res->RES_THICKNESS_DISP_MAP->read(nullptr), nullptr, nullptr, nullptr);
  updated_object(false, false, true, object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}
