// The Erase tool on contours: a press and a drag gather the contours they touch;
// a plain click deletes the vertex it lies on, a drag offers the group
// operations (delete, delete what lies inside, remove concavities, re-assign).

#include "views/logic/frame_editor.h"

#include "analysis/object_surfaces.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "views/logic/review_model.h"

#include <wx/arrstr.h>

#include <algorithm>

namespace {

// Empties a contour; true when it had vertices.
bool empty_contour(contour &c) {
  const bool had = !c.vertices.empty();
  c.vertices.clear();
  c.concavity.clear();
  return had;
}

} // namespace

void frame_editor::gather_erase(bool clear_concavity) {
  each_tool_contour([&](const contour_ref &ref, contour &c) {
    if (clear_concavity) c.concavity.clear();
    contour::iterator a, b;
    if (c.vertices.empty() || std::find(erase_list.begin(), erase_list.end(), ref) != erase_list.end() ||
        !c.close(p, &a, &b, tol))
      return false;
    erase_list.push_back(ref);
    c.update_concave();
    invalid = true;
    return false;
  });
}

void frame_editor::erase_press() {
  erase_list.clear();
  gather_erase(true);
  erasing = true;
  erase_click = true;
  erase_dialog_shown = false;
}

void frame_editor::erase_event(const mouse_input &e) {
  if (e.dragging()) {
    if (moved) erase_click = false;
    gather_erase(false);
  } else if (e.kind == mouse_kind::leave) {
    // While the group dialog is open the pointer may leave: the gesture stays.
    if (!erase_dialog_shown) {
      erase_list.clear();
      erasing = false;
      invalid = true;
    }
  } else if (e.is_release()) {
    end_erase();
  }
}

void frame_editor::end_erase() {
  invalid = true;
  if (erase_list.empty()) {
    erasing = false;
    return;
  }
  touched.clear();
  const long frame = current_frame();
  const frame_sets before = sets_on_frame(frame);
  if (erase_click) {
    erase_vertices();
  } else {
    erase_dialog_shown = true;
    group_operation();
  }
  // The changed objects' surfaces go with their contours: one holding results
  // no thickness file holds goes only if the user agrees, else the frame's
  // contours are given back as they were.
  std::vector<long> changed;
  for (const contour_ref &t : touched)
    if (std::find(changed.begin(), changed.end(), t.object) == changed.end()) changed.push_back(t.object);
  if (!changed.empty() && check_unsaved_results(changed)) {
    restore_frame_sets(frame, before);
    touched.clear();
  }
  for (long o = 0; o < user_objects; ++o)
    if (contour_set *set = set_at(o, frame))
      for (contour &c : set->contours)
        c.concavity.clear();
  if (!touched.empty()) {
    erase_list.clear();
    const contour_ref &one = touched.front();
    const bool one_object =
        std::all_of(touched.begin(), touched.end(), [&](const contour_ref &t) { return t.object == one.object; });
    const bool one_contour =
        std::all_of(touched.begin(), touched.end(), [&](const contour_ref &t) { return t == one; });
    updated_object(false, true, false, one_object ? one.object : -1, frame, one_contour ? one.index : -1, true);
    base_res_t::make_pending_writes_happen();
  }
  erase_list.clear();
  erasing = false;
  invalid = true; // again: the dialog's event loop may have repainted meanwhile
}

void frame_editor::note_change(const contour_ref &ref) {
  if (contour_set *set = set_at(ref.object, ref.frame)) set->area = -1;
  touched.push_back(ref);
}

// A plain click takes out the vertex it lies on, from gathered contours of more
// than three vertices, in each object until a contour keeps its vertices.
void frame_editor::erase_vertices() {
  const long frame = current_frame();
  for (long o = 0; o < user_objects; ++o) {
    contour_set *set = set_at(o, frame);
    for (size_t k = 0; set && k < set->contours.size(); ++k) {
      const contour_ref ref{o, frame, (long)k};
      if (std::find(erase_list.begin(), erase_list.end(), ref) == erase_list.end()) continue;
      contour &c = set->contours[k];
      contour::iterator a, b;
      if (c.vertices.size() <= 3 || !c.close(p, &a, &b, tol) || a != b) break;
      c.vertices.erase(a);
      c.concavity.clear();
      note_change(ref);
    }
  }
}

void frame_editor::group_operation() {
  resource_t &r = *res;
  const contour_object *objects = r.RES_OBJECT->read(nullptr);
  const long offered = std::min<long>(base_res_t::get_max_objects(), user_objects);
  const bool one = erase_list.size() == 1;
  wxArrayString items;
  items.Add("Permanently delete them");
  if (one) items.Add("Delete all contours inside the selected contour");
  items.Add("Remove highlighted concavities in selected contours");
  for (long o = 0; o < offered; ++o)
    items.Add(wxString::Format("Re-assign them all to %s", objects[o].name));
  // A script is never asked: it takes the first entry.
  const int chosen = base_res_t::in_script() ? 0
                                             : ui().choice("What do you want to do with these contours?",
                                                           "Contour group operation", items, 0);
  if (chosen < 0 || chosen >= (int)items.size()) return;
  const long frame = current_frame();
  const int operations = one ? 3 : 2;
  if (chosen == 0) {
    for (const contour_ref &ref : erase_list)
      if (contour *c = contour_at(ref); c && empty_contour(*c)) note_change(ref);
  } else if (one && chosen == 1) {
    const contour *g = contour_at(erase_list.front());
    if (!g) return;
    const contour outline = *g;
    for (long o = 0; o < user_objects; ++o) {
      contour_set *set = set_at(o, frame);
      for (size_t k = 0; set && k < set->contours.size(); ++k) {
        const contour_ref ref{o, frame, (long)k};
        contour &c = set->contours[k];
        if (ref == erase_list.front() || c.vertices.empty() || !outline.point_inside(c.vertices.front())) continue;
        empty_contour(c);
        note_change(ref);
      }
    }
  } else if (chosen == operations - 1) {
    for (long o = 0; o < user_objects; ++o) {
      contour_set *set = set_at(o, frame);
      for (size_t k = 0; set && k < set->contours.size(); ++k) {
        contour &c = set->contours[k];
        if (c.vertices.empty() || c.concavity.size() != c.vertices.size()) continue;
        bool removed = false;
        for (size_t i = c.vertices.size(); i-- > 0;)
          if (c.concavity[i] > concave_thresh) {
            c.vertices.erase(c.vertices.begin() + (long)i);
            c.concavity.erase(c.concavity.begin() + (long)i);
            removed = true;
          }
        // What is left of a contour of one or two vertices goes too, and that is a
        // change like any other.
        if (c.vertices.size() == 1 || c.vertices.size() == 2) removed |= empty_contour(c);
        if (removed) note_change({o, frame, (long)k});
      }
    }
  } else {
    const long target = chosen - operations;
    for (const contour_ref &ref : erase_list) {
      const contour *c = contour_at(ref);
      if (!c || c->vertices.empty() || ref.object == target) continue;
      contour moved_copy = *c;
      moved_copy.concavity.clear();
      const auto set = r.RES_OBJECT->read(nullptr)[target].insert_at_frame((int)frame, moved_copy);
      note_change({target, frame, (long)set->contours.size() - 1});
      // The insertion may have moved the object's sets: look the source up again.
      if (contour *source = contour_at(ref)) empty_contour(*source);
      note_change(ref);
    }
  }
}
