/*
 * Chooses the Pressure page's texts from the held correction and its applied flag; with no
 * correction held, the status ignores the flag.
 */
#include "app/logic/pressure_page_rules.h"

wxString correction_status(correction_kind held, bool applied) {
  if (held == correction_kind::none) return "No valid correction";
  wxString text =
      held == correction_kind::with_pressure ? "Pressure correction available" : "Position correction available";
  if (applied) text += " and applied";
  return text;
}

wxString pressure_toggle_label(bool applied) { return applied ? " Remove correction " : " Apply correction "; }
