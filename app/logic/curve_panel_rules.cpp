/*
 * Looks curves up by the text the list shows and returns their index in the store, or -1. The
 * panel's choice is remembered as text and looked up again after each change.
 */
#include "app/logic/curve_panel_rules.h"

long find_curve(const curve_set &curves, const wxString &text, bool unsplit_only) {
  for (size_t i = 0; i < curves.size(); ++i)
    if (!(unsplit_only && curves[i].on_surface) && curve_list_text(curves[i]) == text) return long(i);
  return -1;
}

long curve_named_by(const curve_set &curves, const wxString &text) {
  long object = 0;
  if (text.Find(':') == wxNOT_FOUND || !text.BeforeFirst(':').ToLong(&object)) return -1;
  // Only the first colon splits, so "3:a:b" means object 3, name "a:b".
  const wxString name = text.AfterFirst(':');
  for (size_t i = 0; i < curves.size(); ++i)
    if (curves[i].object == object && curves[i].name == name) return long(i);
  return -1;
}

curve_shown refresh_curve_choice(const curve_set &curves, size_t listed, wxString *remembered) {
  // Must precede the lookup, which would otherwise keep the old curve.
  if (listed < curves.size()) remembered->clear();
  if (!remembered->empty() && find_curve(curves, *remembered, false) >= 0) return curve_shown::kept;
  if (curves.empty()) {
    remembered->clear();
    return curve_shown::none;
  }
  *remembered = curve_list_text(curves.back());
  return curve_shown::last;
}
