// The task notebook's pages: the Draw and Script pages have their own files, the others are empty
// panels (or hold the few controls built so far) until their tasks land. The order and titles are those the Task menu
// and RES_CURRENT_TASK_PAGE count on.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>

namespace {
wxWindow *add_task_page(wxNotebook *book, const wxString &title) {
  auto *page = new wxScrolledWindow(book, wxID_ANY);
  page->SetScrollRate(5, 5);
  book->AddPage(page, title, false);
  return page;
}
} // namespace

void MainFrame::CreateTaskPages(wxNotebook *book) {
  CreateDrawTaskPage(book);
  CreateSSMTaskPage(book);
  CreateLandmarksTaskPage(book);
  CreateThicknessTaskPage(book);
  CreateScriptTaskPage(book);
  CreatePressureTaskPage(book);
  CreateSpineTaskPage(book);
}

void MainFrame::CreateSSMTaskPage(wxNotebook *book) { add_task_page(book, "Fit shape model"); }

void MainFrame::CreateLandmarksTaskPage(wxNotebook *book) {
  wxWindow *page = add_task_page(book, "Landmarks");
  // The curve-object choice stands alone here until the page has its other controls;
  // the Draw page fills it with the objects' names.
  curve_object_choice = new wxChoice(page, ID_CURVE_OBJECT, wxPoint(5, 5));
}
void MainFrame::CreatePressureTaskPage(wxNotebook *book) {
  if (res->RES_PRESSURE_TASK->read(nullptr)) add_task_page(book, "Pressure");
}

void MainFrame::CreateSpineTaskPage(wxNotebook *book) {
  if (res->RES_SPINE_TASK->read(nullptr)) add_task_page(book, "Spine");
}
