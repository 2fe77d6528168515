/*
 * Derives the pressure task's button states and message texts from plain values, keeping no state
 * of its own.
 */
#include "app/logic/pressure_task_rules.h"

pressure_buttons pressure_button_states(long frames, bool positions_recorded, bool positions_corrected,
                                        bool pressure_corrected, bool proposal_held) {
  const bool data = frames > 0 && positions_recorded && !proposal_held;
  // A held proposal turns off the first two buttons and turns on the last two, so it must be
  // settled before another correction can start.
  return {data && !positions_corrected, data && !pressure_corrected, proposal_held, proposal_held};
}

std::pair<wxString, wxString> movement_lines(bool pressure, double position_cm, double pressure_cm) {
  // Centimetres become millimetres here: 0.123 prints as "1.23 mm". With pressure, this line moves
  // to second place.
  const wxString position = wxString::Format("%.2lf mm due to position correction", position_cm * 10.0);
  if (!pressure) return {position, " "};
  return {wxString::Format("%.2lf mm due to pressure correction", pressure_cm * 10.0), position};
}

wxString unsaved_correction_question(const wxString &groups) {
  return "The current file has not been completely saved. Accepting\na correction will permanently overwrite the "
         "current data.\nThere are unsaved changes for:\n\n" +
         groups + "\nSelect OK to continue with the correction";
}
