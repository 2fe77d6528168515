// Page changes of the task and visual notebooks: a disabled page is refused, the help
// follows the page, and the page shown is written for everything that depends on it.
// The pages' own engines and views join as their subsystems land.

#include "analysis/reslice_internals.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/pending_correction.h"

#include <wx/notebook.h>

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
  const int index = event.GetSelection();
  if (page_disabled(visual_notebook, index)) {
    return_later(visual_notebook, res->RES_CURRENT_VISUAL_PAGE->read(nullptr));
    return;
  }
  const bool pressure = res->RES_PRESSURE_TASK->read(nullptr);
  const bool spine = res->RES_SPINE_TASK->read(nullptr);
  static const char *const help[] = {nullptr,        "ortho.htm",         "reslice.htm",
                                     "volume.htm",   "vis_thickness.htm", "vis_pressure.htm",
                                     "panorama.htm", "spine_intro.htm"};
  int shown = VISUAL_BLANK;
  for (int kind = VISUAL_ORTHO; kind <= VISUAL_SPINE; ++kind)
    if (visual_page_index((visual_page_kind)kind, pressure, spine) == index) {
      help_page = help[kind];
      shown = kind;
    }
  // The Panorama and Pressure pages bring a fresh panorama; the others drop it.
  keep_panorama_engine(shown);
  // The shown page's planes keep their images up to date; the others drop theirs.
  bool planes[4];
  reslice_planes_of_page(shown, planes);
  keep_reslice_engines(planes);
  if (shown == VISUAL_PANORAMA) show_panorama_verdict();
  res->RES_CURRENT_VISUAL_PAGE->write(index);
}
