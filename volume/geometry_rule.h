#pragma once
// The one rule for the geometry an image file gives its volume, whatever its
// format: pixel and frame spacings finite and positive, and large enough that
// a data file, which keeps pixel sizes in cm to six decimals, saves them as
// they are; and data axes that point three different ways, so that pixels have
// an area and frames lie apart. A reader refuses a file that breaks it, naming
// the file and the value, unless its format's readers agree on a fallback.

#include "core/geometry.h"

#include <wx/string.h>

constexpr double min_spacing_mm = 1e-5;
#define SPACING_RULE_TEXT "finite numbers of at least 0.00001 mm"

// Whether a spacing between pixels or frames, in mm, keeps the rule.
bool spacing_usable(double mm);

// Whether three data axes (of any length) point three different ways: none is
// zero or not finite, and they do not lie in one plane.
bool axes_usable(const vertex3d &x, const vertex3d &y, const vertex3d &z);

// Whether three data axes a file gives (NRRD space directions, MetaImage
// TransformMatrix rows) point three different ways; when not, warns "The
// <kind> file '<name>' gives the <field> <axes>, which do not point three
// different ways."
bool given_axes_usable(const char *kind, const wxString &name, const char *field, const vertex3d &x, const vertex3d &y,
                       const vertex3d &z);

// A number as the messages give it (as "%g" does: "0", "-0.8", "1e-30", "nan").
wxString number_text(double v);
// A vector as the messages give it: "(a, b, c)".
wxString vector_text(const vertex3d &v);
// Three axes as the messages give them: "(a, b, c), (d, e, f), (g, h, i)".
wxString axes_text(const vertex3d &x, const vertex3d &y, const vertex3d &z);
