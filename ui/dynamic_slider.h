#pragma once
// One scroll event of a slider whose drag the 3D view follows by drawing quickly
// (RES_DYNAMIC_VOLUME): a new value is stored at once, marking the drag as dynamic
// when the thumb is dragged; the release of a drag (which carries the last position
// again) ends the quick drawing with the slider's final raise. A key or a click beside
// the thumb stores its value and leaves the quick drawing alone. `dragged` is the
// slider's own record of a drag under way.

#include "app/logic/settings_dialog_rules.h"
#include "resources/res_catalogue.h"

#include <wx/event.h>

// `store` queues the new value's writes, `final_raise` the raise after a drag; both
// are applied here.
template <class Store, class Raise>
void dynamic_slider_event(bool value_differs, const wxScrollEvent &event, bool *dragged, Store store,
                          Raise final_raise) {
  switch (dynamic_slider_step(value_differs, event.GetEventType() == wxEVT_SCROLL_THUMBTRACK, dragged)) {
  case drag_action::nothing:
    return;
  case drag_action::write_dragging:
    res->RES_DYNAMIC_VOLUME->write_no_changeprocs(true);
    [[fallthrough]];
  case drag_action::write:
    store();
    break;
  case drag_action::end_drag:
    res->RES_DYNAMIC_VOLUME->write_no_changeprocs(false);
    final_raise();
    break;
  }
  base_res_t::make_pending_writes_happen();
}

// A slider that writes one resource, its drag ended by a redraw of the volume.
template <class R, class V> void dynamic_write(R *resource, V value, const wxScrollEvent &event, bool *dragged) {
  dynamic_slider_event(
      value != resource->read(nullptr), event, dragged, [&] { resource->write_no_changeprocs(value); },
      [] { res->RES_REDISPLAY_VOLUME->write_no_changeprocs(-1, -2, -2, -2); });
}
