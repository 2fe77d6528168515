// The eight modeless configuration dialogs, empty until their settings land.

#include "app/main_frame.h"

#include <wx/dialog.h>

namespace {
wxDialog *make_config_dialog(wxWindow *parent, const wxString &title) {
  auto *dialog =
      new wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // Command events of the dialog's controls climb on to the main window.
  dialog->SetExtraStyle(0);
  return dialog;
}
} // namespace

void MainFrame::CreateConfigDialogs(wxWindow *parent) {
  comment_dialog = make_config_dialog(parent, "Comment on data");
  undo_dialog = make_config_dialog(parent, "Undo/Redo settings");
  view_dialog = make_config_dialog(parent, "View settings");
  display_dialog = make_config_dialog(parent, "Image display configuration");
  location_dialog = make_config_dialog(parent, "Image location configuration");
  graphics_dialog = make_config_dialog(parent, "Graphics configuration");
  mouse_dialog = make_config_dialog(parent, "Mouse and cursor settings");
  material_dialog = make_config_dialog(parent, "Material type");
}
