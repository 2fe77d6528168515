#include "app/logic/curve_panel_rules.h"

#include "resources/landmark_lines.h"
#include "resources/section_text.h"

#include <wx/log.h>

wxString curve_list_text(const curve &c) { return wxString::Format("%i:", (int)c.object) + c.name; }

long find_curve(const curve_set &curves, const wxString &text, bool unsplit_only) {
  for (size_t i = 0; i < curves.size(); ++i)
    if (!(unsplit_only && curves[i].on_surface) && curve_list_text(curves[i]) == text) return long(i);
  return -1;
}

long curve_named_by(const curve_set &curves, const wxString &text) {
  long object = 0;
  if (text.Find(':') == wxNOT_FOUND || !text.BeforeFirst(':').ToLong(&object)) return -1;
  const wxString name = text.AfterFirst(':');
  for (size_t i = 0; i < curves.size(); ++i)
    if (curves[i].object == object && curves[i].name == name) return long(i);
  return -1;
}

bool curve_name_taken(const curve_set &curves, long self, int object, const wxString &name) {
  for (size_t i = 0; i < curves.size(); ++i)
    if (long(i) != self && curves[i].object == object && curves[i].name == name) return true;
  return false;
}

wxString curve_rename(const curve_set &curves, long self, int object, const wxString &value) {
  const wxString kept = curve_line_name(value);
  if (kept.empty()) {
    // A CURVE line without a name, or whose name reads as one more point,
    // stops the whole data file from opening.
    wxLogWarning("Surface curve name must not be empty or begin with six numbers.");
    return wxString();
  }
  if (curve_name_taken(curves, self, object, kept)) {
    wxLogWarning("Surface curve must have a different name to all other curves.");
    return wxString();
  }
  if (kept != value) wxLogWarning("%s", kept_name_warning("curve", value, kept));
  return kept;
}

curve_shown refresh_curve_choice(const curve_set &curves, size_t listed, wxString *remembered) {
  if (listed < curves.size()) remembered->clear();
  if (!remembered->empty() && find_curve(curves, *remembered, false) >= 0) return curve_shown::kept;
  if (curves.empty()) {
    remembered->clear();
    return curve_shown::none;
  }
  *remembered = curve_list_text(curves.back());
  return curve_shown::last;
}
