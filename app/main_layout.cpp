// Re-arranging the splitter tree: the 2D and 3D sharing of the four views, the controls
// on the left, right or both sides, an exact 3D view size, and the sash limits.

#include "app/logic/shell_logic.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/splitter.h>

namespace {

int pane_width(wxSplitterWindow *s, bool first) { return (first ? s->GetWindow1() : s->GetWindow2())->GetSize().x; }
int pane_height(wxSplitterWindow *s, bool first) { return (first ? s->GetWindow1() : s->GetWindow2())->GetSize().y; }

} // namespace

void MainFrame::OnGUI2D(wxCommandEvent &) {
  topbot_splitter->SetSashPosition(pane_height(topbot_splitter, true) + pane_height(topbot_splitter, false) - 40, true);
  lr_splitter->SetSashPosition(pane_width(lr_splitter, true) + pane_width(lr_splitter, false) - 40, true);
  if (centre_lr_splitter->IsSplit())
    centre_lr_splitter->SetSashPosition(
        pane_width(centre_lr_splitter, true) + pane_width(centre_lr_splitter, false) - 40, true);
}

void MainFrame::OnGUI3D(wxCommandEvent &) {
  topbot_splitter->SetSashPosition((pane_height(topbot_splitter, true) + pane_height(topbot_splitter, false)) / 2,
                                   true);
  lr_splitter->SetSashPosition((pane_width(lr_splitter, true) + pane_width(lr_splitter, false)) / 2, true);
  if (centre_lr_splitter->IsSplit())
    centre_lr_splitter->SetSashPosition(
        (pane_width(centre_lr_splitter, true) + pane_width(centre_lr_splitter, false)) / 2, true);
  if (right_splitter->IsSplit()) right_splitter->SetSashPosition(right_splitter->GetSashPosition(), true);
}

void MainFrame::OnGUILeft(wxCommandEvent &) {
  const int w = note_splitter->GetClientSize().x;
  if (right_splitter->IsSplit()) right_splitter->Unsplit();
  if (left_splitter->GetWindow1() != note_splitter) {
    note_splitter->Reparent(left_splitter);
    left_splitter->SplitVertically(note_splitter, right_splitter, w);
  }
  if (!note_splitter->IsSplit()) {
    visual_notebook->Reparent(note_splitter);
    note_splitter->SplitHorizontally(task_notebook, visual_notebook, -pane_size);
  }
  task_notebook->Show();
  visual_notebook->Show();
  note_splitter->Show();
}

void MainFrame::OnGUIRight(wxCommandEvent &) {
  const int W = GetClientSize().x;
  const int w = note_splitter->GetClientSize().x;
  if (left_splitter->IsSplit()) left_splitter->Unsplit(note_splitter);
  if (right_splitter->IsSplit()) {
    if (right_splitter->GetWindow2() == visual_notebook) {
      note_splitter->Reparent(right_splitter);
      right_splitter->ReplaceWindow(visual_notebook, note_splitter);
    }
    right_splitter->SetSashPosition(W - w, true);
  } else {
    note_splitter->Reparent(right_splitter);
    right_splitter->SplitVertically(right_panel, note_splitter, -w);
  }
  if (!note_splitter->IsSplit()) {
    visual_notebook->Reparent(note_splitter);
    note_splitter->SplitHorizontally(task_notebook, visual_notebook, -pane_size);
  }
  task_notebook->Show();
  visual_notebook->Show();
  note_splitter->Show();
}

void MainFrame::OnGUIBoth(wxCommandEvent &) {
  const int W = GetClientSize().x;
  int w = note_splitter->GetClientSize().x;
  if ((W - pane_size) / 2 < w) {
    w = 2 * pane_size;
    if (left_splitter->IsSplit()) left_splitter->SetSashPosition(w, true);
  }
  if (note_splitter->IsSplit()) note_splitter->Unsplit(visual_notebook);
  if (right_splitter->IsSplit()) {
    if (right_splitter->GetWindow2() == note_splitter) {
      visual_notebook->Reparent(right_splitter);
      right_splitter->ReplaceWindow(note_splitter, visual_notebook);
    }
  } else {
    visual_notebook->Reparent(right_splitter);
    right_splitter->SplitVertically(right_panel, visual_notebook, -w);
  }
  if (!left_splitter->IsSplit()) {
    note_splitter->Reparent(left_splitter);
    left_splitter->SplitVertically(note_splitter, right_splitter, w);
    right_splitter->SetSashPosition(W - 2 * w, true);
  }
  task_notebook->Show();
  visual_notebook->Show();
  note_splitter->Show();
}

void MainFrame::OnGUISize(wxCommandEvent &) {
  const long width = lr_splitter->GetSize().x - lr_splitter->GetSashPosition() - lr_splitter->GetSashSize();
  const long height = topbot_splitter->GetSashPosition();
  wxString text = wxString::Format("%li x %li", width, height);
  if (!ask_text(this, "Current 3D window size (width x height).\nEdit if you want to change this.", "Size of 3D window",
                &text))
    return;
  long w = 0, h = 0;
  if (!parse_3d_size(text, &w, &h)) return;
  const splitter_limits lr{lr_splitter->GetSize().x, lr_splitter->GetSashSize(), lr_splitter->GetMinimumPaneSize()};
  const splitter_limits tb{topbot_splitter->GetSize().y, topbot_splitter->GetSashSize(),
                           topbot_splitter->GetMinimumPaneSize()};
  if (!size_3d_fits(w, h, lr, tb)) return;
  topbot_splitter->SetSashPosition(h, true);
  lr_splitter->SetSashPosition(lr_splitter->GetSize().x - w - lr_splitter->GetSashSize(), true);
}

void MainFrame::OnNoteSplitterChanging(wxSplitterEvent &event) {
  event.SetSashPosition(limit_note_sash(event.GetSashPosition(), note_splitter->GetClientSize().y));
}

void MainFrame::OnRightSplitterChanging(wxSplitterEvent &event) {
  event.SetSashPosition(limit_right_sash(event.GetSashPosition(), right_splitter->GetClientSize().x, pane_size));
}

void MainFrame::OnLeftSplitterChanging(wxSplitterEvent &event) {
  event.SetSashPosition(limit_left_sash(event.GetSashPosition(), right_splitter->IsSplit(),
                                        right_splitter->GetSashPosition(), left_splitter->GetSashPosition(),
                                        GetClientSize().x, pane_size));
}

void MainFrame::OnNoteSplitterChanged(wxSplitterEvent &) { note_splitter->Refresh(true); }
void MainFrame::OnTopBotSplitterChanged(wxSplitterEvent &) { topbot_splitter->Refresh(true); }
void MainFrame::OnLRSplitterChanged(wxSplitterEvent &) { lr_splitter->Refresh(true); }
void MainFrame::OnCentreLRSplitterChanged(wxSplitterEvent &) { centre_lr_splitter->Refresh(true); }
