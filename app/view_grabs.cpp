// The File menu's grabs of a view into an image file.

#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "core/ui_port.h"
#include "views/review_canvas.h"

void MainFrame::OnReviewSave(wxCommandEvent &) {
  int filter = 0;
  const wxString path =
      ui().file_chooser("Save review window as", wxString(), wxString(), grab_wildcard, true, &filter);
  if (path.empty() || !review_win) return;
  const grab_target t = grab_target_for(path, filter);
  review_win->dump_window(t.path, wxBitmapType(t.type));
}
