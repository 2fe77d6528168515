#pragma once
// A stack of 16-bit frames scanned with a tilted gantry, holding a ramp: pixel
// (column c, row r) of frame k holds 100 + 10 k + 3 r + 2 c. Frame k's rows
// run along x and its columns along (0, cos g, sin g) while the frames'
// origins step along z, so the stack is sheared, and the ramp is a linear
// function of the world point: a sampler that reads each frame where the point
// lies across it gets the ramp's value exactly, between pixels and between
// frames. The data count as loaded DICOM without rescale or padding.

#include "core/geometry.h"

struct sheared_ramp {
  double tilt = 0; // g, degrees
  long side = 16, frames = 20;
  double pixel = 0.05, step = 0.1; // cm: pixel size, step of the origins along z

  // Appends the frames with their poses and writes the sizes and settings.
  void load() const;
  // The ramp at a world point (cm).
  double value(const vertex3d &p) const;
};
