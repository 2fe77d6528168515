/*
 * Decides for an object slot whether its surface is built, rebuilt, recompounded or left, and
 * carries that out behind two guards. The first guard asks about unsaved thickness results; the
 * second asks about surfaces derived as layers of another and deletes those agreed to. An Update
 * runs the guards, then the builds, then a recolouring, and finally clears the change flags and
 * applies the batch. The Revert functions drop surfaces that have contours to fall back on, and
 * the Reset functions touch properties alone.
 */
#include "analysis/object_surfaces.h"

#include "core/asked_in_scripts.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "volume/document_files.h"

#include <algorithm>
#include <array>
#include <utility>
#include <wx/defs.h>

namespace {

// Sizes the dialog before the constructor writes its own text.
const wchar_t *const placeholder = L"\nOn contour     0 of     0(    0 points,     0 triangles so far)\n";

struct build_settings {
  int step, smoothing, prioritise;
  bool cover;
};

// Taken once per Update, so all slots of one run are built with the same settings.
build_settings read_build_settings() {
  return {surface_step(res->RES_SURFACE_RESOLUTION->read(nullptr)),
          static_cast<int>(res->RES_SURFACE_SMOOTHING->read(nullptr)),
          surface_prioritise(res->RES_SURFACE_CONNECT_OBJECTS->read(nullptr),
                             res->RES_SURFACE_CONNECT_HOLES->read(nullptr)),
          res->RES_SURFACE_COVER->read(nullptr)};
}

surface_interp **slots() { return res->RES_SURFACE->read(nullptr); }
contour_object &record(long i) { return res->RES_OBJECT->read(nullptr)[i]; }

// A layer needs both the thickness and the offset at the source's vertices; a surface without
// either cannot serve. A source number of -1 also ends here.
bool source_ready(int assoc) {
  if (assoc < 0 || assoc >= user_objects) return false;
  const surface_interp *s = slots()[assoc];
  return s && s->vertex_thickness && s->vertex_offset;
}

// The source is looked up only for a derived surface, which also keeps a null surface from being
// dereferenced.
slot_update decide(long i, const surface_changes &changes) {
  const surface_interp *s = slots()[i];
  const bool derived = s && s->get_assoc_object_no() >= 0;
  return decide_slot_update(s != nullptr, derived, derived && source_ready(s->get_assoc_object_no()),
                            record(i).sets.size(), changes.geometry, changes.compound);
}

// Builds slot i's surface anew (as a layer of its source when it is one); the
// old surface stays until the new one is complete, and stays for good when the
// build was cancelled or failed (false).
bool build_slot(long i, const build_settings &b) {
  // The constructor reports through ui(), so the caller must have begun a progress dialog.
  surface_interp *old = slots()[i];
  const int assoc = old ? old->get_assoc_object_no() : -1;
  auto *made = new surface_interp(b.step, b.smoothing, b.prioritise, b.cover, static_cast<int>(i), &ui(),
                                  assoc >= 0 ? cortical_layer : from_contours, assoc);
  set_compounding(*made);
  // A negative volume marks a build that did not complete. The new surface is dropped before it
  // reaches the slot, so the old one remains.
  if (made->volume < 0) {
    delete made;
    return false;
  }
  store_surface(i, made);
  updated_object(false, false, true, i, -1, -1, true);
  return true;
}

// False when a build was due and did not complete.
bool act_on_slot(long i, slot_update what, const build_settings &b) {
  // Recompounding needs no work here and counts as success: the recolouring at the end of an
  // Update does it.
  return (what != slot_update::build && what != slot_update::rebuild) || build_slot(i, b);
}

// Also run on freshly built surfaces, and it raises the surface flag for the redraw. A slot
// without a surface is passed over.
void recolour(long i) {
  surface_interp *s = slots()[i];
  if (!s) return;
  set_compounding(*s);
  s->colour_thickness(res->RES_THICKNESS_DISP_MAP->read(nullptr), nullptr, nullptr, nullptr);
  updated_object(false, false, true, i, -1, -1, true);
}

// Callers return before this when a guard stops them, so the change flags survive for the next
// Update.
void finish(surface_changes &changes) {
  changes = surface_changes();
  base_res_t::make_pending_writes_happen();
}

// Serves object numbers and source numbers alike, so the -1 of a surface without a source is
// refused too.
bool valid_slot(long i) { return i >= 0 && i < user_objects; }

} // namespace

int surface_step(long resolution) {
  static constexpr std::array<int, 7> steps = {24, 16, 10, 6, 4, 2, 1};
  return resolution >= 0 && resolution < long(steps.size()) ? steps[resolution] : 2;
}

int surface_prioritise(bool body, bool holes) { return (body ? 1 : 0) + (holes ? 2 : 0); }

