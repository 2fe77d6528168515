/*
 * Closes the gaps in the object list by moving occupied slots down. After the guard has dealt with
 * derived surfaces, the occupied slots are noted, a plan gives each its new place, and one upward
 * pass carries the plan out. The pass relies on the plan never sending an object to a higher slot.
 */
#include "analysis/object_pack.h"

#include "analysis/object_surfaces.h"
#include "core/objects.h"
#include "resources/curve_names.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <utility>

namespace {

// Hands everything of object `from` to the empty slot `to`.
void move_object(int from, int to) {
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  move_landmarks(*res->RES_LANDMARKS->read(nullptr), from, to);
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  move_curves(*res->RES_CURVE->read(nullptr), from, to);
  res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
  if (surface_interp *s = surfaces[from]) {
    surfaces[from] = nullptr;
    // The curves are renumbered already, so the surface finds its paths.
    s->update_object(to);
    surfaces[to] = s;
  }
  contour_object &a = objects[from], &b = objects[to];
  // The target's sets are empty, so the swap also empties the source.
  std::swap(a.sets, b.sets);
  b.solid = a.solid;
  // The solid setting moves with any object, but the appearance only with a renamed one.
  if (a.name != default_object_name(from)) {
    b.name = a.name;
    b.colour = a.colour;
    b.opacity = a.opacity;
    b.roughness = a.roughness;
    b.metallic = a.metallic;
    b.anisotropy = a.anisotropy;
  }
  // Properties are reset after they were copied.
  clear_object(true, false, false, from, -1, -1);
  updated_object(true, true, true, from, -1, -1, false);
  updated_object(true, true, true, to, -1, -1, false);
}

} // namespace

// Slots occupied as yes, no, yes, yes give 0, -1, 1, 2.
std::vector<int> pack_plan(const std::vector<bool> &occupied) {
  std::vector<int> to(occupied.size(), -1);
  int next = 0;
  for (size_t i = 0; i < occupied.size(); ++i)
    if (occupied[i]) to[i] = next++;
  return to;
}

void pack_objects() {
  // Every layer goes (the derived-surface guard): those holding results are named first.
  if (check_unsaved_results(layer_objects()) || check_cortical_object(-1)) return;
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp *const *surfaces = res->RES_SURFACE->read(nullptr);
  // Occupancy is read after the guard, which may have emptied slots.
  std::vector<bool> occupied(user_objects);
  for (int i = 0; i < user_objects; ++i)
    occupied[i] = !objects[i].sets.empty() || surfaces[i];
  const std::vector<int> to = pack_plan(occupied);
  const long current = res->CURRENT_OBJECT->read(nullptr);
  long new_current = -1;
  // Going upwards, a target slot was either empty or has already been vacated, and an empty slot
  // is reset before a later object moves in.
  for (int i = 0; i < user_objects; ++i) {
    if (to[i] < 0) {
      clear_object(true, false, false, i, -1, -1);
      continue;
    }
    if (to[i] == i) continue;
    move_object(i, to[i]);
    if (current == i) new_current = to[i];
  }
  // Written after the loop; the number stays as it was if the current object did not move.
  if (new_current >= 0) res->CURRENT_OBJECT->write_no_changeprocs(new_current);
  base_res_t::make_pending_writes_happen();
}
