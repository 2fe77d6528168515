// The main window's change procedure: the File menu, the toolbar, the status bar, the
// frame slider and the display switches follow the resources, and while Play is down
// each idle pulse may step to the next recorded frame.

#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "app/toolbar_slots.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "volume/dicom_utility.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/toolbar.h>

void MainFrame::main_frame_changed() {
  const long n = res->RES_BUF_FRAMES->read(nullptr);
  const bool frames_changed = res->RES_BUF_FRAMES->changed;
  const frame_items items = file_items_for(n, res->RES_POS_REC->read(nullptr),
                                           res->RES_CURRENT_VISUAL_PAGE->read(nullptr), res->RES_ZSCALE->read(nullptr));
  if (frames_changed) {
    menu_file->Enable(ID_FILE_OPEN, items.open);
    menu_file->Enable(ID_DIR_OPEN, items.open);
    for (int id : {ID_FILE_COMMENT, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVEAS})
      menu_file->Enable(id, items.document);
    tool_bar->EnableTool(ID_CLEAR_RECORD, items.document);
    tool_bar->EnableTool(ID_PLAY_PAUSE, items.document);
  }
  if (frames_changed || res->RES_POS_REC->changed || res->RES_CURRENT_VISUAL_PAGE->changed) {
    menu_file->Enable(ID_FILE_EXPORT_FRAMES, items.export_frames);
    menu_file->Enable(ID_FILE_EXPORT_VOXELS, items.export_voxels);
    menu_file->Enable(ID_FILE_EXPORT_DATA, items.export_data);
    menu_file->Enable(ID_LEFT_SAVE, centre_win && centre_win->IsShown());
    menu_file->Enable(ID_RIGHT_SAVE, corner_win && corner_win->IsShown());
  }
  if (res->RES_ALERT_STRING->changed) SetStatusText(res->RES_ALERT_STRING->read(nullptr), 1);
  if (res->RES_ASCII_FILENAME->changed) {
    SetStatusText(status_file_text(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), n,
                                   res->RES_BUF_DICOM->read(nullptr), dicom_utility::dicom.loaded,
                                   dicom_utility::dicom.source),
                  2);
  }
  if (frames_changed) {
    const long current = res->RES_BUF_CURRENT_FRAME->read(nullptr);
    const long kept = clamp_current_frame(current, n);
    if (kept != current) {
      frame_slider->SetValue(kept);
      res->RES_BUF_CURRENT_FRAME->write(kept);
    }
    // The toolkit's slider needs a maximum above its minimum: with fewer than two frames
    // it keeps position 0 and is disabled.
    frame_slider->SetRange(0, n > 1 ? n - 1 : 1);
    frame_slider->SetPageSize(1);
    frame_slider->Enable(n > 1);
    // The views repaint themselves when their document changes; refreshing the
    // panel that holds them would draw them again.
    right_panel->Layout();
  }
  const long current = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  if (frame_slider->GetValue() != current) frame_slider->SetValue(current);

  if (res->RES_IDLE_EVENT->changed && tool_bar->GetToolState(ID_PLAY_PAUSE) && !res->RES_BUF_CURRENT_FRAME->changed)
    playback_step();

  if (res->RES_LOCK_ZOOM->changed) tool_bar->ToggleTool(ID_LOCK_ZOOM, res->RES_LOCK_ZOOM->read(nullptr));
  if (res->RES_INVERT_BSCAN->changed) tool_bar->ToggleTool(ID_BSCAN_INVERT, res->RES_INVERT_BSCAN->read(nullptr));
  if (res->RES_DISPLAY_COG->changed) tool_bar->ToggleTool(ID_SEE_INFO, res->RES_DISPLAY_COG->read(nullptr));

  if (res->RES_SEE_OUTLINES->changed) SetSeeOutlines();
  if (res->RES_SEE_DRAW_LOCKED->changed) SetSeeDraw();
  if (res->RES_SEE_MARK_LOCKED->changed) SetSeeMark();
  if (res->RES_SEE_SSM_LOCKED->changed) SetSeeSSM();
  if (res->RES_TOOL->changed || res->RES_CURRENT_TASK_PAGE->changed) {
    SetSeeDraw();
    SetSeeMark();
    SetSeeSSM();
  }
}

void MainFrame::playback_step() {
  const long c = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  const long n = res->RES_BUF_FRAMES->read(nullptr);
  static const std::vector<uint64_t> none;
  const play_step step =
      playback_decision(c, n, bufp ? bufp->timestamps : none, (int64_t)play_watch.TimeInMicro().GetValue());
  if (step == play_step::stop) {
    tool_bar->ToggleTool(ID_PLAY_PAUSE, false);
    wxCommandEvent release(wxEVT_MENU, ID_PLAY_PAUSE);
    release.SetInt(0);
    OnPlayPause(release);
  } else if (step == play_step::advance) {
    res->RES_BUF_CURRENT_FRAME->write(c + 1);
  }
}

void MainFrame::set_tool_icon(int id, int slot) {
  if (tool_bar->FindById(id)) tool_bar->SetToolNormalBitmap(id, toolbar_bitmaps[slot]);
}

void MainFrame::SetSeeOutlines() {
  const long v = res->RES_SEE_OUTLINES->read(nullptr);
  tool_bar->ToggleTool(ID_SEE_OUTLINES, v == 1 || v == 2);
  set_tool_icon(ID_SEE_OUTLINES, v == 2 ? ICON_OUT_ALL : ICON_OUT_SINGLE);
}

namespace {

// The page the task notebook shows, by kind.
int current_task_kind() {
  return task_page_at(res->RES_CURRENT_TASK_PAGE->read(nullptr), res->RES_PRESSURE_TASK->read(nullptr),
                      res->RES_SPINE_TASK->read(nullptr));
}

} // namespace

// The tool always ends showing the switch: a click has flipped it already, and where the
// automatic rule leaves the switch as it was the click must not leave it flipped.
void MainFrame::SetSeeDraw() {
  const see_outcome o = see_switch_rule(see_switch::draw, res->RES_SEE_DRAW_LOCKED->read(nullptr),
                                        (long)res->RES_TOOL->read(nullptr), current_task_kind());
  if (o.set) res->RES_SEE_DRAW->write(o.shown);
  tool_bar->ToggleTool(ID_SEE_DRAW, res->RES_SEE_DRAW->read(nullptr));
  set_tool_icon(ID_SEE_DRAW, o.locked ? ICON_SEE_DRAW_LOCKED : ICON_SEE_DRAW);
}

void MainFrame::SetSeeMark() {
  const see_outcome o = see_switch_rule(see_switch::mark, res->RES_SEE_MARK_LOCKED->read(nullptr),
                                        (long)res->RES_TOOL->read(nullptr), current_task_kind());
  if (o.set) res->RES_SEE_MARK->write(o.shown);
  tool_bar->ToggleTool(ID_SEE_MARK, res->RES_SEE_MARK->read(nullptr));
  set_tool_icon(ID_SEE_MARK, o.locked ? ICON_SEE_MARK_LOCKED : ICON_SEE_MARK);
}

void MainFrame::SetSeeSSM() {
  const see_outcome o = see_switch_rule(see_switch::ssm, res->RES_SEE_SSM_LOCKED->read(nullptr),
                                        (long)res->RES_TOOL->read(nullptr), current_task_kind());
  if (o.set) res->RES_SEE_SSM->write(o.shown);
}
