/*
 * Connects the main window's events to MainFrame methods through tables of rows. A row holds an id
 * or a range of ids, an event type and a plain function made from a method by call_member.
 * bind_event_table walks a table and gives the frame one lambda per row, which calls that function
 * when the event arrives.
 */
#include "app/event_table.h"

#include "app/main_frame.h"
#include "resources/dq_resource.h"

#include <wx/splitter.h>
#include <wx/textctrl.h>

// The method is a template argument, so rows for different event classes hold functions of one
// common signature and fit in one vector. Event must be the class that the type really sends,
// because the row no longer records it.
#define KEL_BIND(id, last, type, Event, method)                                                                        \
  event_binding { id, last, type, &call_member<Event, &MainFrame::method> }

// A CHANGING event comes while a sash is being dragged, a CHANGED event after it has moved; the
// note splitter has a row for both.
std::vector<event_binding> shell_event_bindings() {
  return {
      KEL_BIND(-1, -1, wxEVT_CLOSE_WINDOW, wxCloseEvent, OnClose),
      KEL_BIND(-1, -1, wxEVT_MENU_OPEN, wxMenuEvent, OnMenuOpen),
      KEL_BIND(ID_LEFT_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGING, wxSplitterEvent, OnLeftSplitterChanging),
      KEL_BIND(ID_RIGHT_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGING, wxSplitterEvent, OnRightSplitterChanging),
      KEL_BIND(ID_NOTE_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGED, wxSplitterEvent, OnNoteSplitterChanged),
      KEL_BIND(ID_NOTE_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGING, wxSplitterEvent, OnNoteSplitterChanging),
      KEL_BIND(ID_TOPBOT_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGED, wxSplitterEvent, OnTopBotSplitterChanged),
      KEL_BIND(ID_LR_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGED, wxSplitterEvent, OnLRSplitterChanged),
      KEL_BIND(ID_CENTRE_LR_SPLITTER, -1, wxEVT_SPLITTER_SASH_POS_CHANGED, wxSplitterEvent, OnCentreLRSplitterChanged),
      KEL_BIND(ID_FILE_COMMENT, -1, wxEVT_MENU, wxCommandEvent, OnFileComment),
      KEL_BIND(ID_FILE_QUIT, -1, wxEVT_MENU, wxCommandEvent, OnFileQuit),
      KEL_BIND(ID_GUI_2D, -1, wxEVT_MENU, wxCommandEvent, OnGUI2D),
      KEL_BIND(ID_GUI_3D, -1, wxEVT_MENU, wxCommandEvent, OnGUI3D),
      KEL_BIND(ID_GUI_SIZE, -1, wxEVT_MENU, wxCommandEvent, OnGUISize),
      KEL_BIND(ID_GUI_LEFT, -1, wxEVT_MENU, wxCommandEvent, OnGUILeft),
      KEL_BIND(ID_GUI_RIGHT, -1, wxEVT_MENU, wxCommandEvent, OnGUIRight),
      KEL_BIND(ID_GUI_BOTH, -1, wxEVT_MENU, wxCommandEvent, OnGUIBoth),
      KEL_BIND(ID_GUI_MOUSE, -1, wxEVT_MENU, wxCommandEvent, OnGUIMouse),
      KEL_BIND(ID_GUI_DISPLAY, -1, wxEVT_MENU, wxCommandEvent, OnGUIDisplay),
      KEL_BIND(ID_CONFIG_POSITIONS, -1, wxEVT_MENU, wxCommandEvent, OnConfigPositions),
      KEL_BIND(ID_CONFIG_DICOM, -1, wxEVT_MENU, wxCommandEvent, OnConfigDICOM),
      KEL_BIND(ID_CONFIG_GRAPHICS, -1, wxEVT_MENU, wxCommandEvent, OnConfigGraphics),
      KEL_BIND(ID_EDIT_UNDO_SETTINGS, -1, wxEVT_MENU, wxCommandEvent, OnEditUndo),
      KEL_BIND(ID_HELP_INDEX, -1, wxEVT_MENU, wxCommandEvent, OnHelpIndex),
      KEL_BIND(ID_HELP_UPDATE, -1, wxEVT_MENU, wxCommandEvent, OnHelpUpdate),
      KEL_BIND(ID_HELP_ONLINE, -1, wxEVT_MENU, wxCommandEvent, OnHelpOnline),
      KEL_BIND(ID_HELP_ABOUT, -1, wxEVT_MENU, wxCommandEvent, OnHelpAbout),
  };
}

// wxWidgets tries the handler bound last first, so of two rows that match the same event the later
// one runs, and the earlier one only if the event is skipped.
void bind_event_table(MainFrame *frame, const std::vector<event_binding> &table) {
  for (const event_binding &b : table) {
    // Copied out of the row because the lambda outlives the table.
    auto call = b.call;
    // A value entered in a field is a step of its own: two values entered in
    // turn are two steps, where a slider's drag makes one.
    const bool entered = b.type == wxEVT_TEXT_ENTER;
    frame->Bind(
        wxEventTypeTag<wxEvent>(b.type),
        [frame, call, entered](wxEvent &event) {
          // Ended before the handler runs, so that what the handler writes starts a new step.
          if (entered) base_res_t::end_newest_step();
          call(*frame, event);
        },
        b.id, b.last_id);
  }
}
