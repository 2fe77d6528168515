// The main window's change procedure: the File menu, the status bar and the frame slider
// follow the resources. The toolbar switches, exports and playback join it with the
// tools.

#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/toolbar.h>

void MainFrame::main_frame_changed() {
  const long n = res->RES_BUF_FRAMES->read(nullptr);
  if (res->RES_BUF_FRAMES->changed) {
    menu_file->Enable(ID_FILE_OPEN, n == 0);
    menu_file->Enable(ID_DIR_OPEN, n == 0);
    for (int id : {ID_FILE_COMMENT, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVEAS})
      menu_file->Enable(id, n > 0);
    tool_bar->EnableTool(ID_CLEAR_RECORD, n > 0);
    tool_bar->EnableTool(ID_PLAY_PAUSE, n > 0);
  }
  if (res->RES_ALERT_STRING->changed) SetStatusText(res->RES_ALERT_STRING->read(nullptr), 1);
  if (res->RES_ASCII_FILENAME->changed) SetStatusText(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), 2);
  if (res->RES_BUF_FRAMES->changed) {
    if (res->RES_BUF_CURRENT_FRAME->read(nullptr) >= n) res->RES_BUF_CURRENT_FRAME->write(n > 0 ? n - 1 : 0);
    // The toolkit's slider needs a maximum above its minimum: with no frames it shows 0
    // and is disabled.
    frame_slider->SetRange(0, n > 1 ? n - 1 : 1);
    frame_slider->SetPageSize(1);
    frame_slider->Enable(n > 1);
    right_panel->Layout();
    right_panel->Refresh();
  }
  const long current = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  if (frame_slider->GetValue() != current) frame_slider->SetValue(current);
}
