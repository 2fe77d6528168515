// The Draw page's object buttons: Update, Revert, Reset, Pack, Delete, Find and
// "Create from label data". The engines decide and edit the document; these
// only bring the page forward for a script and reach the notebooks.

#include "analysis/find_location.h"
#include "analysis/label_objects.h"
#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "analysis/object_surfaces.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <wx/notebook.h>

namespace {

void show_draw_page_in_script(MainFrame &frame) {
  if (!res->RES_IN_SCRIPT->read(nullptr)) return;
  wxCommandEvent none;
  frame.OnTaskDraw(none);
}

// Update with the page's change flags, which it clears when it is done.
void run_update(MainFrame &frame, void (*update)(surface_changes &)) {
  show_draw_page_in_script(frame);
  surface_changes changes{frame.surface_geometry_changed, frame.surface_compound_changed};
  update(changes);
  frame.surface_geometry_changed = changes.geometry;
  frame.surface_compound_changed = changes.compound;
}

} // namespace

bool MainFrame::check_cortical_object(int object) { return ::check_cortical_object(object); }

void MainFrame::OnSurfaceCurrent(wxCommandEvent &) { run_update(*this, update_current_surface); }
void MainFrame::OnSurfaceAll(wxCommandEvent &) { run_update(*this, update_all_surfaces); }

void MainFrame::OnRevertCurrentSurface(wxCommandEvent &) { revert_current_surface(); }
void MainFrame::OnRevertAllSurface(wxCommandEvent &) { revert_all_surfaces(); }
void MainFrame::OnResetCurrentSurface(wxCommandEvent &) { reset_current_properties(); }
void MainFrame::OnResetAllSurface(wxCommandEvent &) { reset_all_properties(); }
void MainFrame::OnCompactSurface(wxCommandEvent &) { pack_objects(); }
void MainFrame::OnCreateContours(wxCommandEvent &) { create_objects_from_labels(); }

// The client data is null for the current object, or the caller's list of
// object numbers (std::vector<int>).
void MainFrame::OnDeleteCurrentSurface(wxCommandEvent &event) {
  if (const auto *list = static_cast<const std::vector<int> *>(event.GetClientData())) {
    delete_objects(*list);
    return;
  }
  delete_objects({int(res->CURRENT_OBJECT->read(nullptr))});
}

void MainFrame::OnDeleteAllSurface(wxCommandEvent &) {
  std::vector<int> all;
  for (long i = 0; i < std::min<long>(base_res_t::get_max_objects(), user_objects); ++i)
    all.push_back(int(i));
  wxCommandEvent event;
  event.SetClientData(&all);
  OnDeleteCurrentSurface(event);
}

void MainFrame::FindLocation(vertex3d point) {
  const bool pressure = res->RES_PRESSURE_TASK->read(nullptr), spine = res->RES_SPINE_TASK->read(nullptr);
  const int shown = visual_notebook ? visual_notebook->GetSelection() : -1;
  const int spine_page = visual_page_index(VISUAL_SPINE, pressure, spine);
  find_location(point, spine_page >= 0 && shown == spine_page, [&] {
    if (shown != visual_page_index(VISUAL_ORTHO, pressure, spine)) select_visual_page(VISUAL_ORTHO);
  });
}

void MainFrame::OnSurfaceFind(wxCommandEvent &) {
  const long n = res->CURRENT_OBJECT->read(nullptr);
  if (n < 0 || n >= user_objects) return;
  if (const surface_interp *s = res->RES_SURFACE->read(nullptr)[n]) FindLocation(s->centroid);
}
