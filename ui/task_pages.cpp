// The task notebook's pages. Each page is an empty panel until its task lands; the
// order and titles are those the Task menu and RES_CURRENT_TASK_PAGE count on.

#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>

namespace {
void add_task_page(wxNotebook *book, const wxString &title) {
  auto *page = new wxScrolledWindow(book, wxID_ANY);
  page->SetScrollRate(5, 5);
  book->AddPage(page, title, false);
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

void MainFrame::CreateDrawTaskPage(wxNotebook *book) { add_task_page(book, "Draw"); }
void MainFrame::CreateSSMTaskPage(wxNotebook *book) { add_task_page(book, "Fit shape model"); }

void MainFrame::CreateLandmarksTaskPage(wxNotebook *book) { add_task_page(book, "Landmarks"); }
void MainFrame::CreateThicknessTaskPage(wxNotebook *book) { add_task_page(book, "Thickness"); }
void MainFrame::CreateScriptTaskPage(wxNotebook *book) { add_task_page(book, "Scripts"); }

void MainFrame::CreatePressureTaskPage(wxNotebook *book) {
  if (res->RES_PRESSURE_TASK->read(nullptr)) add_task_page(book, "Pressure");
}

void MainFrame::CreateSpineTaskPage(wxNotebook *book) {
  if (res->RES_SPINE_TASK->read(nullptr)) add_task_page(book, "Spine");
}
