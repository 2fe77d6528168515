#pragma once
// The Spine page's measurements from the spine landmarks: the spine frame (centre
// and lateral, axial and dorsal axes), each fully marked vertebra's axial and
// coronal rotation and lateral and dorsal offset, and the Cobb angle of the
// lateral curve; and the text of the exported spine table.

#include "core/geometry.h"
#include "core/landmark.h"

#include <optional>
#include <string>
#include <vector>
#include <wx/string.h>

// The frame and the Cobb ends carried from one computation to the next: a part
// that cannot be found keeps its previous value.
struct spine_state {
  bool frame_valid = false;
  vertex3d centre, lateral, axial, dorsal;
  int cobb_upper = -1, cobb_lower = -1; // rows 0 to 21, -1 for none
  vertex3d cobb_vertex;
};

struct spine_measures {
  wxString lateral_text, axial_text;
  bool marked[spine_vertebra_count] = {};      // the row's three landmarks exist
  double values[spine_vertebra_count][4] = {}; // axial, coronal (deg), lateral, dorsal (mm)
  // The Cobb text when this computation sets it; none leaves the old one.
  std::optional<wxString> cobb_text;
};

// One computation over the landmarks with the grid's selected whole rows in the
// grid's order. `state` comes in with the previous frame and Cobb ends and leaves
// with the new ones.
spine_measures measure_spine(const landmarks &marks, const std::vector<int> &selected_rows, spine_state &state);

// The exported table: a header and 23 rows, each ending in a line feed; the
// values are those the page last computed.
std::string spine_table_text(const landmarks &marks, const double (&values)[spine_vertebra_count][4]);
