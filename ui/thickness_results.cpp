// The Thickness page's saving of the current surface's results as a file set
// and loading of a saved set back onto it.

#include "app/main_frame.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <wx/filename.h>
#include <wx/log.h>

namespace {

const char *const results_wildcard = "Binary points file|*.bin|Surface file|*.wrl|All files|*.*";

// The surface chosen on the Thickness page, or null when there is none.
surface_interp *current_thickness_surface(long *object) {
  *object = res->RES_THICKNESS_SURF->read(nullptr);
  if (*object < 0 || *object >= res_object_count) return nullptr;
  return res->RES_SURFACE->read(nullptr)[*object];
}

// The surface whose results are saved or loaded; a script first brings the
// Thickness page forward, as a user would have it.
surface_interp *results_surface(MainFrame &frame, bool script, long *object) {
  if (script) {
    wxCommandEvent none;
    frame.OnTaskThickness(none);
  }
  return current_thickness_surface(object);
}

wxString object_name(long object) { return res->RES_OBJECT->read(nullptr)[object].name; }

wxString data_folder() { return res->RES_ASCII_FILENAME->read(nullptr).GetPath(wxPATH_GET_VOLUME); }

// A script names the set itself: its results name in its results folder, the
// surface's name (blanks as "_") and then suffix added to the name part. A
// surface without a name leaves the results name as it is.
wxFileName script_results_name(long object, const wxString &ext, const char *what, const wxString &suffix) {
  wxFileName name(res->RES_SCRIPT_RESULTS_NAME->read(nullptr));
  name.SetPath(res->RES_SCRIPT_RESULTS_DIR->read(nullptr));
  if (ext.empty())
    name.ClearExt();
  else
    name.SetExt(ext);
  wxString entry = object_name(object);
  entry.Trim(true);
  if (entry.empty()) {
    wxLogError("Error in Script. No surface selected prior to %s surface results. See log for details.", what);
    return name;
  }
  entry.Replace(" ", "_");
  name.SetName((name.GetName().empty() ? entry : name.GetName() + "_" + entry) + suffix);
  return name;
}

} // namespace

void MainFrame::OnThicknessSurfSave(wxCommandEvent &) {
  const bool script = res->RES_IN_SCRIPT->read(nullptr);
  long object = -1;
  surface_interp *s = results_surface(*this, script, &object);
  // Results still awaiting their blur correction are not saved until converted.
  if (!s || !s->have_thickness()) return;
  if (script) {
    s->save_thickness(script_results_name(object, res->RES_ASCII_FILENAME->read(nullptr).GetExt(), "save", ""), true);
    return;
  }
  const wxString path =
      ui().file_chooser("Save data for " + object_name(object), data_folder(), wxString(), results_wildcard, true);
  if (!path.empty()) s->save_thickness(wxFileName(path), true);
}

void MainFrame::OnThicknessSurfLoad(wxCommandEvent &) {
  const bool script = res->RES_IN_SCRIPT->read(nullptr);
  long object = -1;
  surface_interp *s = results_surface(*this, script, &object);
  if (!s) return;
  if (script) {
    // The thickness file of the set a script's save of this surface writes;
    // a missing set is reported by the reader.
    s->load_thickness(script_results_name(object, "bin", "load", "_thick_dat"));
  } else {
    const wxString path =
        ui().file_chooser("Load data for " + object_name(object), data_folder(), wxString(), results_wildcard, false);
    if (path.empty() || !wxFileName::Exists(path)) return;
    s->load_thickness(wxFileName(path));
  }
  // A failed load shows the previous measures again.
  s->colour_thickness(res->RES_THICKNESS_DISP_MAP->read(nullptr), nullptr, nullptr, nullptr);
  updated_object(false, false, true, object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}
