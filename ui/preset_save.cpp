#include "ui/preset_save.h"

#include "core/ui_port.h"
#include "resources/preset_folders.h"
#include "resources/res_catalogue.h"
#include "volume/settings_file.h"

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

wxString choose_preset_file(const wxString &kind, const wxString &title, const wxString &shadow_warning, bool *existed,
                            target_naming *naming) {
  // A configuration folder named at start-up has no preset folder yet; the chooser
  // must not open elsewhere, where a saved preset could not be chosen again.
  const wxString own = preset_folder(res->RES_CONFIG_DIR->read(nullptr), kind);
  if (!wxDirExists(own)) {
    wxLogNull quiet; // failing, the chooser opens where it can and the save reports
    wxMkdir(own, 0700);
  }
  const wxString chosen = ui().file_chooser(title, own, wxString(), "Config file|*.ini", true);
  if (chosen.empty()) return wxString();
  const wxString path = settings_file_name(chosen);
  *existed = wxFileName::Exists(path);
  // The chooser asked about the name without ".ini", not about this file.
  *naming = path == chosen ? target_naming::chosen : target_naming::made_up;
  const wxString shipped =
      wxFileName(preset_folder(res->RES_EXEC_DIR->read(nullptr), kind), wxFileName(path).GetFullName()).GetFullPath();
  if (!*existed && wxFileName::FileExists(shipped)) {
    wxLogWarning("%s", shadow_warning);
    return wxString();
  }
  return path;
}

void show_saved_preset(wxChoice *choice, const wxString &path, bool existed) {
  const wxString name = wxFileName(path).GetName();
  if (!existed) choice->Append(name);
  const int item = choice->FindString(name, false);
  if (item != wxNOT_FOUND) choice->SetSelection(item);
}
