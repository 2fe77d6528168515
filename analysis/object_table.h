#pragma once
// The object table: one summary row per object, then one row per frame, with
// volume, area, perimeter, the image values enclosed by the contours (in the
// data's units or as calibrated density) and the centre.

#include "core/csv_field.h"

#include "core/write_gate.h"

#include <wx/string.h>

// How enclosed values are written: the header's unit suffix and the
// conversion from the raw values of value_inside_region.
struct table_scale {
  wxString suffix; // " HU", " (mg/ml)" or empty
  bool rescale = false, density = false;
  double slope = 1, intercept = 0, bmd_scale = 1, bmd_offset = 0;
  double convert(double raw) const;
};
table_scale read_table_scale();

// Writes the table for `object`, or for every object slot in use with -1,
// replacing the file in one step. Objects with a surface are tabulated from
// its cuts with the frames, others from their contour sets; objects with
// neither have no rows. The file passes the write gate first, its name come to
// be as `naming` says. False (logged) when the file could not be written.
bool save_surface_info(const wxString &path, int object, target_naming naming = target_naming::chosen);
