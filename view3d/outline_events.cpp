// The 3D view's static event table (every entry for any window id), and what its
// mouse and keys ask of the window.

#include "view3d/outline_canvas.h"
#include "views/logic/view_keys.h"
#include "views/main_window_port.h"
#include "views/message_box.h"

#include "views/mouse_event_input.h"

namespace {

template <typename Event, void (outline_canvas::*Method)(Event &)> void call(outline_canvas &canvas, wxEvent &event) {
  (canvas.*Method)(static_cast<Event &>(event));
}

} // namespace

std::vector<canvas_binding> outline_canvas_bindings() {
  const auto mouse = &call<wxMouseEvent, &outline_canvas::OnMouse>;
  const auto scroll = &call<wxScrollWinEvent, &outline_canvas::OnScroll>;
  return {
      {wxEVT_SIZE, &call<wxSizeEvent, &outline_canvas::OnSize>},
      {wxEVT_PAINT, &call<wxPaintEvent, &outline_canvas::OnPaint>},
      {wxEVT_ERASE_BACKGROUND, &call<wxEraseEvent, &outline_canvas::OnEraseBackground>},
      {wxEVT_LEFT_DOWN, mouse},
      {wxEVT_LEFT_UP, mouse},
      {wxEVT_LEFT_DCLICK, mouse},
      {wxEVT_MIDDLE_DOWN, mouse},
      {wxEVT_MIDDLE_UP, mouse},
      {wxEVT_MIDDLE_DCLICK, mouse},
      {wxEVT_RIGHT_DOWN, mouse},
      {wxEVT_RIGHT_UP, mouse},
      {wxEVT_RIGHT_DCLICK, mouse},
      {wxEVT_AUX1_DOWN, mouse},
      {wxEVT_AUX1_UP, mouse},
      {wxEVT_AUX1_DCLICK, mouse},
      {wxEVT_AUX2_DOWN, mouse},
      {wxEVT_AUX2_UP, mouse},
      {wxEVT_AUX2_DCLICK, mouse},
      {wxEVT_MOTION, mouse},
      {wxEVT_LEAVE_WINDOW, mouse},
      {wxEVT_ENTER_WINDOW, mouse},
      {wxEVT_MOUSEWHEEL, mouse},
      {wxEVT_SCROLLWIN_TOP, scroll},
      {wxEVT_SCROLLWIN_BOTTOM, scroll},
      {wxEVT_SCROLLWIN_LINEUP, scroll},
      {wxEVT_SCROLLWIN_LINEDOWN, scroll},
      {wxEVT_SCROLLWIN_PAGEUP, scroll},
      {wxEVT_SCROLLWIN_PAGEDOWN, scroll},
      {wxEVT_SCROLLWIN_THUMBTRACK, scroll},
      {wxEVT_SCROLLWIN_THUMBRELEASE, scroll},
      {wxEVT_KEY_DOWN, &call<wxKeyEvent, &outline_canvas::OnKey>},
  };
}

// ---- the mouse and keys ------------------------------------------------------------------

// The interaction works from the event's own fields: scripts send made-up events.
void outline_canvas::OnMouse(wxMouseEvent &event) {
  const mouse_input in = mouse_input_of(event);
  mouse.on_mouse(in);
  // The wheel zooms; passed on it would also move the scroll bars.
  if (in.wheel_rotation == 0) event.Skip();
}

void outline_canvas::OnKey(wxKeyEvent &event) {
  if (key_for_menus(event.GetKeyCode(), event.ControlDown()) ||
      !mouse.on_key(event.GetKeyCode(), event.ControlDown(), event.ShiftDown()))
    event.Skip();
}

long outline_canvas::set_tool(long n) { return main_window() ? main_window()->set_tool(n) : -1; }

void outline_canvas::take_focus() { SetFocus(); }

bool outline_canvas::depth_point(int x, int y, vertex3d *p) { return click_to_world(p, x, y, -1); }

// With the volume shown, a drag asks for one render once its events are handled,
// with the view they leave.
void outline_canvas::redraw() {
  if (view.volume_active)
    schedule_render(false);
  else
    Refresh(true);
}

void outline_canvas::update() {
  if (!view.volume_active) Update();
}

bar_values outline_canvas::scroll_bar(bool horizontal) {
  const int o = horizontal ? wxHORIZONTAL : wxVERTICAL;
  return {GetScrollPos(o), GetScrollThumb(o), GetScrollRange(o)};
}

void outline_canvas::scroll_to(bool horizontal, int position) {
  wxScrollWinEvent e(wxEVT_SCROLLWIN_THUMBTRACK, position, horizontal ? wxHORIZONTAL : wxVERTICAL);
  e.SetEventObject(this);
  OnScroll(e);
}

bool outline_canvas::ask_text(const wxString &message, const wxString &caption, wxString *text) {
  return ::ask_text(this, message, caption, text);
}

void outline_canvas::object_operations(std::vector<int> *objects) {
  if (main_window()) main_window()->object_operations(objects);
}

const page_controls &outline_canvas::pages() const {
  return main_window() ? main_window()->pages() : default_page_controls();
}
