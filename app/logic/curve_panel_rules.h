#pragma once
// The rules of the Landmarks page's curve panel: how a curve is listed and
// found again by its list text, which names and moves are refused, and which
// curve the panel shows after the curves changed.

#include "core/contour.h"

// "<object>:<name>".
wxString curve_list_text(const curve &c);
// The first curve whose list text is `text`, skipping split curves (those
// the surface was cut along) with unsplit_only; -1 when none.
long find_curve(const curve_set &curves, const wxString &text, bool unsplit_only);
// The first curve of the object and name a list text spells: the part
// before the first ':' must read as a decimal integer; -1 otherwise.
long curve_named_by(const curve_set &curves, const wxString &text);
// Whether a curve other than curve `self` of object `object` bears `name`.
bool curve_name_taken(const curve_set &curves, long self, int object, const wxString &name);
// The name curve `self` of `object` takes when `value` is typed for it: the
// name its CURVE line reads back (the user told where that differs). Empty,
// with the reason logged, when no line can hold it or another curve of the
// object bears it.
wxString curve_rename(const curve_set &curves, long self, int object, const wxString &value);

// The panel after the curves changed.
enum class curve_shown {
  kept, // the remembered curve is still listed: it stays chosen
  none, // no curve left: the panel is emptied and disabled
  last, // the last curve of the store is chosen (and remembered)
};
// `listed` is how many entries the list held before. A list that grew (a
// curve was added) forgets the remembered curve, so the new one is chosen.
// *remembered is updated to the list text of the curve chosen.
curve_shown refresh_curve_choice(const curve_set &curves, size_t listed, wxString *remembered);
