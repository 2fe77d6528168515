/*
 * Pure functions turn button ids into answers, script-time dialogs into single log lines and
 * progress values into places on a bar; the question note extends the plain note, and both
 * progress functions share one lower limit, so range and value agree.
 */
#include "app/logic/ui_port_rules.h"

#include <wx/defs.h>

#include <algorithm>

int question_answer(int button_id, bool cancel) {
  switch (button_id) {
  case wxID_YES:
    return wxYES;
  case wxID_NO:
    return wxNO;
  default:
    return cancel ? wxCANCEL : wxNO;
  }
}

namespace {

wxString answer_name(int answer) {
  switch (answer) {
  case wxYES:
    return "Yes";
  case wxNO:
    return "No";
  case wxCANCEL:
    return "Cancel";
  case wxOK:
    return "OK";
  default:
    return wxString::Format("%d", answer);
  }
}

} // namespace

wxString script_note(const wxString &caption, const wxString &text) {
  // Line breaks become blanks, so one note is one line of the log.
  wxString flat = text;
  flat.Replace("\n", " ");
  flat.Trim(true).Trim(false);
  // Replace makes a single pass and returns how many pairs it changed, so it runs until none is
  // left: four blanks become two, then one.
  while (flat.Replace("  ", " "))
    ;
  return caption + ": " + flat;
}

wxString unasked_question_note(const wxString &caption, const wxString &message, int answer) {
  return script_note(caption, message) + " (not asked during a script: " + answer_name(answer) + ")";
}

int progress_range(int maximum) { return std::max(maximum, 1); }

int progress_value(int value, int maximum) { return std::clamp(value, 0, progress_range(maximum)); }
