// The view dialog: the font of the views' text, the toolbar's icon size and whether
// zoomed views scroll. The controls show the preferences read at start-up.

#include "app/control_ids.h"
#include "app/logic/settings_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "view3d/qz_font_info.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>

void MainFrame::build_view_dialog() {
  // The structure is made on the first build and kept; a later build overwrites its pointers with
  // the new dialog's controls.
  if (!small) small = new small_dialog_controls;
  small_dialog_controls &s = *small;
  const long font = res->RES_GLUT_FONT->read(nullptr);
  const long icons = res->RES_ICON_SIZE->read(nullptr);
  dialog_builder b(this, view_dialog);
  wxArrayString fonts;
  for (const qz_font_entry &f : qz_font_info)
    fonts.Add(f.name);
  wxSizer *r = b.row();
  b.label(r, "Graphics font:");
  // Items were added in qz_font_info order, so item number and font index are the same number and
  // OnGlutFont can write the selection as it stands. An index outside the table leaves no item
  // selected.
  s.font = b.choice(r, ID_GLUT_FONT, fonts, 72, font >= 0 && font < qz_font_count ? (int)font : wxNOT_FOUND);
  r = b.row();
  b.label(r, "Toolbar icon size:");
  // The stored size runs from -1 to 2 and the items from 0 to 3: -1 selects "auto", 2 selects
  // "large", and a value outside that range selects nothing.
  s.icon_size = b.choice(r, ID_ICON_SIZE, {"auto", "small", "medium", "large"}, 40,
                         icons >= -1 && icons <= 2 ? (int)icons + 1 : wxNOT_FOUND);
  s.scrollbars = b.check(b.column(), ID_USE_SCROLLBARS, " Use scrollbars when zooming",
                         res->RES_USE_SCROLLBARS->read(nullptr), wxALL, 10);
}

void MainFrame::OnGlutFont(wxCommandEvent &event) {
  if (event.GetSelection() >= 0) res->RES_GLUT_FONT->write((long)event.GetSelection());
}

void MainFrame::OnIconSize(wxCommandEvent &event) {
  if (event.GetSelection() < 0) return;
  res->RES_ICON_SIZE->write(icon_size_for_item(event.GetSelection()));
  // The icons load from the value read back, so the toolbar follows what the resource holds after
  // the write.
  LoadToolbarIcons((int)res->RES_ICON_SIZE->read(nullptr));
}

void MainFrame::OnUseScrollbars(wxCommandEvent &event) { res->RES_USE_SCROLLBARS->write(event.IsChecked()); }
