// The toolbar's tools and display switches, the frame slider, the keys, Expert mode, the
// Task and Visual menus, and the commit of text fields that lose the focus.

#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "app/toolbar_slots.h"
#include "resources/res_catalogue.h"
#include "view3d/outline_canvas.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/review_canvas.h"

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

void MainFrame::OnToggleTool(wxCommandEvent &event) {
  const int id = event.GetId();
  const tool_click click = tool_click_outcome(id, tool_bar->GetToolState(id));
  if (click.select) {
    for (int other = TOOL_FIRST_ID; other < TOOL_FIRST_ID + TOOL_COUNT; ++other)
      if (other != id && tool_bar->GetToolState(other)) tool_bar->ToggleTool(other, false);
    res->RES_TOOL->write(tool_selection_t(id - TOOL_FIRST_ID));
    const wxCursor *cursors[TOOL_COUNT] = {&rotate_cursor,  &select_cursor, &mark_cursor, &draw_cursor,
                                           &measure_cursor, &erase_cursor,  &zoom_cursor};
    const wxCursor &cursor = *cursors[id - TOOL_FIRST_ID];
    for (wxWindow *view :
         {(wxWindow *)review_win, (wxWindow *)outline_win, (wxWindow *)centre_win, (wxWindow *)corner_win})
      if (view) view->SetCursor(cursor);
    help_page = "toolbar.htm";
    return;
  }
  if (!click.press_again) return;
  tool_bar->ToggleTool(id, true);
  if (!click.flip_just_current) return;
  const bool just_current = res->RES_TOOL_JUST_CURRENT->read(nullptr);
  set_tool_icon(ID_TOOL_DRAW, just_current ? ICON_DRAW : ICON_DRAW_CURRENT);
  set_tool_icon(ID_TOOL_ERASE, just_current ? ICON_ERASE : ICON_ERASE_CURRENT);
  res->RES_TOOL_JUST_CURRENT->write(!just_current);
}

long MainFrame::SetTool(long tool) {
  if (tool < 1 || tool > TOOL_COUNT) return -1;
  const int id = (int)tool + TOOL_FIRST_ID - 1;
  if (!set_tool_allowed(tool, tool_bar->GetToolEnabled(id), tool_bar->GetToolState(id))) return -1;
  const long previous = (long)res->RES_TOOL->read(nullptr) + 1;
  tool_bar->ToggleTool(id, true);
  wxCommandEvent click(wxEVT_MENU, id);
  click.SetInt(1);
  OnToggleTool(click);
  return previous;
}

void MainFrame::OnToggleLockZoom(wxCommandEvent &) { res->RES_LOCK_ZOOM->write(tool_bar->GetToolState(ID_LOCK_ZOOM)); }

void MainFrame::OnSeeInfo(wxCommandEvent &) { res->RES_DISPLAY_COG->write(!res->RES_DISPLAY_COG->read(nullptr)); }

void MainFrame::OnEditExpertMode(wxCommandEvent &) {
  res->RES_EXPERT_MODE->write(menu_edit->IsChecked(ID_EDIT_EXPERT));
}

void MainFrame::OnBscanInvert(wxCommandEvent &) {
  res->RES_INVERT_BSCAN->write(!res->RES_INVERT_BSCAN->read(nullptr));
  // The orthogonal planes turn over with the image, so they keep showing the same side.
  reslice_info *planes = res->RES_RESLICE->read(nullptr);
  if (!planes) return;
  reslice_info &p1 = planes[1];
  p1.set_reslice_plane_position(p1.normal, p1.centre, -p1.up, true);
  reslice_info &p2 = planes[2];
  p2.set_reslice_plane_position(-p2.normal, p2.centre, -p2.up, true);
}

void MainFrame::OnToggleSeeOutlines(wxCommandEvent &) {
  res->RES_SEE_OUTLINES->write(next_switch_state(res->RES_SEE_OUTLINES->read(nullptr)));
  SetSeeOutlines();
}

void MainFrame::OnToggleSeeMark(wxCommandEvent &) {
  res->RES_SEE_MARK_LOCKED->write(next_switch_state(res->RES_SEE_MARK_LOCKED->read(nullptr)));
}

void MainFrame::OnToggleSeeDraw(wxCommandEvent &) {
  res->RES_SEE_DRAW_LOCKED->write(next_switch_state(res->RES_SEE_DRAW_LOCKED->read(nullptr)));
}

void MainFrame::OnToggleSeeSSM(wxCommandEvent &) {
  res->RES_SEE_SSM_LOCKED->write(next_switch_state(res->RES_SEE_SSM_LOCKED->read(nullptr)));
}

void MainFrame::OnFrameSlider(wxScrollEvent &event) {
  const long p = event.GetPosition();
  if (p == frame_slider_val) return;
  frame_slider_val = p;
  if (p >= 0 && p < res->RES_BUF_FRAMES->read(nullptr)) res->RES_BUF_CURRENT_FRAME->write(p);
}