// Compounding changed alone keeps the triangles; changed together with the geometry, or with
// neither flag set, the surface is rebuilt if it can be. With one contour set an ordinary surface
// is recompounded, with five it is rebuilt. For a derived one the state of the source decides and
// its own contours do not count.
slot_update decide_slot_update(bool has_surface, bool derived, bool source_ready, std::size_t contour_sets,
                               bool geometry_changed, bool compound_changed) {
  if (!has_surface) return contour_sets > 0 ? slot_update::build : slot_update::nothing;
  if (compound_changed && !geometry_changed) return slot_update::recompound;
  if (derived ? !source_ready : contour_sets < 2) return slot_update::recompound;
  return slot_update::rebuild;
}

void set_compounding(surface_interp &s) {
  const long type = res->RES_SURFACE_COMPOUND_TYPE->read(nullptr);
  if (type < 0) {
    s.compound_depth = 0.0;
    s.compound_type = 0;
    return;
  }
  // The factor 0.5 averages the x and y pixel sizes: sizes of 0.05 and 0.07 with a thickness of 10
  // give a depth of 0.6.
  s.compound_depth = (res->RES_XSCALE->read(nullptr) + res->RES_YSCALE->read(nullptr)) *
                     res->RES_SURFACE_COMPOUND_THICK->read(nullptr) * 0.5;
  s.compound_type = static_cast<int>(type);
}

// With an object number only its direct layers are asked about, with -1 all layers. A refusal
// stops at once, but the layers agreed to before it have already been deleted and applied.
bool check_cortical_object(int object) {
  // Taken before anything is deleted.
  std::array<int, user_objects> source;
  // The source numbers are copied first because the loop below clears slots as it goes, and later
  // slots must still be judged by what they were derived from.
  for (int i = 0; i < user_objects; ++i)
    source[i] = slots()[i] ? slots()[i]->get_assoc_object_no() : -1;
  for (int i = 0; i < user_objects; ++i) {
    if (source[i] < 0) continue;
    wxString text;
    if (object == -1) {
      text = wxString::Format(
          " Updating all surfaces will delete the derived cortical surface '%s'.\n Are you sure that you want to do "
          "this?",
          record(i).name);
    } else if (object >= 0 && object < object_records && source[i] == object) {
      text = wxString::Format(" Updating or deleting '%s' will delete the derived cortical surface '%s'.\n Are you "
                              "sure that you want to do this?",
                              record(object).name, record(i).name);
    } else {
      continue;
    }
    const asked_in_scripts asked;
    if (!ui().confirm(text, "Cortical Surface Found")) return true;
    clear_object(false, true, true, i, -1, -1);
    base_res_t::make_pending_writes_happen();
  }
  return false;
}

// Repeats passes over the slots until one adds nothing, because a layer can sit in a lower slot
// than its source. If 4 derives from 2 and 1 from 4, starting from 2 the first pass adds 4, the
// second adds 1, and the third ends it. The objects passed in are not part of the answer.
std::vector<long> derived_layers(const std::vector<long> &objects) {
  std::vector<bool> going(user_objects, false);
  for (long o : objects)
    if (valid_slot(o)) going[o] = true;
  std::vector<long> layers;
  // A layer of a layer goes with the layer.
  for (bool more = true; more;) {
    more = false;
    for (long i = 0; i < user_objects; ++i) {
      const int source = slots()[i] ? slots()[i]->get_assoc_object_no() : -1;
      if (going[i] || !valid_slot(source) || !going[source]) continue;
      going[i] = more = true;
      layers.push_back(i);
    }
  }
  return layers;
}

std::vector<long> layer_objects() {
  std::vector<long> layers;
  for (long i = 0; i < user_objects; ++i)
    if (slots()[i] && slots()[i]->get_assoc_object_no() >= 0) layers.push_back(i);
  return layers;
}

namespace {
// Head of a chain running through outer_ from the newest living agreement to the oldest.
const surfaces_agreed *innermost_agreed = nullptr;
}

// The new agreement becomes the head and remembers the one before it.
surfaces_agreed::surfaces_agreed(std::vector<long> objects)
    : objects_(std::move(objects)), outer_(std::exchange(innermost_agreed, this)) {}

// Putting the previous head back is right only if agreements end in the reverse order of their
// creation, as local variables do.
surfaces_agreed::~surfaces_agreed() { innermost_agreed = outer_; }

// Agreements of enclosing steps count as well, so the whole chain is searched.
bool surfaces_agreed::covers(long object) {
  for (const surfaces_agreed *a = innermost_agreed; a; a = a->outer_)
    if (std::find(a->objects_.begin(), a->objects_.end(), object) != a->objects_.end()) return true;
  return false;
}

namespace {

// The question for the surfaces of `objects` alone; true when the user cancelled.
bool ask_about_unsaved_results(std::vector<long> objects) {
  // Surfaces already agreed to are left out, so nested steps do not repeat the question.
  std::erase_if(objects, surfaces_agreed::covers);
  // Each surface is named once, however many parts of the step take it.
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  const wxString lines = unsaved_results_lines(objects);
  // No lines means no surface has results to lose, and the step goes on without a question.
  return !lines.empty() && !ui().confirm(unsaved_results_question(lines), "Unsaved thickness results");
}

} // namespace

