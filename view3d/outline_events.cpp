// The 3D view's static event table: every entry for any window id.

#include "view3d/outline_canvas.h"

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
