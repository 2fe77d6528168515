// The visual notebook's pages, built in index order. The indices are fixed
// (RES_CURRENT_VISUAL_PAGE): the Pressure and Panorama pages are taken out of the
// notebook again without the pressure task, the Spine page without the spine task,
// so a page never moves to another index. A page taken out still exists with its
// controls; it is never shown.

#include "app/control_ids.h"
#include "app/logic/visual_page_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "resources/res_watch.h"
#include "ui/side_page.h"
#include "ui/visual_page_parts.h"

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

wxScrolled<wxPanel> *make_page(wxNotebook *book, int index) {
  auto *page = new side_page(book, wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL);
  page->SetScrollRate(10, 10);
  book->AddPage(page, visual_page_table[index].title, false);
  return page;
}

void finish_page(wxScrolled<wxPanel> *page, wxSizer *sizer) {
  page->SetSizer(sizer);
  page->Layout();
  page->FitInside();
}

} // namespace

void MainFrame::CreateVisualPages(wxNotebook *book) {
  const bool pressure = res->RES_PRESSURE_TASK->read(nullptr);
  const bool spine = res->RES_SPINE_TASK->read(nullptr);
  ortho_proc = new pmf_functor<MainFrame>(this, &MainFrame::OrthoChanged);
  reslice_proc = new pmf_functor<MainFrame>(this, &MainFrame::ResliceChanged);
  volume_proc = new pmf_functor<MainFrame>(this, &MainFrame::VolumeVisualChanged);
  for (int index = VISUAL_BLANK; index <= VISUAL_SPINE; ++index) {
    wxScrolled<wxPanel> *page = make_page(book, index);
    visual_page_windows[index] = page;
    if ((index == VISUAL_PRESSURE || index == VISUAL_PANORAMA) && !pressure) book->RemovePage(book->GetPageCount() - 1);
    if (index == VISUAL_SPINE && !spine) book->RemovePage(book->GetPageCount() - 1);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    switch (index) {
    case VISUAL_BLANK:
      sizer->Add(new wxStaticText(page, wxID_ANY, "No reslice"), 0, wxALL, 5);
      break;
    case VISUAL_ORTHO:
      build_ortho_page(page, sizer);
      break;
    case VISUAL_RESLICE:
      build_reslice_page(page, sizer);
      break;
    case VISUAL_VOLUME:
      build_volume_page(page, sizer);
      break;
    case VISUAL_THICKNESS:
      build_thickness_page(page, sizer);
      break;
    case VISUAL_PRESSURE:
      build_pressure_page(page, sizer);
      break;
    case VISUAL_PANORAMA:
      build_panorama_page(page, sizer);
      break;
    case VISUAL_SPINE:
      build_spine_page(page, sizer);
      break;
    default:
      break;
    }
    finish_page(page, sizer);
  }
}

void MainFrame::watch_visual(base_res_t *r, base_functor *proc) { watch_resource(r, proc, &visual_watched); }

base_functor *MainFrame::page_proc(void (MainFrame::*f)()) {
  page_procs.push_back(new pmf_functor<MainFrame>(this, f));
  return page_procs.back();
}

void MainFrame::release_page_procs() {
  for (base_functor *proc : page_procs) {
    unwatch_resources(proc, visual_watched);
    delete proc;
  }
  page_procs.clear();
}

void MainFrame::release_visual_pages() {
  // Each page's procedure goes from every resource before it is deleted.
  release_page_procs();
  for (base_functor *proc : {ortho_proc, reslice_proc, volume_proc})
    if (proc) unwatch_resources(proc, visual_watched);
  visual_watched.clear();
  delete ortho_proc;
  delete reslice_proc;
  delete volume_proc;
  ortho_proc = reslice_proc = volume_proc = nullptr;
  release_volume_presets();
  document_objects.reslice_size_read = nullptr;
}