// Layers are added before covered objects are removed, so a layer of a covered object is still
// asked about unless it is covered itself.
bool check_unsaved_results(std::vector<long> objects) {
  const std::vector<long> layers = derived_layers(objects);
  objects.insert(objects.end(), layers.begin(), layers.end());
  return ask_about_unsaved_results(std::move(objects));
}

// The order matters: the first check deletes nothing, so a Cancel there leaves the layers in
// place.
bool check_surface_taken(int object) { return check_unsaved_results({object}) || check_cortical_object(object); }

void update_current_surface(surface_changes &changes) {
  const long n = res->CURRENT_OBJECT->read(nullptr);
  // A slot with neither surface nor contours skips the guards and the build, yet the flags are
  // still cleared below.
  if (valid_slot(n) && (slots()[n] || !record(n).sets.empty())) {
    const slot_update what = decide(n, changes);
    // A rebuild takes the surface; its layers go whatever the Update does.
    std::vector<long> taken = derived_layers({n});
    if (what == slot_update::rebuild) taken.push_back(n);
    if (check_unsaved_results(taken) || check_cortical_object(static_cast<int>(n))) return;
    if (what == slot_update::build || what == slot_update::rebuild) {
      ui().progress_begin("Re-calculating Surface", placeholder, 1000, true);
      act_on_slot(n, what, read_build_settings());
      ui().progress_end();
    }
  }
  // This also runs after a cancelled build, when the old surface, if there was one, takes the new
  // compounding.
  if (valid_slot(n)) recolour(n);
  finish(changes);
}

void update_all_surfaces(surface_changes &changes) {
  const long count = std::min<long>(base_res_t::get_max_objects(), user_objects);
  // Every layer goes first (the guard below), every other surface a rebuild replaces.
  std::vector<long> taken = layer_objects();
  // Derived surfaces are skipped here because layer_objects has already listed them.
  for (long i = 0; i < count; ++i)
    if (slots()[i] && slots()[i]->get_assoc_object_no() < 0 && decide(i, changes) == slot_update::rebuild)
      taken.push_back(i);
  if (check_unsaved_results(taken) || check_cortical_object(-1)) return;
  const build_settings b = read_build_settings();
  bool any = false;
  // Looks for one slot with something in it, so that no progress dialog opens for an empty
  // document.
  for (long i = 0; i < count && !any; ++i)
    any = slots()[i] || !record(i).sets.empty();
  if (any) {
    ui().progress_begin("Re-calculating Surfaces", placeholder, 1001, true);
    for (long i = 0; i < count; ++i) {
      // Decided again rather than remembered from above, because the guard has since emptied the
      // slots of the layers.
      const slot_update what = decide(i, changes);
      if (what == slot_update::nothing) updated_object(false, false, true, i, -1, -1, true);
      // A Cancel gives up the slot being built, not the ones after it.
      if (!act_on_slot(i, what, b)) ui().progress_resume();
    }
    ui().progress_end();
  }
  // A separate pass after the builds, so recompounded slots and those whose build was cancelled
  // are brought up to date too.
  for (long i = 0; i < count; ++i)
    recolour(i);
  finish(changes);
}

void revert_current_surface() {
  const long n = res->CURRENT_OBJECT->read(nullptr);
  // A surface without contours behind it is kept, since dropping it would leave nothing to revert
  // to.
  if (!valid_slot(n) || !slots()[n] || record(n).sets.empty()) return;
  if (check_surface_taken(static_cast<int>(n))) return;
  clear_object(false, false, true, n, -1, -1);
  base_res_t::make_pending_writes_happen();
}

void revert_all_surfaces() {
  const long count = std::min<long>(base_res_t::get_max_objects(), user_objects);
  // The list is fixed before the question, and the same list is then cleared, so what was asked
  // about is what goes.
  std::vector<long> taken;
  for (long i = 0; i < count; ++i)
    if (slots()[i] && !record(i).sets.empty()) taken.push_back(i);
  // The layers derived from them stay.
  if (taken.empty() || ask_about_unsaved_results(taken)) return;
  for (long i : taken)
    clear_object(false, false, true, i, -1, -1);
  base_res_t::make_pending_writes_happen();
}

void reset_current_properties() {
  const long n = res->CURRENT_OBJECT->read(nullptr);
  if (!valid_slot(n)) return;
  clear_object(true, false, false, n, -1, -1);
  base_res_t::make_pending_writes_happen();
}

void reset_all_properties() {
  // Expert mode is tested first and skips the question; otherwise anything but Yes leaves the
  // properties alone.
  if (!res->RES_EXPERT_MODE->read(nullptr) &&
      ui().question("Reset object properties for all objects?", "Reset object properties", false) != wxYES)
    return;
  // Here -1 in place of an object number addresses all objects in one call.
  clear_object(true, false, false, -1, -1, -1);
  base_res_t::make_pending_writes_happen();
}
