// The Thickness page's mapping operations: choosing the current surface,
// mapping thickness over it, comparing it with the alternate surface,
// converting results measured in the FWHM form and building layer surfaces
// into the alternate object. While a script runs, an operation that finds
// something missing logs an error naming it, so the script's reply says what
// went wrong instead of reporting success.

#include "analysis/object_surfaces.h"
#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "app/main_frame.h"
#include "core/asked_in_scripts.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/script_watch.h"
#include "ui/thickness_task_page.h"
#include "views/message_box.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/log.h>

#include <algorithm>

namespace {

// Handlers call this as "return refuse_in_script(...)", which stops them in either mode. Outside a
// script nothing is logged, so the click simply has no effect.
void refuse_in_script(const char *what) {
  if (res->RES_IN_SCRIPT->read(nullptr)) wxLogError("%s", what);
}

// Called once the vertices hold new values. The colours are derived from those values and the
// chosen display quantity, so they are recomputed before the object is announced as updated, and
// the pending writes are flushed last. An object without a surface skips the colouring but is
// still announced.
void report_change(long object) {
  if (surface_interp *s = thickness_surface_of(object))
    s->colour_thickness(res->RES_THICKNESS_DISP_MAP->read(nullptr), nullptr, nullptr, nullptr);
  updated_object(false, false, true, object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}

const char *const same_object_text = "Cannot create cortical layer object in same object position as original surface.";

// Nobody can close a box in a command-line run: the refusal goes to the log.
void refuse_same_object(MainFrame *frame) {
  // The log line comes before the batch test, so a command-line script still leaves a message. A
  // script that is not a batch run gets both the log line and the box.
  if (res->RES_IN_SCRIPT->read(nullptr)) wxLogError("%s", same_object_text);
  if (script_watch::batch) return;
  message_box_request box;
  box.message = same_object_text;
  box.caption = "Invalid Destination Object";
  box.style = wxOK | wxICON_ERROR;
  show_message_box(frame, box);
}

} // namespace

// Returns true when the mapping must not go ahead. An empty reason from mapping_refusal means
// there is no objection. Unlike refuse_in_script, this also tells an interactive user why, as a
// warning.
bool refuse_unmappable_frames() {
  const wxString why = mapping_refusal();
  if (why.empty()) return false;
  if (res->RES_IN_SCRIPT->read(nullptr))
    wxLogError("%s", why);
  else
    wxLogWarning("%s", why);
  return true;
}

void MainFrame::OnThicknessSurface(wxCommandEvent &) {
  if (!thick) return;
  thickness_page_forward(*this);
  const int at = thick->current_surface->GetSelection();
  // The result lines prefer a held fit to the averages of the chosen surface, so the fitter is
  // reset when the choice changes.
  if (thickness *t = res->RES_THICKNESS->read(nullptr)) t->reset();
  res->RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
  long object = -1;
  // A row's position is not its object number: the number is read through the row's client data,
  // so row 0 may stand for object 3. With no selection, or a row without data, object stays -1,
  // which disables mapping and is stored as "no surface".
  if (at != wxNOT_FOUND)
    if (const auto *entry = static_cast<const int *>(thick->current_surface->GetClientData(at))) object = *entry;
  thick->enable_mapping(object >= 0);
  res->RES_THICKNESS_SURF->write_no_changeprocs(object);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnThicknessSurfFit(wxCommandEvent &) {
  if (!thick) return;
  thickness_page_forward(*this);
  const long object = thickness_current_object();
  if (object < 0) return refuse_in_script("There is no current surface to map.");
  if (refuse_unmappable_frames()) return;
  thickness_surface_of(object)->calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  report_change(object);
  // These controls wait for a mapping because layer creation refuses a surface without per-vertex
  // thickness and offset values.
  for (wxWindow *w : std::initializer_list<wxWindow *>{thick->save, thick->alternate_surface, thick->create})
    w->Enable();
}

void MainFrame::OnThicknessFromSurface(wxCommandEvent &) {
  if (!thick) return;
  thickness_page_forward(*this);
  // In this list the row position itself is used as the object number, unlike the current
  // surface's list, whose rows carry the number as client data.
  const int alternate = thick->alternate_surface->GetSelection();
  const long object = thickness_current_object();
  if (object < 0) return refuse_in_script("There is no current surface to compare.");
  if (alternate == wxNOT_FOUND) return refuse_in_script("There is no alternate surface to compare against.");
  thickness_surface_of(object)->calc_thickness_from_surface(alternate);
  report_change(object);
  thick->save->Enable();
}

// Works on every user object that has a surface, not just the current one. Each surface is
// corrected with the density in RES_THICKNESS_B before it is coloured, so the colours show the
// converted values.
void MainFrame::OnThicknessFWHMDensity(wxCommandEvent &) {
  const double density = res->RES_THICKNESS_B->read(nullptr);
  bool visited = false;
  for (long k = 0; k < std::min<long>(base_res_t::get_max_objects(), user_objects); ++k) {
    surface_interp *s = thickness_surface_of(k);
    if (!s) continue;
    s->correct_fwhm_thickness(density);
    s->colour_thickness(res->RES_THICKNESS_DISP_MAP->read(nullptr), nullptr, nullptr, nullptr);
    updated_object(false, false, true, k, -1, -1, true);
    visited = true;
  }
  // The updates gathered in the loop are flushed once, and not at all when no surface was found.
  if (visited) base_res_t::make_pending_writes_happen();
}

// Builds a layer surface from the source's mapped values in three stages: checks that leave the
// destination alone, clearing and building, then storing the result. A new precondition belongs in
// the first stage, before clear_object.
void MainFrame::OnThicknessSurfCreate(wxCommandEvent &) {
  if (!thick) return;
  const int destination = thick->alternate_surface->GetSelection();
  const long source = res->RES_THICKNESS_SURF->read(nullptr);
  // One nonzero setting, inner or outer, is enough to go on.
  if (res->RES_THICKNESS_CREATE_INNER->read(nullptr) == 0 && res->RES_THICKNESS_CREATE_OUTER->read(nullptr) == 0)
    return refuse_in_script("No layer is chosen to create.");
  if (destination == source) return refuse_same_object(this);
  surface_interp *s = thickness_surface_of(source);
  if (!s) return refuse_in_script("There is no current surface to build layers from.");
  if (destination == wxNOT_FOUND || destination >= user_objects)
    return refuse_in_script("There is no alternate object to build layers into.");
  if (s->surf.np == 0 || s->surf.nt == 0) return refuse_in_script("The current surface has no triangles.");
  // Both arrays are needed: a surface that has triangles but has not been mapped stops here.
  if (!s->vertex_thickness || !s->vertex_offset) {
    wxLogWarning(" There are no mapped thickness values for this surface.");
    return;
  }
  // An associated object number of -1 marks a surface that was not derived from another, and only
  // such a surface may be a source.
  if (s->get_assoc_object_no() != -1) {
    wxLogWarning(" You can't create a new derived surface from a surface which is already derived from another.\n "
                 "Try exporting this surface first then re-loading it to another object.");
    return;
  }
  {
    // The braces end the lifetime of "asked" right after the overwrite question, so it does not
    // affect the steps that follow.
    const asked_in_scripts asked;
    if (!res->RES_OBJECT->read(nullptr)[destination].sets.empty() &&
        !ui().confirm(" The current object is not empty.\n Creating a surface here will overwrite the current "
                      "object.\n Select OK to proceed and overwrite.",
                      "Overwrite object"))
      return;
  }
  // This is the last way out with the destination's contents intact; the next call clears them.
  if (check_surface_taken(destination)) return;
  clear_object(false, true, true, destination, -1, -1);
  base_res_t::make_pending_writes_happen();
  // A resolution no choice offers (an odd settings file) takes the nearest step.
  const int step = surface_step(std::clamp(res->RES_SURFACE_RESOLUTION->read(nullptr), 0L, 6L));
  const int prioritise = surface_prioritise(res->RES_SURFACE_CONNECT_OBJECTS->read(nullptr),
                                            res->RES_SURFACE_CONNECT_HOLES->read(nullptr));
  // The range of 1000 is matched by the progress_update(1000) call after the build, which asks for
  // the bar's final state.
  ui().progress_begin("Creating Cortical Surface",
                      "\nOn contour     0 of     0(    0 points,     0 triangles so far)\n", 1000, true);
  // The constructor does the whole build. Until the layer is handed to store_surface it belongs to
  // this function, which has to delete it on an early return.
  auto *layer =
      new surface_interp(step, (int)res->RES_SURFACE_SMOOTHING->read(nullptr), prioritise,
                         res->RES_SURFACE_COVER->read(nullptr), destination, &ui(), cortical_layer, (int)source);
  // The layer's own steps go on through a cancel; asked once more, the bar
  // tells whether the user aborted, and an aborted or failed build leaves the
  // destination cleared.
  const bool aborted = !ui().progress_update(1000, wxString());
  ui().progress_end();
  // A negative volume marks a failed build. The progress bar has already been ended, so neither
  // way out leaves it open.
  if (aborted || layer->volume < 0) {
    delete layer;
    return;
  }
  set_compounding(*layer);
  store_surface(destination, layer);
  updated_object(false, false, true, destination, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}
