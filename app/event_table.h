#pragma once
// The main window's bindings, kept as tables of {first id, last id, event type, handler}
// per subsystem and bound when the window is built, so every binding can be listed and
// tested.

#include <vector>
#include <wx/event.h>

class MainFrame;

struct event_binding {
  int id;      // -1: any id
  int last_id; // -1: a single id
  wxEventType type;
  void (*call)(MainFrame &frame, wxEvent &event);
};

// Calls a MainFrame member with the event cast to the member's event type.
template <typename Event, void (MainFrame::*Method)(Event &)> void call_member(MainFrame &frame, wxEvent &event) {
  (frame.*Method)(static_cast<Event &>(event));
}

// The shell's own bindings: close, menu open, the layout commands and splitters, the
// dialog commands, help and quit.
std::vector<event_binding> shell_event_bindings();

void bind_event_table(MainFrame *frame, const std::vector<event_binding> &table);
