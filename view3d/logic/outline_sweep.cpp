// The Erase tool's sweep: gathering contours or whole objects under the
// pointer, and what is done with them at the release.

#include "analysis/object_surfaces.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "view3d/logic/outline_interaction.h"

#include <algorithm>

// Catches contours in the area spanned by two pointer positions, widened by the mouse sensitivity.
// The press passes -1, -1 as the second position because it has no earlier one.
bool outline_interaction::select_object(long x1, long y1, long x2, long y2) {
  return catch_contours(square_of(x1, y1, x2, y2, res->RES_MOUSE_SENSITIVITY->value), view.world_to_ndc, view.viewport,
                        view.calibration, &selected_contours);
}

void outline_interaction::start_contour_sweep(const mouse_input &e) {
  if (!res->RES_SEE_DRAW->value || view.volume_active) return;
  // One list per frame. The count is held at 0 or above because a negative one would turn into a
  // huge size_t.
  selected_contours.assign(size_t(std::max(0L, res->RES_BUF_FRAMES->value)), {});
  view.objects_to_delete.clear();
  if (select_object(e.x, e.y, -1, -1)) {
    selection_active = true;
    host.redraw();
    host.update();
  }
  // Set even when the press caught nothing, so that sweep_motion can still catch contours or turn
  // to objects.
  selecting_contours = true;
  selection_dialog_up = false;
  mouse_x = e.x;
  mouse_y = e.y;
}

void outline_interaction::start_object_sweep(int object) {
  if (view.volume_active) return;
  view.objects_to_delete.assign(1, object);
  host.redraw();
  host.update();
  selecting_objects = true;
  selection_dialog_up = false;
}

void outline_interaction::sweep_motion(const mouse_input &e) {
  if (selecting_contours && !selecting_objects) {
    // The area reaches back to the last pointer position, so contours between two motion events
    // are not skipped.
    if (select_object(e.x, e.y, long(mouse_x), long(mouse_y))) {
      selection_active = true;
      host.redraw();
      host.update();
    }
    // Once a contour is caught the sweep stays with contours and no surface is looked for.
    if (selection_active) {
      mouse_x = e.x;
      mouse_y = e.y;
      return;
    }
  }
  vertex3d p;
  if (host.depth_point(e.x, e.y, &p)) {
    const surface_hit h = nearest_surface(p, view.click_to_world(e.x, e.y, 1), view.objects_to_delete);
    if (h.object >= 0) {
      view.objects_to_delete.push_back(h.object);
      selecting_objects = true;
      // The first surface caught ends the contour sweep, so a sweep gathers contours or objects,
      // not both.
      if (selecting_contours) {
        selected_contours.clear();
        selecting_contours = false;
      }
    }
    host.redraw();
    host.update();
  }
  mouse_x = e.x;
  mouse_y = e.y;
}

void outline_interaction::drop_sweep() {
  for (auto &list : selected_contours)
    list.clear();
  selected_contours.clear();
  selecting_contours = selection_active = false;
  view.objects_to_delete.clear();
  selecting_objects = false;
  host.redraw();
}

void outline_interaction::sweep_end(const mouse_input &e) {
  const bool leaving = e.kind == mouse_kind::leave;
  if (selecting_contours) {
    // With the dialog up, a leave event must not discard the selection the dialog is asking about.
    if (leaving) {
      if (!selection_dialog_up) drop_sweep();
      return;
    }
    if (selection_active) {
      selection_dialog_up = true;
      contour_object *objects = res->RES_OBJECT->value;
      const long n = std::min(base_res_t::get_max_objects(), long(res_object_count));
      wxArrayString choices;
      choices.Add("Permanently delete them");
      for (long k = 0; k < n; ++k)
        choices.Add(wxString::Format("Re-assign them all to %s", objects[k].name));
      const int choice =
          ui().choice("What do you want to do with these contours?", "Contour group operation", choices, 0);
      // Only objects without a surface are swept; contours moved into one
      // take its surface, and results no thickness file holds go only if the
      // user agrees.
      const long target = choice - 1;
      // Contours already in the target do not count as moved, so re-assigning them to their own
      // object asks nothing about results.
      const bool moved =
          target >= 0 && std::any_of(selected_contours.begin(), selected_contours.end(), [&](auto &l) {
            return std::any_of(l.begin(), l.end(), [&](const caught_contour &c) { return c.object != target; });
          });
      group_change change;
      if (choice >= 0 && !(moved && check_unsaved_results({target})))
        change = contour_group_operation(target, selected_contours);
      end_contour_group(selected_contours);
      selected_contours.clear();
      selection_active = false;
      selecting_contours = false;
      // A change.object of -2 means there is nothing to update, as after a cancelled dialog, and a
      // redraw is enough to remove the highlighting.
      if (change.object != -2) {
        for (long o : change.objects)
          updated_object(false, true, false, o, change.frame, -1, true);
        apply();
      } else {
        host.redraw();
      }
    }
    selecting_contours = false;
    return;
  }
  if (leaving && selection_dialog_up) return;
  // Leaving the window without a dialog drops the gathered objects with no operation. At a release
  // the host works on a copy, so the view's list stays as it was until it is cleared below.
  if (!leaving && !view.objects_to_delete.empty()) {
    selection_dialog_up = true;
    std::vector<int> list = view.objects_to_delete;
    host.object_operations(&list);
  }
  view.objects_to_delete.clear();
  selecting_objects = false;
  host.redraw();
}
