#pragma once
// The one rule by which a surface curve is named, whatever names it (the
// Landmarks page, the 3D view, an import, a move onto another object): its
// name as a CURVE line reads it back, borne by no other curve of its object.

#include "core/contour.h"

#include <wx/string.h>

// "<object>:<name>".
wxString curve_list_text(const curve &c);
// Whether a curve other than curve `self` of object `object` bears `name`.
bool curve_name_taken(const curve_set &curves, long self, int object, const wxString &name);
// "Curve %i" with the smallest i from 0 that no curve of the object has.
wxString next_curve_name(const curve_set &curves, int object);

// The name curve `self` of `object` takes when `value` is typed for it: the
// name its CURVE line reads back (the user told where that differs). Empty,
// with the reason logged, when no line can hold it, or when another curve of
// the object bears it (logged as `taken`).
wxString curve_rename(const curve_set &curves, long self, int object, const wxString &value, const wxString &taken);

// Gives a curve about to join the list, or to join object c->object, a name
// a data file keeps for it (imported, made from a model, moved): its name as
// its line reads it back, the next "Curve %i" when that is empty, and when
// another curve of the object bears that, "<name> n" with the first n from 2
// that none does. When the name changes a warning names the curve as `where`
// places it ("in ply file x.ply").
void name_new_curve(const curve_set &curves, curve *c, const wxString &where);

// Every curve of object `from` moves to object `to`, named anew as above
// where a curve of `to` bears its name.
void move_curves(curve_set &curves, int from, int to);
