#include "resources/curve_names.h"

#include "resources/landmark_lines.h"
#include "resources/section_text.h"

#include <algorithm>
#include <wx/log.h>

wxString curve_list_text(const curve &c) { return wxString::Format("%i:", (int)c.object) + c.name; }

bool curve_name_taken(const curve_set &curves, long self, int object, const wxString &name) {
  for (size_t i = 0; i < curves.size(); ++i)
    if (long(i) != self && curves[i].object == object && curves[i].name == name) return true;
  return false;
}

wxString next_curve_name(const curve_set &curves, int object) {
  for (int i = 0;; ++i) {
    const wxString name = wxString::Format("Curve %i", i);
    if (!curve_name_taken(curves, -1, object, name)) return name;
  }
}

wxString curve_rename(const curve_set &curves, long self, int object, const wxString &value, const wxString &taken) {
  const wxString kept = curve_line_name(value);
  if (kept.empty()) {
    // A CURVE line without a name, or whose name reads as one more point,
    // stops the whole data file from opening.
    wxLogWarning("Surface curve name must not be empty or begin with six numbers.");
    return wxString();
  }
  if (curve_name_taken(curves, self, object, kept)) {
    wxLogWarning("%s", taken);
    return wxString();
  }
  if (kept != value) wxLogWarning("%s", kept_name_warning("curve", value, kept));
  return kept;
}

void name_new_curve(const curve_set &curves, curve *c, const wxString &where) {
  curve named = *c;
  named.name = curve_line_name(c->name);
  const char *reason = "a data file cannot hold its name";
  if (named.name.empty()) named.name = next_curve_name(curves, c->object);
  if (curve_name_taken(curves, -1, c->object, named.name)) {
    // A number added after a name of five numbers would read as a point.
    const wxString stem = named.name;
    for (int n = 2;; ++n) {
      named.name = wxString::Format("%s %i", stem, n);
      if (!curve_name_taken(curves, -1, c->object, named.name) && curve_line_name(named.name) == named.name) break;
    }
    reason = "another curve of its object bears its name";
  }
  if (named.name == c->name) return;
  // The names as the user gave them, without the object the list text puts
  // before them.
  wxLogWarning("Curve \"%s\" %s is named \"%s\": %s.", c->name, where, named.name, reason);
  c->name = named.name;
}

void move_curves(curve_set &curves, int from, int to) {
  if (from == to) return;
  const wxString where = wxString::Format("moved to object %i", to);
  for (curve &c : curves) {
    if (c.object != from) continue;
    curve moved;
    moved.object = to;
    moved.name = c.name;
    name_new_curve(curves, &moved, where);
    c.object = to;
    c.name = moved.name;
  }
}
