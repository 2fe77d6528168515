#pragma once
// The main window's binding tables, one per subsystem, and the whole table bound at
// construction. A slider bound to scroll events takes nine consecutive entries, one per
// scroll event type, so one movement reaches its handler under every type it sends.
//
//   bind_event_table(frame, main_frame_event_table());

#include "app/control_ids.h"
#include "app/event_table.h"
#include "app/main_frame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#define KEL_BIND(id, last, type, Event, method)                                                                        \
  event_binding { id, last, type, &call_member<Event, &MainFrame::method> }

#define KEL_SCROLL_RANGE(id, last, method)                                                                             \
  KEL_BIND(id, last, wxEVT_SCROLL_TOP, wxScrollEvent, method),                                                         \
      KEL_BIND(id, last, wxEVT_SCROLL_BOTTOM, wxScrollEvent, method),                                                  \
      KEL_BIND(id, last, wxEVT_SCROLL_LINEUP, wxScrollEvent, method),                                                  \
      KEL_BIND(id, last, wxEVT_SCROLL_LINEDOWN, wxScrollEvent, method),                                                \
      KEL_BIND(id, last, wxEVT_SCROLL_PAGEUP, wxScrollEvent, method),                                                  \
      KEL_BIND(id, last, wxEVT_SCROLL_PAGEDOWN, wxScrollEvent, method),                                                \
      KEL_BIND(id, last, wxEVT_SCROLL_THUMBTRACK, wxScrollEvent, method),                                              \
      KEL_BIND(id, last, wxEVT_SCROLL_THUMBRELEASE, wxScrollEvent, method),                                            \
      KEL_BIND(id, last, wxEVT_SCROLL_CHANGED, wxScrollEvent, method)

#define KEL_SCROLL(id, method) KEL_SCROLL_RANGE(id, -1, method)

// The nine scroll event types of one scroll binding, in table order.
extern const wxEventType scroll_event_types[9];

std::vector<event_binding> main_window_event_bindings();
std::vector<event_binding> file_menu_event_bindings();
std::vector<event_binding> drawing_task_event_bindings();
std::vector<event_binding> visual_page_event_bindings();
std::vector<event_binding> analysis_page_event_bindings();
std::vector<event_binding> config_dialog_event_bindings();

// Every table, the shell's first.
std::vector<event_binding> main_frame_event_table();
