// Page changes of the task and visual notebooks: a disabled page is refused, the help
// follows the page, and the page shown is written for everything that depends on it.
// The pages' own engines and views join as their subsystems land.

#include "analysis/reslice_internals.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/notebook.h>

namespace {

bool page_disabled(wxNotebook *book, int index) {
  if (!book || index < 0 || (size_t)index >= book->GetPageCount()) return false;
  wxWindow *page = book->GetPage((size_t)index);
  return page && !page->IsEnabled();
}

} // namespace

void MainFrame::OnTaskChanging(wxBookCtrlEvent &event) {
  if (page_disabled(task_notebook, event.GetSelection())) event.Veto();
}

void MainFrame::OnTaskChanged(wxBookCtrlEvent &event) {
  const int index = event.GetSelection();
  if (page_disabled(task_notebook, index)) {
    // The toolkit may still be switching pages while this runs: go back once it is done.
    const long previous = res->RES_CURRENT_TASK_PAGE->read(nullptr);
    CallAfter([this, previous] {
      if (previous >= 0 && (size_t)previous < task_notebook->GetPageCount())
        task_notebook->ChangeSelection((size_t)previous);
    });
    return;
  }
  const bool pressure = res->RES_PRESSURE_TASK->read(nullptr);
  const bool spine = res->RES_SPINE_TASK->read(nullptr);
  static const char *const help[] = {"draw.htm",   "fit_model.htm", "landmarks.htm",  "thickness.htm",
                                     "script.htm", "pressure.htm",  "spine_intro.htm"};
  const int kind = task_page_at(index, pressure, spine);
  // The Thickness, Pressure and Spine tasks bring their visual page with them.
  if (kind == TASK_THICKNESS) select_visual_page(VISUAL_THICKNESS);
  if (kind == TASK_PRESSURE) select_visual_page(VISUAL_PRESSURE);
  if (kind == TASK_SPINE) select_visual_page(VISUAL_SPINE);
  if (kind >= 0) help_page = help[kind];
  res->RES_CURRENT_TASK_PAGE->write(index);
}

void MainFrame::OnVisualChanging(wxBookCtrlEvent &event) {
  if (page_disabled(visual_notebook, event.GetSelection())) event.Veto();
}

void MainFrame::OnVisualChanged(wxBookCtrlEvent &event) {
  const int index = event.GetSelection();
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
  // The shown page's planes keep their images up to date; the others drop theirs.
  bool planes[4];
  reslice_planes_of_page(shown, planes);
  keep_reslice_engines(planes);
  res->RES_CURRENT_VISUAL_PAGE->write(index);
}
