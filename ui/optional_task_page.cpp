/*
 * Adds scrolled pages for optional tasks to the end of a notebook, and takes the last page out
 * again when its task is off.
 */
#include "ui/optional_task_page.h"
#include "ui/side_page.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>

wxScrolledWindow *add_optional_task_page(wxNotebook *book, const wxString &title) {
  auto *panel = new side_page(book, wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL);
  panel->SetScrollRate(10, 10);
  book->AddPage(panel, title, false);
  return panel;
}

void keep_for_task(wxNotebook *book, wxScrolledWindow *page, bool task_on) {
  page->FitInside();
  if (task_on) return;
  // The page must still be the last one when this runs. RemovePage detaches the window without
  // deleting it, so it is hidden separately.
  book->RemovePage(book->GetPageCount() - 1);
  page->Hide();
}
