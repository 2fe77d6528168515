#pragma once
// Recognising an evenly spaced stack and the half-pixel step of frame
// positions, as pure functions over poses; the version text as a number.

#include "core/geometry.h"
#include "volume/dicom_utility.h"

#include <wx/string.h>

#include <vector>

struct stack_result {
  double zscale = 0;    // signed mean spacing along frame 0's normal (cm); 0: not a stack
  bool uneven = false;  // frames lie on the normal but their spacing breaks
  long break_frame = 0; // the frame where it breaks
};

// Frames must lie on frame 0's normal (within 0.1 %) with spacings within 5 %
// of the first one.
stack_result stack_spacing(const std::vector<dicom_pose> &poses);

// The first frame, in order, whose pose is exactly that of an earlier frame
// (second), and that earlier frame (first); false when every frame with a pose
// (null for none) has a place of its own.
bool shared_place(const std::vector<const float *> &poses, long *first, long *second);

// Moves every pose back by half a pixel (hx, hy in cm) along its own x and y
// axes, in single precision on the stored numbers; returns the offset of the
// last pose (0 when there is none).
vertex3d half_pixel_shift(const std::vector<float *> &poses, double hx, double hy);

// A program version as a decimal number ("7.24" < "7.3" < "7.31"); when the
// whole text does not convert, the text less its last character is tried once.
bool parse_version(const wxString &text, double *value);
