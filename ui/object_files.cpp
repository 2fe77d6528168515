// The Draw page's file buttons: Import surface, Import from data files and
// Save of the current object and of all objects. The engines ask their own
// questions; these only bring the page forward for a script.

#include "analysis/surface_import.h"
#include "analysis/surface_saving.h"
#include "app/main_frame.h"
#include "core/contour.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"

namespace {

// Choosers start in the folder of the current data file name.
wxString data_folder() { return res->RES_ASCII_FILENAME->read(nullptr).GetPath(); }

} // namespace

// The Draw page is brought forward first, then the object is saved under the script's results
// name; the result tells the caller whether that worked.
bool MainFrame::SaveCurrentSurfaceInScript() {
  wxCommandEvent none;
  OnTaskDraw(none);
  return save_current_object_in_script(res->RES_SCRIPT_RESULTS_NAME->read(nullptr));
}

void MainFrame::OnSaveCurrentSurface(wxCommandEvent &) {
  // In a script no file chooser is opened, and the result of the save is dropped because an event
  // handler has nowhere to return it.
  if (res->RES_IN_SCRIPT->read(nullptr)) {
    SaveCurrentSurfaceInScript();
    return;
  }
  const long current = res->CURRENT_OBJECT->read(nullptr);
  // The number indexes the object array below for the suggested file name, so it has to be in
  // range first.
  if (current < 0 || current >= user_objects) return;
  // PLY is preselected to match the suggested extension; the chooser gets the address and can put
  // the user's choice there.
  int filter = save_ply;
  const wxString path =
      ui().file_chooser("Save current surface as", data_folder(), res->RES_OBJECT->read(nullptr)[current].name + ".ply",
                        save_wildcard, true, &filter);
  if (path.empty()) return;
  save_current_object(path, filter);
}

void MainFrame::OnSaveAllSurface(wxCommandEvent &) {
  int filter = save_ply;
  const wxString path =
      ui().file_chooser("Save all surfaces as", data_folder(), wxString(), save_wildcard, true, &filter);
  if (path.empty()) return;
  save_all_objects(path, filter);
}

bool MainFrame::ImportSurfaceInScript() {
  wxCommandEvent none;
  OnTaskDraw(none);
  surface_import_request request;
  request.script = true;
  request.path = res->RES_SCRIPT_RESULTS_NAME->read(nullptr);
  // Any ending other than imported counts as failure for the script.
  return import_surface(request) == surface_import_end::imported;
}

void MainFrame::OnImportSurface(wxCommandEvent &) {
  if (res->RES_IN_SCRIPT->read(nullptr)) {
    ImportSurfaceInScript();
    return;
  }
  // A default request carries no path or script flag from here, which leaves the choice of file to
  // import_surface.
  import_surface(surface_import_request());
}

void MainFrame::OnImportContours(wxCommandEvent &) {
  int filter = 0;
  const wxArrayString paths =
      ui().files_chooser("Open data label DICOM SEG or RTSTRUCT files", data_folder(), data_files_wildcard, &filter);
  import_objects_from_files(paths, filter);
}
