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

void MainFrame::CreateThicknessTaskPage(wxNotebook *book) {
  wxWindow *page = add_task_page(book, "Thickness");
  // Only the results' saving and loading so far; the other mapping controls
  // join them when the mapping's page lands.
  auto *box = new wxStaticBoxSizer(wxVERTICAL, page, "Cortical thickness mapping");
  const wxSize width(SizeToPixels(wxSize(100, 8)).x, -1);
  box->Add(
      new wxButton(box->GetStaticBox(), ID_THICKNESS_SURF_SAVE, "Save results for current", wxDefaultPosition, width),
      0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 3);
  box->Add(
      new wxButton(box->GetStaticBox(), ID_THICKNESS_SURF_LOAD, "Load results to current", wxDefaultPosition, width), 0,
      wxALIGN_CENTRE_HORIZONTAL | wxALL, 3);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 0, wxEXPAND | wxALL, 3);
  page->SetSizer(sizer);
}
