/*
 * Translates the toolkit's scroll event types into scroll_kind, giving other for a type it does
 * not list.
 */
#include "views/scroll_events.h"

// The toolkit's event types are run-time values, not constants, so they cannot be the labels of a
// switch.
scroll_kind scroll_kind_of(wxEventType t) {
  if (t == wxEVT_SCROLLWIN_THUMBTRACK) return scroll_kind::thumb_track;
  if (t == wxEVT_SCROLLWIN_THUMBRELEASE) return scroll_kind::thumb_release;
  if (t == wxEVT_SCROLLWIN_BOTTOM) return scroll_kind::bottom;
  if (t == wxEVT_SCROLLWIN_TOP) return scroll_kind::top;
  if (t == wxEVT_SCROLLWIN_PAGEDOWN) return scroll_kind::page_down;
  if (t == wxEVT_SCROLLWIN_PAGEUP) return scroll_kind::page_up;
  if (t == wxEVT_SCROLLWIN_LINEDOWN) return scroll_kind::line_down;
  if (t == wxEVT_SCROLLWIN_LINEUP) return scroll_kind::line_up;
  return scroll_kind::other;
}
