// The Thickness page's saving of the current surface's results as a file set
// and loading of a saved set back onto it.

#include "app/logic/thickness_task_rules.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/thickness_task_page.h"

#include <wx/filename.h>
#include <wx/log.h>

namespace {

const char *const results_wildcard = "Binary points file|*.bin|Surface file|*.wrl|All files|*.*";

// The surface whose results are saved or loaded; a script first brings the
// Thickness page forward, as a user would have it. While a script runs, a
// missing surface is an error naming it.
surface_interp *results_surface(MainFrame &frame, long *object) {
  thickness_page_forward(frame);
  *object = thickness_current_object();
  if (*object < 0 && res->RES_IN_SCRIPT->read(nullptr)) wxLogError("There is no current surface.");
  return thickness_surface_of(*object);
}

wxString surface_name(long object) { return res->RES_OBJECT->read(nullptr)[object].name; }

wxString results_folder() { return res->RES_ASCII_FILENAME->read(nullptr).GetPath(wxPATH_GET_VOLUME); }

// A script names the set itself (see script_thickness_name); a surface without
// a name leaves the results name as it is.
wxFileName script_results_name(long object, bool load, const char *what) {
  bool unnamed = false;
  const wxFileName name =
      script_thickness_name(res->RES_SCRIPT_RESULTS_NAME->read(nullptr), res->RES_SCRIPT_RESULTS_DIR->read(nullptr),
                            res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), surface_name(object), load, &unnamed);
  if (unnamed)
    wxLogError("Error in Script. No surface selected prior to %s surface results. See log for details.", what);
  return name;
}

// Where a save goes: the script's name, or the one the user chooses (empty
// when the dialog is cancelled).
wxString save_path(long object) {
  if (res->RES_IN_SCRIPT->read(nullptr)) return script_results_name(object, false, "save").GetFullPath();
  return ui().file_chooser("Save data for " + surface_name(object), results_folder(), wxString(), results_wildcard,
                           true);
}

} // namespace

void MainFrame::OnThicknessSurfSave(wxCommandEvent &) {
  long object = -1;
  surface_interp *s = results_surface(*this, &object);
  if (!s) return;
  if (!s->results_savable()) {
    const wxString why = "There are no thickness or density results to save for " + surface_name(object) + ".";
    if (res->RES_IN_SCRIPT->read(nullptr))
      wxLogError("%s", why);
    else
      wxLogWarning("%s", why);
    return;
  }
  const wxString path = save_path(object);
  if (!path.empty()) s->save_thickness(wxFileName(path), true);
}

void MainFrame::OnThicknessSurfSaveNormBlur(wxCommandEvent &) {
  long object = -1;
  surface_interp *s = results_surface(*this, &object);
  if (!s) return;
  const wxString path = save_path(object);
  if (!path.empty()) s->save_normal_blur(wxFileName(path));
}

void MainFrame::OnThicknessSurfLoad(wxCommandEvent &) {
  long object = -1;
  surface_interp *s = results_surface(*this, &object);
  if (!s) return;
  if (res->RES_IN_SCRIPT->read(nullptr)) {
    // The thickness file of the set a script's save of this surface writes;
    // a missing set is reported by the reader.
    s->load_thickness(script_results_name(object, true, "load"));
  } else {
    const wxString path = ui().file_chooser("Load data for " + surface_name(object), results_folder(), wxString(),
                                            results_wildcard, false);
    if (path.empty() || !wxFileName::Exists(path)) return;
    s->load_thickness(wxFileName(path));
  }
  // A failed load shows the previous measures again.
  s->colour_thickness(res->RES_THICKNESS_DISP_MAP->read(nullptr), nullptr, nullptr, nullptr);
  updated_object(false, false, true, object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  if (s->fwhm_pending && thick) thick->offer_fwhm_conversion();
}
