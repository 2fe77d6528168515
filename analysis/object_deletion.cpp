/*
 * Asks what to do with a list of objects and carries the answer out. The contents of the objects
 * are summed up as facts, the facts become the rows of a dialog, and the position of the chosen
 * row selects the action. Before anything changes, the surfaces the row would take are worked out
 * and the user may stop. The action then runs on the objects in list order, with change flags
 * raised along the way and applied together at the end.
 */
#include "analysis/object_deletion.h"

#include "analysis/object_surfaces.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/curve_names.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <utility>
#include <wx/arrstr.h>

namespace {

contour_object &record(int i) { return res->RES_OBJECT->read(nullptr)[i]; }
surface_interp *&surface_of(int i) { return res->RES_SURFACE->read(nullptr)[i]; }

// An empty contour set left in the frame does not count, so the row for the current frame is
// offered when there is something in it to delete.
bool has_frame_contours(const contour_object &o, long frame) {
  return std::any_of(o.sets.begin(), o.sets.end(),
                     [frame](const contour_set &s) { return s.frame == frame && !s.contours.empty(); });
}

// Raises a list's change flag for what was erased: the position of the one
// erased item with the count left, as every other edit of one item names it,
// or several.
void raise_erased(flag_res_t *flag, long erased, long position, long left) {
  // With nothing erased no flag is raised. Erasing the item at position 4 of 10 writes 4 and 9;
  // erasing three items writes -1 and -2, because one position cannot describe them.
  if (erased == 1)
    flag->write_no_changeprocs(position, left, -2, -2);
  else if (erased > 1)
    flag->write_no_changeprocs(-1, -2, -2, -2);
}

// One object re-assigned whole to an empty one takes its surface along.
bool moves_whole(int o, int t, bool single) { return single && t != o && record(t).sets.empty() && !surface_of(t); }

// Requires o and t to differ, which carry_out checks: the merge below inserts into t while it
// walks the sets of o. The facts describe the whole selection, so facts.landmarks can be true for
// an object that has none itself.
void reassign(int o, int t, const deletion_facts &facts, bool single) {
  if (facts.landmarks) {
    move_landmarks(*res->RES_LANDMARKS->read(nullptr), o, t);
    res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  }
  // Curves are renumbered before the surface is handed over, because update_object looks up the
  // surface's paths under the new object number.
  if (facts.curves) {
    move_curves(*res->RES_CURVE->read(nullptr), o, t);
    res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
  }
  contour_object &from = record(o), &to = record(t);
  if (moves_whole(o, t, single)) {
    // The old slot is emptied as the pointer moves, so the two slots do not both hold the surface.
    if (surface_interp *s = surface_of(o)) {
      surface_of(o) = nullptr;
      s->update_object(t);
      surface_of(t) = s;
    }
    // The target has no sets here, as moves_whole demands, so the swap leaves the source empty
    // without copying a contour.
    std::swap(from.sets, to.sets);
    updated_object(false, true, true, o, -1, -1, false);
    updated_object(false, true, true, t, -1, -1, false);
    return;
  }
  // Merging path, for several objects or a target that already holds something: contours are added
  // to those the target has in the same frame.
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  for (long f = 0; f < frames; ++f) {
    for (contour_set &set : from.sets) {
      if (set.frame != f) continue;
      for (const contour &c : set.contours)
        to.insert_at_frame(int(f), c);
      // The set is emptied once its contours are copied, and the search for this frame ends there.
      set = contour_set();
      break;
    }
    // The target is flagged for each frame of the data, including those where the source had no
    // contours.
    updated_object(false, true, false, t, f, -1, true);
  }
  clear_object(false, true, false, o, -1, -1);
}

// The objects whose surfaces the row takes out of the document: a changed
// object's contours take its surface.
std::vector<long> surfaces_taken(const deletion_row &row, const std::vector<int> &objects, bool single) {
  // Landmark and curve rows leave the surfaces alone, and so does re-assigning one object to
  // itself or moving it whole. Otherwise the listed objects count, and the target too, since it
  // gains contours: handing 2 and 5 to 7 gives 2, 5, 7. A target that is also listed appears
  // twice, which the question about unsaved results sorts out.
  std::vector<long> taken;
  if (row.action == deletion_action::landmarks || row.action == deletion_action::curves) return taken;
  if (row.action == deletion_action::reassign && single &&
      (row.target == objects.front() || moves_whole(objects.front(), row.target, single)))
    return taken;
  taken.assign(objects.begin(), objects.end());
  if (row.action == deletion_action::reassign) taken.push_back(row.target);
  return taken;
}

// The three leading flags of clear_object choose properties, contours and surface. Properties stay
// untouched in all these rows.
void carry_out(const deletion_row &row, int o, const deletion_facts &facts, bool single) {
  switch (row.action) {
  case deletion_action::first:
    clear_object(false, facts.contours, facts.surface, o, -1, -1);
    break;
  case deletion_action::revert:
    clear_object(false, false, true, o, -1, -1);
    break;
  case deletion_action::frame:
    // Giving a frame number in place of -1 limits the deletion to that frame.
    clear_object(false, true, false, o, res->RES_BUF_CURRENT_FRAME->read(nullptr), -1);
    break;
  case deletion_action::landmarks:
    erase_landmarks(o);
    break;
  case deletion_action::curves:
    erase_curves(o);
    break;
  case deletion_action::reassign:
    if (row.target != o) reassign(o, row.target, facts, single);
    break;
  }
}

} // namespace

