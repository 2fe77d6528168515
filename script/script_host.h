#pragma once
// What the interpreter needs of the program around it: the program's functions,
// two of its choices and its questions (the host), and the run's progress
// dialog. The main window provides both; tests provide doubles.

#include <vector>
#include <wx/string.h>

// One function call whose name, argument count and argument forms the
// interpreter has checked; only the fields its kind uses are set.
struct script_call {
  wxString label;
  std::vector<wxString> args;
  int key_code = 0;          // arrow-key and wheel functions
  bool shift = false;        // the TWIST_ functions
  bool control = false;      // MOVE_3D
  int wheel_rotation = 0;    // +100 for "up" and "right", -100 for "left" and "down"
  bool at_point = false;     // the wheel step is about (x, y), else the view's centre
  long x = 0, y = 0;         // canvas pixels
  std::vector<double> reals; // ORIENT_3D, LOCATE_3D, SCROLL_3D
  wxString picture_path;     // the screenshot functions: the full path to save to
  // CURRENT_OBJECT and THICKNESS_SURFACE run by a loop: the object of the entry
  // visited, which tells apart objects that share its name; -1 otherwise.
  long object = -1;
};

// The entries of a choice control and its selected entry (-1 when none), with
// the object each entry stands for (-1 for none; empty when not known).
struct script_choice {
  std::vector<wxString> entries;
  int selection = -1;
  std::vector<long> objects;
};

struct script_host {
  virtual ~script_host() = default;
  // Carries out the function's action with the program's own handlers and
  // writes its reply line (script_reply).
  virtual void run_function(const script_call &call) = 0;
  // The Thickness page's current-surface choice ("(none)" first, then the
  // objects that have a surface) and the Draw page's current-object choice.
  virtual script_choice current_surface() = 0;
  virtual script_choice current_object() = 0;
  // Whether the view of a reslice plane (0 to 2) is shown.
  virtual bool plane_shown(int plane) = 0;
  // Asks the Close question before the run closes a data set with unsaved
  // changes; false when the user cancels.
  virtual bool close_allowed(const wxString &question) = 0;
  // Lets pending events through once (the progress dialog stays usable).
  virtual void let_events_through() {}
};

// The run's progress dialog: made on begin, shown at a value in 0..maximum.
struct script_progress {
  virtual ~script_progress() = default;
  virtual void begin(const wxString &title, const wxString &message, int maximum) = 0;
  // False once the user has pressed Cancel, at this and every later update.
  virtual bool update(int value) = 0;
  virtual void end() = 0;
};

// Writes one reply line into RES_SCRIPT_WRITE_MESSAGE and applies it at once, so
// the interpreter shows it before it goes on.
void script_reply(const wxString &line);
// The reply of a function that ran: "MESSAGE run " and its label.
wxString script_run_reply(const wxString &label);
