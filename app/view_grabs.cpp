// The File menu's grabs of a view into an image file.

#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "core/ui_port.h"
#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"

namespace {

// Asks for the file, then saves the view in the chosen filter's format.
template <class View> void grab(const char *title, View *view) {
  int filter = 0;
  const wxString path = ui().file_chooser(title, wxString(), wxString(), grab_wildcard, true, &filter);
  if (path.empty() || !view) return;
  const grab_target t = grab_target_for(path, filter);
  view->dump_window(t.path, wxBitmapType(t.type));
}

} // namespace

void MainFrame::OnReviewSave(wxCommandEvent &) { grab("Save review window as", review_win); }

void MainFrame::OnOutlineSave(wxCommandEvent &) { grab("Save 3D window as", outline_win); }
