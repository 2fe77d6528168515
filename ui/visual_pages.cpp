// The visual notebook's pages. The indices are fixed (RES_CURRENT_VISUAL_PAGE): 0-4
// always, 5 and 6 with the pressure task, 7 with the spine task (which start-up turns
// the pressure task on for). The Ortho, Reslice, Pressure and Spine pages hold the
// widgets that turn and move their reslice planes and the buttons that save a plane's
// image; the rest of their controls land with the pages themselves.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "views/trackball.h"
#include "views/trackgrid.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

wxScrolledWindow *add_visual_page(wxNotebook *book, const wxString &title) {
  auto *page = new wxScrolledWindow(book, wxID_ANY);
  page->SetScrollRate(5, 5);
  book->AddPage(page, title, false);
  return page;
}

void add_centred(wxSizer *sizer, wxWindow *window) { sizer->Add(window, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5); }

void add_caption(wxSizer *sizer, wxWindow *page, const wxString &text) {
  add_centred(sizer, new wxStaticText(page, wxID_ANY, text));
}

// Two widgets side by side in the page's two-column grid, their captions below.
void add_pair(wxSizer *grid, wxWindow *page, wxWindow *left, wxWindow *right, const wxString &left_caption,
              const wxString &right_caption) {
  add_centred(grid, left);
  add_centred(grid, right);
  add_caption(grid, page, left_caption);
  add_caption(grid, page, right_caption);
}

void finish_page(wxScrolledWindow *page, wxSizer *sizer) {
  page->SetSizer(sizer);
  page->FitInside();
}

} // namespace

void MainFrame::CreateVisualPages(wxNotebook *book) {
  const int w = SizeToPixels(wxSize(50, 50)).x;
  add_visual_page(book, "Blank");

  wxScrolledWindow *ortho = add_visual_page(book, "Ortho");
  auto *ortho_sizer = new wxBoxSizer(wxVERTICAL);
  auto *ortho_grid = new wxFlexGridSizer(2, 0, 0);
  ortho_left_trackgrid = new trackgrid(2, ortho, -1, wxDefaultPosition, wxSize(w, w), 0, "trackgrid");
  ortho_right_trackgrid = new trackgrid(1, ortho, -1, wxDefaultPosition, wxSize(w, w), 0, "trackgrid");
  add_pair(ortho_grid, ortho, ortho_left_trackgrid, ortho_right_trackgrid, "Translate left", "Translate right");
  ortho_left_trackzgrid = new trackzgrid(2, ortho, -1, wxDefaultPosition, wxSize(w, w / 5), 0, "trackzgrid");
  ortho_right_trackzgrid = new trackzgrid(1, ortho, -1, wxDefaultPosition, wxSize(w, w / 5), 0, "trackzgrid");
  add_pair(ortho_grid, ortho, ortho_left_trackzgrid, ortho_right_trackzgrid, "Offset left", "Offset right");
  ortho_sizer->Add(ortho_grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  add_centred(ortho_sizer, new wxButton(ortho, ID_ORTHO_SAVE_LEFT, " Save left"));
  add_centred(ortho_sizer, new wxButton(ortho, ID_ORTHO_SAVE_RIGHT, " Save right"));
  finish_page(ortho, ortho_sizer);

  wxScrolledWindow *reslice = add_visual_page(book, "Reslice");
  auto *reslice_sizer = new wxBoxSizer(wxVERTICAL);
  auto *reslice_grid = new wxFlexGridSizer(2, 0, 0);
  reslice_trackball = new trackball(0, reslice, -1, wxDefaultPosition, wxSize(w, w), 0, "trackball");
  reslice_trackgrid = new trackgrid(0, reslice, -1, wxDefaultPosition, wxSize(w, w), 0, "trackgrid");
  add_pair(reslice_grid, reslice, reslice_trackball, reslice_trackgrid, "Rotate", "Translate in plane");
  reslice_sizer->Add(reslice_grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  reslice_trackzgrid = new trackzgrid(0, reslice, -1, wxDefaultPosition, wxSize(2 * w, w / 4), 0, "trackzgrid");
  add_centred(reslice_sizer, reslice_trackzgrid);
  add_caption(reslice_sizer, reslice, "Translate normal to plane");
  add_centred(reslice_sizer, new wxButton(reslice, ID_RESLICE_SAVE, " Save reslice "));
  finish_page(reslice, reslice_sizer);

  add_visual_page(book, "Volume");
  add_visual_page(book, "Thickness");
  if (res->RES_PRESSURE_TASK->read(nullptr)) {
    wxScrolledWindow *pressure = add_visual_page(book, "Pressure");
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    pressure_trackzgrid = new trackzgrid(3, pressure, -1, wxDefaultPosition, wxSize(2 * w, w / 4), 0, "trackzgrid");
    add_centred(sizer, pressure_trackzgrid);
    add_centred(sizer, new wxButton(pressure, ID_PRESSURE_RESLICE_SAVE, " Save image "));
    finish_page(pressure, sizer);
    wxScrolledWindow *panorama = add_visual_page(book, "Panorama");
    auto *panorama_sizer = new wxBoxSizer(wxVERTICAL);
    panorama_status = new wxStaticText(panorama, wxID_ANY, "Data appears to be 3D,\nnot panoramic");
    panorama_sizer->Add(panorama_status, 0, wxALL, 5);
    add_centred(panorama_sizer, new wxButton(panorama, ID_PANORAMA_RELATIVE, " Toggle alignment "));
    add_centred(panorama_sizer, new wxButton(panorama, ID_PANORAMA_SAVE, " Save panorama "));
    finish_page(panorama, panorama_sizer);
  }
  if (res->RES_SPINE_TASK->read(nullptr)) {
    wxScrolledWindow *spine = add_visual_page(book, "Spine");
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    spine_trackzgrid = new trackzgrid(3, spine, -1, wxDefaultPosition, wxSize(2 * w, w / 4), 0, "trackzgrid");
    add_centred(sizer, spine_trackzgrid);
    add_centred(sizer, new wxButton(spine, ID_SPINE_RESLICE_SAVE, " Save image "));
    finish_page(spine, sizer);
  }
}
