/*
 * Feeds drags and keys to the grid functions, which update the shared grid_state, and draws the
 * lines from the offsets kept there. The trackgrid uses both directions; the trackzgrid derives
 * from it but replaces the start, motion, key and draw steps with horizontal ones.
 */
#include "views/trackgrid.h"

trackgrid::trackgrid(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                     const wxString &name, const char *class_name)
    : plane_widget_canvas(plane_index, parent, id, pos, size, style, name, class_name, 4) {}

void trackgrid::start_event(wxMouseEvent &event) {
  plane_widget_canvas::start_event(event);
  // Motion is measured from this position, so it must be set before the first motion_event of a
  // drag.
  state.last_x = event.GetX();
  state.last_y = event.GetY();
}

void trackgrid::motion_event(wxMouseEvent &event) {
  const wxSize c = GetClientSize();
  if (c.x <= 0 || c.y <= 0) return;
  trackgrid_motion(state, plane_index, event.GetX(), event.GetY(), c.x, c.y);
  repaint_now();
}

widget_key trackgrid::key(int code, bool shift) { return trackgrid_key(state, plane_index, code, shift); }

void trackgrid::draw() {
  draw_grid_lines(grid_line_positions(state.offset_x), true);
  draw_grid_lines(grid_line_positions(state.offset_y), false);
}

trackzgrid::trackzgrid(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                       const wxString &name)
    : trackgrid(plane_index, parent, id, pos, size, style, name, "trackzgrid") {}

void trackzgrid::start_event(wxMouseEvent &event) {
  // Calls the common base directly, passing over trackgrid::start_event; trackzgrid_start prepares
  // the state from the horizontal position instead.
  plane_widget_canvas::start_event(event);
  trackzgrid_start(state, plane_index, event.GetX());
}

void trackzgrid::motion_event(wxMouseEvent &event) {
  const int w = GetClientSize().x;
  // Only the width matters here, since vertical movement is not passed on.
  if (w <= 0) return;
  trackzgrid_motion(state, plane_index, event.GetX(), w);
  repaint_now();
}

widget_key trackzgrid::key(int code, bool shift) { return trackzgrid_key(state, plane_index, code, shift); }

// Draws one set of lines only, as offset_y plays no part in this widget.
void trackzgrid::draw() { draw_grid_lines(grid_line_positions(state.offset_x), true); }
