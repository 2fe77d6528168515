#pragma once
// The Pressure task page's decisions: which of its four buttons are enabled in
// the idle and proposal states, the two lines of data movement, and the
// question before a correction overwrites unsaved data.

#include <utility>
#include <wx/string.h>

struct pressure_buttons {
  bool correct_positions = false;
  bool correct_pressure = false;
  bool accept = false;
  bool reject = false;
};

// Positions (and pressure) may be corrected while frames with recorded positions
// are loaded, that correction has not been made, and no proposal is held; a
// proposal can be accepted or rejected while it is held.
pressure_buttons pressure_button_states(long frames, bool positions_recorded, bool positions_corrected,
                                        bool pressure_corrected, bool proposal_held);

// The lines under "Maximum data movement:" for movements in cm.
std::pair<wxString, wxString> movement_lines(bool pressure, double position_cm, double pressure_cm);

// The question before accepting, given the listed groups with unsaved changes
// (lines " - " and the group's title).
wxString unsaved_correction_question(const wxString &groups);