// The search starts afresh after each erase, because erasing invalidates the iterator. The
// position kept is that of the last erase, which raise_erased uses when it was the only one.
void erase_landmarks(int object) {
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  long erased = 0, position = -1;
  landmarks::const_iterator it;
  while (list.find_surf(0, object, &it)) {
    position = long(it - list.cbegin());
    list.erase(it);
    ++erased;
  }
  raise_erased(res->LANDMARK, erased, position, long(list.size()));
}

void erase_curves(int object) {
  curve_set &curves = *res->RES_CURVE->read(nullptr);
  long erased = 0, position = -1;
  // The index stays put after an erase, since the next curve slides into its place. With curves on
  // objects 3, 5, 5, erasing object 5 removes position 1 twice.
  for (size_t k = 0; k < curves.size();) {
    if (curves[k].object != object) {
      ++k;
      continue;
    }
    position = long(k);
    curves.erase(curves.begin() + long(k));
    ++erased;
  }
  raise_erased(res->CURVE, erased, position, long(curves.size()));
}

// The test for one object comes first, so a single object goes by its own name even when it is the
// only slot in use.
wxString deletion_name(std::size_t listed, long slots_in_use, const wxString &own_name) {
  if (listed == 1) return own_name;
  return long(listed) == slots_in_use ? wxString("all objects") : wxString("selected objects");
}

// The order of the rows is the contract with delete_objects, which uses the dialog's answer as an
// index into them. With a surface alone and two slots in use, answer 0 deletes the surface and
// answers 1 and 2 re-assign to objects 0 and 1.
std::vector<deletion_row> deletion_rows(const deletion_facts &facts, const wxString &name,
                                        const std::vector<wxString> &slot_names) {
  using enum deletion_action;
  std::vector<deletion_row> rows;
  wxString text;
  if (facts.contours && facts.surface)
    text = wxString::Format("Delete surface and all contours in %s", name);
  else if (facts.contours)
    text = wxString::Format("Delete all contours in %s", name);
  else if (facts.surface)
    text = wxString::Format("Delete surface for %s", name);
  rows.push_back({text, first});
  // This compares with the very text deletion_name returns, so the two must be changed together or
  // the revert row disappears.
  if (name == "selected objects" && facts.contours && facts.surface)
    rows.push_back({wxString::Format("Revert surface to contours for %s", name), revert});
  if (facts.frame_contours)
    rows.push_back({wxString::Format("Delete contours in the current frame for %s", name), frame});
  if (facts.landmarks) rows.push_back({wxString::Format("Delete all landmarks on %s", name), landmarks});
  if (facts.curves) rows.push_back({wxString::Format("Delete all curves on %s", name), curves});
  // The index into slot_names becomes the target's object number, so the names must run from slot
  // 0 without gaps.
  if (facts.contours || facts.surface)
    for (size_t t = 0; t < slot_names.size(); ++t)
      rows.push_back({wxString::Format("Re-assign %s to %s", name, slot_names[t]), reassign, int(t)});
  return rows;
}

// Facts are joined over the list: if one object has contours and another a surface, both are true
// and the rows offer both.
deletion_facts gather_deletion_facts(const std::vector<int> &objects) {
  deletion_facts f;
  const long frame = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  const landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  const curve_set &curves = *res->RES_CURVE->read(nullptr);
  for (int o : objects) {
    const contour_object &r = record(o);
    f.contours |= !r.sets.empty();
    f.surface |= surface_of(o) != nullptr;
    f.frame_contours |= has_frame_contours(r, frame);
    landmarks::const_iterator it;
    f.landmarks |= marks.find_surf(0, o, &it);
    f.curves |= std::any_of(curves.begin(), curves.end(), [o](const curve &c) { return c.object == o; });
  }
  return f;
}

void delete_objects(const std::vector<int> &requested) {
  std::vector<int> objects;
  // Filtering comes first because the numbers index the object and surface arrays directly from
  // here on.
  for (int o : requested)
    if (o >= 0 && o < user_objects) objects.push_back(o);
  if (objects.empty()) return;
  const long in_use = std::min<long>(base_res_t::get_max_objects(), user_objects);
  const wxString name = deletion_name(objects.size(), in_use, record(objects.front()).name);
  const deletion_facts facts = gather_deletion_facts(objects);
  std::vector<wxString> slot_names;
  for (long t = 0; t < in_use; ++t)
    slot_names.push_back(record(int(t)).name);
  const std::vector<deletion_row> rows = deletion_rows(facts, name, slot_names);
  wxArrayString items;
  for (const deletion_row &r : rows)
    items.Add(r.text);
  const int chosen =
      ui().choice(wxString::Format("What do you want to do with %s?", name), "Object deletion", items, 0);
  // A negative answer or one past the last row ends the command before anything has changed.
  if (chosen < 0 || chosen >= int(rows.size())) return;

  const bool single = objects.size() == 1;
  std::vector<long> taken = surfaces_taken(rows[chosen], objects, single);
  // The derived-surface guard below takes layers whatever the row keeps: every
  // one for several objects, the object's own for one.
  const std::vector<long> layers = single ? derived_layers({objects.front()}) : layer_objects();
  taken.insert(taken.end(), layers.begin(), layers.end());
  // The question about unsaved results changes nothing by itself, whereas the derived-surface
  // guard deletes layers as they are agreed to, so the question must come first. For several
  // objects the guard runs once here with -1; for a single one it runs in the loop.
  if (check_unsaved_results(taken) || (!single && check_cortical_object(-1))) return;
  for (int o : objects) {
    if (single && check_cortical_object(o)) continue;
    carry_out(rows[chosen], o, facts, single);
  }
  // Applying the writes once, after the loop, keeps the work on all listed objects in one batch.
  base_res_t::make_pending_writes_happen();
}
