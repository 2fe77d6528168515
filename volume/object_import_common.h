#pragma once
// What the structure, segmentation and label volume imports share: where the
// loaded frames lie, the questions asked before objects are overwritten, and
// the refusals every import starts with.

#include "core/geometry.h"

#include <wx/string.h>

#include <vector>

// Whether the loaded data can take contours: frames, poses and images.
bool objects_can_be_imported();

// The world-to-frame transform of each loaded frame under the calibration;
// has[i] false for a frame without a pose.
struct frame_transforms {
  std::vector<matrix16d> to_frame;
  std::vector<bool> has;
};
frame_transforms loaded_frame_transforms();

// The label-count question (asked above 30 labels outside expert mode);
// true when the import may go on.
bool many_labels_accepted(long labels);

// The overwrite question: one line per object (first_object + k) that holds
// contours and would take new_names[k]; true when none does or the user says
// Yes. intro ends with a line feed. Names k with taken[k] false (where taken
// holds an entry k) replace nothing and are left out.
bool overwrite_accepted(long first_object, const std::vector<wxString> &new_names, const wxString &intro,
                        const wxString &title, const std::vector<bool> &taken = {});

// The frame a label slice falls on: its distance along the frame normal from
// frame 0 over the frame spacing, snapped to a frame index within 0.001 (float
// poses put aligned slices a hair below their frame) and then truncated toward
// zero; -1 when that is not a frame of 0 to frames - 1, or not a number.
long label_slice_frame(double depth, double spacing, long frames);
