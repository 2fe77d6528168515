// The visual notebook's pages, empty until their displays land. The indices are fixed
// (RES_CURRENT_VISUAL_PAGE): 0-4 always, 5 and 6 with the pressure task, 7 with the spine
// task (which start-up turns the pressure task on for).

#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>

namespace {
void add_visual_page(wxNotebook *book, const wxString &title) {
  auto *page = new wxScrolledWindow(book, wxID_ANY);
  page->SetScrollRate(5, 5);
  book->AddPage(page, title, false);
}
} // namespace

void MainFrame::CreateVisualPages(wxNotebook *book) {
  for (const char *title : {"Blank", "Ortho", "Reslice", "Volume", "Thickness"})
    add_visual_page(book, title);
  if (res->RES_PRESSURE_TASK->read(nullptr)) {
    add_visual_page(book, "Pressure");
    add_visual_page(book, "Panorama");
  }
  if (res->RES_SPINE_TASK->read(nullptr)) add_visual_page(book, "Spine");
}
