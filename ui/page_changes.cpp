// Page changes of the task and visual notebooks: a disabled page is refused, the help
// follows the page, and the page shown is written for everything that depends on it.
// A visual page also brings its own engines and its layout of the lower views.

#include "analysis/panorama_internals.h"
#include "app/logic/main_frame_rules.h"
#include "app/logic/visual_page_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/pending_correction.h"
#include "ui/visual_engines.h"
#include "ui/visual_page_parts.h"
#include "ui/yield_for.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/trackgrid.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>

#include <wx/notebook.h>

#include <memory>

namespace {

bool page_disabled(wxNotebook *book, int index) {
  if (!book || index < 0 || (size_t)index >= book->GetPageCount()) return false;
  wxWindow *page = book->GetPage((size_t)index);
  return page && !page->IsEnabled();
}

// A disabled page was selected all the same (the toolkit does not always honour the
// veto, and may still be switching pages while this runs): go back once it is done.
void return_later(wxNotebook *book, long previous) {
  book->CallAfter([book, previous] {
    if (previous >= 0 && (size_t)previous < book->GetPageCount()) book->ChangeSelection((size_t)previous);
  });
}

} // namespace

void MainFrame::OnTaskChanging(wxBookCtrlEvent &event) {
  if (page_disabled(task_notebook, event.GetSelection())) event.Veto();
}

void MainFrame::OnTaskChanged(wxBookCtrlEvent &event) {
  const int index = event.GetSelection();
  if (page_disabled(task_notebook, index)) {
    return_later(task_notebook, res->RES_CURRENT_TASK_PAGE->read(nullptr));
    return;
  }
  const bool pressure = res->RES_PRESSURE_TASK->read(nullptr);
  const bool spine = res->RES_SPINE_TASK->read(nullptr);
  static const char *const help[] = {"draw.htm",   "fit_model.htm", "landmarks.htm",  "thickness.htm",
                                     "script.htm", "pressure.htm",  "spine_intro.htm"};
  const long previous = res->RES_CURRENT_TASK_PAGE->read(nullptr);
  const int kind = task_page_at(index, pressure, spine);
  if (previous != index) {
    // Leaving a task that brought its own display offers every display again; an
    // unaccepted correction does not outlive its page.
    const int old_kind = task_page_at(previous, pressure, spine);
    if (old_kind == TASK_PRESSURE) drop_pending_correction();
    if (old_kind == TASK_PRESSURE || old_kind == TASK_SPINE || old_kind == TASK_THICKNESS) enable_visual_pages(-1);
    // The Thickness, Pressure and Spine tasks bring their display and allow no other.
    const int own = kind == TASK_THICKNESS  ? VISUAL_THICKNESS
                    : kind == TASK_PRESSURE ? VISUAL_PRESSURE
                    : kind == TASK_SPINE    ? VISUAL_SPINE
                                            : -1;
    if (own >= 0) {
      enable_visual_pages(visual_page_index((visual_page_kind)own, pressure, spine));
      select_visual_page(own);
    }
  }
  if (kind >= 0) help_page = help[kind];
  res->RES_CURRENT_TASK_PAGE->write(index);
  Freeze();
  Thaw();
}

// Enables only visual page `only`, or every page when it is negative.
void MainFrame::enable_visual_pages(int only) {
  for (size_t i = 0; visual_notebook && i < visual_notebook->GetPageCount(); ++i)
    visual_notebook->GetPage(i)->Enable(only < 0 || (int)i == only);
}

void MainFrame::OnVisualChanging(wxBookCtrlEvent &event) {
  if (page_disabled(visual_notebook, event.GetSelection())) event.Veto();
}

void MainFrame::OnVisualChanged(wxBookCtrlEvent &event) {
  const long old = res->RES_CURRENT_VISUAL_PAGE->read(nullptr);
  const int index = event.GetSelection();
  const int kind = visual_page_at(index, res->RES_PRESSURE_TASK->read(nullptr), res->RES_SPINE_TASK->read(nullptr));
  // The Volume page shows all the same; the warning comes once a run.
  if (kind == VISUAL_VOLUME && !volume_warning_issued && !volume_rendering_available()) {
    volume_warning_issued = true;
    wxLogWarning("Volume rendering is not currently available.\nThis feature requires at least OpenGL version 3.0.");
  }
  if (page_disabled(visual_notebook, index)) {
    return_later(visual_notebook, old);
    return;
  }
  // Only the toolkit's own drawing and sizing go through here: a command queued
  // meanwhile (File Close among them) runs after the change, never inside it.
  // Once before the page is painted, so that the notebooks have sized their
  // tabs for the page they show, and once after.
  const auto let_toolkit_draw = [this] {
    if (visual_yielded) return;
    visual_yielded = true;
    yield_for(wxEVT_CATEGORY_UI);
    visual_yielded = false;
  };
  let_toolkit_draw();
  if (index != old && kind > VISUAL_BLANK) enter_visual_page(kind);
  if (kind == VISUAL_BLANK) {
    free_engines_for(VISUAL_BLANK, visual_engine_factory());
    lay_out_lower_view((int)lower_view::blank);
  }
  if (kind > VISUAL_BLANK) help_page = visual_page_table[kind].help;
  let_toolkit_draw();
  Freeze();
  Thaw();
  res->RES_CURRENT_VISUAL_PAGE->write(index);
}

// A page's entry: it is repainted first (making an engine builds its image at once
// and may take long), then the engines it does not use go before its own are made.
void MainFrame::enter_visual_page(int kind) {
  wxWindow *page = visual_page_windows[kind];
  if (page) {
    page->Refresh(true);
    page->Update();
  }
  const engine_factory &engines = visual_engine_factory();
  free_engines_for(kind, engines);
  lay_out_lower_view((int)visual_page_table[kind].layout);
  make_engines_for(kind, engines);
  const panorama_internals *panorama = res->RES_PANORAMA->read(nullptr);
  const bool panoramic = panorama && panorama->is_panoramic_data();
  if (kind == VISUAL_PANORAMA || (kind == VISUAL_PRESSURE && panoramic)) {
    res->RES_REDISPLAY_PANORAMA->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }
  if (kind == VISUAL_PANORAMA) show_panorama_verdict();
  if (kind == VISUAL_PRESSURE && pressure_trackzgrid) pressure_trackzgrid->Enable(!panoramic);
  if (page) refit_page(page);
}

void MainFrame::lay_out_lower_view(int layout) {
  wxSplitterWindow *lower = centre_lr_splitter;
  if (!lower || !centre_win || !corner_win || !blank_win) return;
  switch ((lower_view)layout) {
  case lower_view::blank:
    corner_win->Hide();
    centre_win->Hide();
    if (lower->IsSplit()) lower->Unsplit();
    if (lower->GetWindow1() == centre_win) lower->ReplaceWindow(centre_win, blank_win);
    blank_win->Show();
    lower->ClearBackground();
    lower->Refresh();
    lower->Update();
    break;
  case lower_view::centre:
    if (blank_win->IsShown()) blank_win->Hide();
    if (corner_win->IsShown()) corner_win->Hide();
    if (lower->IsSplit()) lower->Unsplit();
    if (lower->GetWindow1() == blank_win) lower->ReplaceWindow(blank_win, centre_win);
    if (!centre_win->IsShown()) centre_win->Show();
    break;
  case lower_view::centre_and_corner:
    if (blank_win->IsShown()) blank_win->Hide();
    if (!lower->IsSplit()) lower->SplitVertically(centre_win, corner_win);
    centre_win->Show();
    corner_win->Show();
    break;
  }
}
