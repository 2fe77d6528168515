#pragma once
// The smoothing pass across the frames of a regular stack, over the fields of
// the frames' image records, so it does not depend on how the frame buffer
// holds them.

#include <vector>

// The fields of one frame's image record that windowing reads and writes.
struct window_target {
  unsigned short *pixels16 = nullptr;
  unsigned char **pixels8 = nullptr;
  long *size = nullptr;
  long *stamp = nullptr;
};

// Smooths across the frames with strength a and windows each into its record.
// Returns false, doing nothing, when the pass does not apply (frames or strength
// too small, no regular spacing, frames without positions or 16-bit pixels, or
// frames of another size than the description's).
bool filter_frames_3d(long a, const std::vector<window_target> &frames);