void MainFrame::OnKeyDown(wxKeyEvent &event) {
  const long current = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  long next = -1;
  switch (event.GetKeyCode()) {
  case WXK_SPACE:
  case WXK_UP:
  case WXK_RIGHT:
    if (current < frames - 1) next = current + 1;
    break;
  case WXK_LEFT:
  case WXK_DOWN:
    if (current >= 1) next = current - 1;
    break;
  default:
    break;
  }
  if (next >= 0) {
    frame_slider->SetValue(next);
    res->RES_BUF_CURRENT_FRAME->write(next);
  }
  event.Skip();
}

void MainFrame::OnTextCtrlKillFocus(wxFocusEvent &event) {
  auto *field = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
  if (field && field->IsModified()) {
    wxCommandEvent enter(wxEVT_TEXT_ENTER, event.GetId());
    enter.SetEventObject(field);
    enter.SetString(field->GetValue());
    GetEventHandler()->ProcessEvent(enter);
  }
  event.Skip();
}

wxTextCtrl *MainFrame::pending_field() const {
  auto *field = wxDynamicCast(wxWindow::FindFocus(), wxTextCtrl);
  // A text of several lines (the script editor) takes nothing on Enter; its
  // mark says that it is not saved.
  if (!field || field->IsMultiLine() || !field->IsModified()) return nullptr;
  return field;
}

void MainFrame::commit_pending_field() {
  if (wxTextCtrl *field = pending_field()) commit_field(field);
}

void MainFrame::commit_field(wxTextCtrl *field) {
  // The field's own binding decides whether it commits: sent the focus loss
  // it would hear, it does what leaving it would do.
  wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
  lost.SetEventObject(field);
  field->GetEventHandler()->ProcessEvent(lost);
  // Taken once: the real focus loss that follows, to the question or when the
  // window closes, finds nothing new to take.
  field->DiscardEdits();
}

// ---- Task and Visual menus --------------------------------------------------------------

// Pages are found by what they are, not by a fixed index, so an item reaches its page
// whichever optional pages exist. The selection goes through the notebook's own page
// change, so the page-change handlers run (and may refuse).
void MainFrame::select_task_page(int kind) {
  const int index =
      task_page_index((task_page_kind)kind, res->RES_PRESSURE_TASK->read(nullptr), res->RES_SPINE_TASK->read(nullptr));
  if (task_notebook && index >= 0 && (size_t)index < task_notebook->GetPageCount()) task_notebook->SetSelection(index);
}

void MainFrame::select_visual_page(int kind) {
  const int index = visual_page_index((visual_page_kind)kind, res->RES_PRESSURE_TASK->read(nullptr),
                                      res->RES_SPINE_TASK->read(nullptr));
  // A page its task has disabled is not offered.
  if (visual_notebook && index >= 0 && (size_t)index < visual_notebook->GetPageCount() &&
      visual_notebook->GetPage(index)->IsEnabled())
    visual_notebook->SetSelection(index);
}

void MainFrame::OnTaskDraw(wxCommandEvent &) { select_task_page(TASK_DRAW); }
void MainFrame::OnTaskSSM(wxCommandEvent &) { select_task_page(TASK_SSM); }
void MainFrame::OnTaskLandmarks(wxCommandEvent &) { select_task_page(TASK_LANDMARKS); }
void MainFrame::OnTaskThickness(wxCommandEvent &) { select_task_page(TASK_THICKNESS); }
void MainFrame::OnTaskScript(wxCommandEvent &) { select_task_page(TASK_SCRIPT); }
void MainFrame::OnTaskPressure(wxCommandEvent &) { select_task_page(TASK_PRESSURE); }
void MainFrame::OnTaskSpine(wxCommandEvent &) { select_task_page(TASK_SPINE); }
void MainFrame::OnVisualBlank(wxCommandEvent &) { select_visual_page(VISUAL_BLANK); }
void MainFrame::OnVisualOrtho(wxCommandEvent &) { select_visual_page(VISUAL_ORTHO); }
void MainFrame::OnVisualReslice(wxCommandEvent &) { select_visual_page(VISUAL_RESLICE); }
void MainFrame::OnVisualVolume(wxCommandEvent &) { select_visual_page(VISUAL_VOLUME); }
void MainFrame::OnVisualThickness(wxCommandEvent &) { select_visual_page(VISUAL_THICKNESS); }
void MainFrame::OnVisualPressure(wxCommandEvent &) { select_visual_page(VISUAL_PRESSURE); }
void MainFrame::OnVisualPanorama(wxCommandEvent &) { select_visual_page(VISUAL_PANORAMA); }
void MainFrame::OnVisualSpine(wxCommandEvent &) { select_visual_page(VISUAL_SPINE); }
