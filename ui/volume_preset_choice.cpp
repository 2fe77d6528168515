// The Volume page's presets: the choice loads a preset into the transfer function
// (and, for 16-bit data in HU, the display window) and names it while the rows hold
// it; "Save" writes the current ones as a preset of the user's own.

#include "app/main_frame.h"
#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "ui/preset_save.h"
#include "volume/document_reset.h"
#include "volume/volume_presets.h"

#include <wx/choice.h>

void MainFrame::reset_volume_properties(volume_object *rows, int index) {
  if (!colour_mapping_choice) return;
  const int loaded = ::reset_volume_properties(rows, index, colour_mapping_choice->GetStrings());
  // The default look is named like any preset, so that the user sees which one is shown.
  if (index < 0) colour_mapping_choice->SetSelection(loaded);
}

void MainFrame::release_volume_presets() {
  reset_volume_properties_proc = nullptr;
  colour_mapping_choice = nullptr;
  forget_loaded_preset();
}

void MainFrame::show_volume_preset_held() {
  if (colour_mapping_choice && colour_mapping_choice->GetSelection() > 0 &&
      !rows_hold_loaded_preset(res->RES_VOLUME->read(nullptr)))
    colour_mapping_choice->SetSelection(0);
}

void MainFrame::OnVolumeCmap(wxCommandEvent &) {
  const int index = colour_mapping_choice->GetSelection();
  if (index <= 0) return;
  reset_volume_properties(res->RES_VOLUME->read(nullptr), index);
  // Also after a load that changed nothing: every listener shows the rows again.
  res->VOLUME->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnVolumeSave(wxCommandEvent &) {
  bool existed = false;
  target_naming naming = target_naming::chosen;
  const wxString path = choose_preset_file(
      "volumes", "Save volume rendering settings as",
      "Can't use the same name for volume rendering config file\nas one of the default files.\n", &existed, &naming);
  if (path.empty() || !save_volume_preset(path, naming)) return;
  show_saved_preset(colour_mapping_choice, path, existed);
}
