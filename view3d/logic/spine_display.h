#pragma once
// The spine display of the 3D view while the spine task is on: per vertebra the
// lines between its three landmarks, the dashed line through the vertebra
// centres, the vertebra names, and the Spine page's axes and Cobb lines.

#include "core/landmark.h"
#include "view3d/logic/thickness_display.h"

#include <wx/string.h>

#include <vector>

// What the Spine page computed from the spine landmarks: its frame (valid only
// when both references were found) and the two end vertebrae of the Cobb angle
// with the point where their tangents meet.
struct spine_alignment {
  bool spine_frame_valid = false;
  vertex3d spine_centre;
  vertex3d spine_lateral_axis, spine_axial_axis, spine_dorsal_axis;
  int cobb_upper = -1, cobb_lower = -1; // vertebrae 0 to 21, -1 for none
  vertex3d cobb_vertex;
};

struct world_label {
  wxString text;
  vertex3d at;
};

struct spine_drawing {
  std::vector<world_line> vertebra_lines; // laminae, and spinous process to centre
  std::vector<vertex3d> centre_line;      // the vertebra centres top down
  std::vector<world_line> axis_lines;     // the axes, then the Cobb lines
  std::vector<world_label> labels;        // vertebra names, then axis names
};

// The spine display from the landmarks and the Spine page's state. `names` is
// RES_SPINE_DISP_LANDMARK_NAMES; `axis_length` the length of the drawn axes.
spine_drawing plan_spine(const landmarks &marks, const spine_alignment &a, bool names, double axis_length);
