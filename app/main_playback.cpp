// Playback of recorded frames: the Play tool makes the main window watch the idle pulse,
// whose steps main_frame_changed takes; Rewind goes back to the first frame.

#include "app/main_frame.h"
#include "app/toolbar_slots.h"
#include "resources/res_catalogue.h"

#include <wx/stattext.h>
#include <wx/toolbar.h>

void MainFrame::OnPlayPause(wxCommandEvent &event) {
  if (event.GetInt() != 0) {
    res->RES_IDLE_EVENT->add_proc(changed_proc);
    play_watch.Start(0);
    set_tool_icon(ID_PLAY_PAUSE, ICON_PAUSE);
  } else {
    res->RES_IDLE_EVENT->remove_worry(changed_proc);
    if (info_label) info_label->SetLabel(UpdateMainInfoLab(0, -1));
    set_tool_icon(ID_PLAY_PAUSE, ICON_PLAY);
  }
}

void MainFrame::OnClearRecord(wxCommandEvent &) {
  res->RES_BUF_CURRENT_FRAME->write(0);
  play_watch.Start(0);
}

void MainFrame::ClickClearRecord() {
  if (!tool_bar->GetToolEnabled(ID_CLEAR_RECORD)) return;
  wxCommandEvent none(wxEVT_MENU, ID_CLEAR_RECORD);
  OnClearRecord(none);
}

void MainFrame::ClickPlayPause() {
  if (!tool_bar->GetToolEnabled(ID_PLAY_PAUSE)) return;
  const bool down = !tool_bar->GetToolState(ID_PLAY_PAUSE);
  tool_bar->ToggleTool(ID_PLAY_PAUSE, down);
  wxCommandEvent press(wxEVT_MENU, ID_PLAY_PAUSE);
  press.SetInt(down ? 1 : 0);
  OnPlayPause(press);
}
