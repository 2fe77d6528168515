/*
 * Joins the shell's bindings and those of the other subsystems into one list, shell first, then in
 * the loop's order.
 */
#include "app/event_tables.h"

// During a drag, thumb-track events arrive repeatedly and thumb-release once at the end.
const wxEventType scroll_event_types[9] = {wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
                                           wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
                                           wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

std::vector<event_binding> main_frame_event_table() {
  std::vector<event_binding> all = shell_event_bindings();
  // The elements are functions, so a new subsystem's table function must be added here to join the
  // result.
  for (auto part : {main_window_event_bindings, file_menu_event_bindings, drawing_task_event_bindings,
                    visual_page_event_bindings, analysis_page_event_bindings, config_dialog_event_bindings}) {
    std::vector<event_binding> t = part();
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}
