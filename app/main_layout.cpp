// Re-arranging the splitter tree: the 2D and 3D sharing of the four views, the controls
// on the left, right or both sides, an exact 3D view size, and the sash limits.

#include "app/logic/shell_logic.h"
#include "app/main_frame.h"
#include "view3d/outline_canvas.h"
#include "views/message_box.h"
#include "views/review_canvas.h"

#include <algorithm>

#include <wx/glcanvas.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

namespace {

int pane_width(wxSplitterWindow *s, bool first) { return (first ? s->GetWindow1() : s->GetWindow2())->GetSize().x; }
int pane_height(wxSplitterWindow *s, bool first) { return (first ? s->GetWindow1() : s->GetWindow2())->GetSize().y; }

// Puts a sash at the middle of its splitter, or 40 pixels before its end.
void place_sash(wxSplitterWindow *s, bool across, bool near_end) {
  const int total = across ? pane_width(s, true) + pane_width(s, false) : pane_height(s, true) + pane_height(s, false);
  s->SetSashPosition(near_end ? total - 40 : total / 2, true);
}

// The task notebook above the visual one in the notebook splitter, and all shown.
void stack_notebooks(MainFrame &f) {
  if (!f.note_splitter->IsSplit()) {
    f.visual_notebook->Reparent(f.note_splitter);
    f.note_splitter->SplitHorizontally(f.task_notebook, f.visual_notebook, -f.pane_size);
  }
  f.task_notebook->Show();
  f.visual_notebook->Show();
  f.note_splitter->Show();
}

// The least size the window tree below `w` can be laid out in: splitters add
// their panes side by side (or one above the other), each pane at least the
// splitter's minimum pane size; a panel takes what its sizer needs, a notebook
// its tabs and some page, a view room for its scroll bars.
wxSize least_size(wxWindow *w) {
  if (auto *s = dynamic_cast<wxSplitterWindow *>(w)) {
    if (!s->IsSplit()) return least_size(s->GetWindow1());
    const int pane = s->GetMinimumPaneSize(), sash = s->GetSashSize();
    wxSize a = least_size(s->GetWindow1()), b = least_size(s->GetWindow2());
    if (s->GetSplitMode() == wxSPLIT_VERTICAL)
      return {std::max(a.x, pane) + sash + std::max(b.x, pane), std::max(a.y, b.y)};
    return {std::max(a.x, b.x), std::max(a.y, pane) + sash + std::max(b.y, pane)};
  }
  if (w->GetSizer()) {
    wxSize need(0, 0);
    for (wxSizerItem *item : w->GetSizer()->GetChildren()) {
      const wxSize part = item->IsWindow() && dynamic_cast<wxSplitterWindow *>(item->GetWindow())
                              ? least_size(item->GetWindow())
                              : item->GetMinSizeWithBorder();
      need.x = std::max(need.x, part.x);
      need.y += part.y;
    }
    return need;
  }
  if (auto *book = dynamic_cast<wxNotebook *>(w)) return book->CalcSizeFromPage(wxSize(0, least_note_page));
  if (dynamic_cast<wxGLCanvas *>(w)) return wxSize(least_view, least_view);
  return wxSize(std::max(w->GetMinSize().x, 0), std::max(w->GetMinSize().y, 0));
}

} // namespace

void MainFrame::keep_panes_whole() {
  // The toolkit lays out a notebook or a scroll bar squeezed below its own least
  // size only with critical warnings: a notebook in the notebook splitter keeps
  // its tabs and some of its page, and the frame is not made smaller than its
  // panes need.
  note_splitter->SetMinimumPaneSize(std::max(least_size(task_notebook).y, least_size(visual_notebook).y));
  SetMinClientSize(least_size(left_splitter));
}

bool MainFrame::Layout() {
  if (!left_splitter) return wxFrame::Layout();
  const wxSize client = GetClientSize(), least = GetMinClientSize();
  left_splitter->SetSize(0, 0, std::max(client.x, least.x), std::max(client.y, least.y));
  return true;
}

void MainFrame::OnGUI2D(wxCommandEvent &) {
  place_sash(topbot_splitter, false, true);
  place_sash(lr_splitter, true, true);
  if (centre_lr_splitter->IsSplit()) place_sash(centre_lr_splitter, true, true);
}

void MainFrame::OnGUI3D(wxCommandEvent &) {
  place_sash(topbot_splitter, false, false);
  place_sash(lr_splitter, true, false);
  if (centre_lr_splitter->IsSplit()) place_sash(centre_lr_splitter, true, false);
  if (right_splitter->IsSplit()) right_splitter->SetSashPosition(right_splitter->GetSashPosition(), true);
}

void MainFrame::OnGUILeft(wxCommandEvent &) {
  const int w = note_splitter->GetClientSize().x;
  if (right_splitter->IsSplit()) right_splitter->Unsplit();
  if (left_splitter->GetWindow1() != note_splitter) {
    note_splitter->Reparent(left_splitter);
    left_splitter->SplitVertically(note_splitter, right_splitter, w);
  }
  stack_notebooks(*this);
  keep_panes_whole();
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
  stack_notebooks(*this);
  keep_panes_whole();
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
  keep_panes_whole();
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
  event.SetSashPosition(
      limit_note_sash(event.GetSashPosition(), note_splitter->GetClientSize().y, note_splitter->GetMinimumPaneSize()));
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
