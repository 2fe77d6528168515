#pragma once
// The rules of the Landmarks page's curve panel: how a curve is found again
// by its list text, and which curve the panel shows after the curves
// changed. Names and list texts follow resources/curve_names.h.

#include "core/contour.h"
#include "resources/curve_names.h"

// The first curve whose list text is `text`, skipping split curves (those
// the surface was cut along) with unsplit_only; -1 when none.
long find_curve(const curve_set &curves, const wxString &text, bool unsplit_only);
// The first curve of the object and name a list text spells: the part
// before the first ':' must read as a decimal integer; -1 otherwise.
long curve_named_by(const curve_set &curves, const wxString &text);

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
