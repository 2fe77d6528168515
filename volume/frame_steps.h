#pragma once
// Where a point given in one frame's terms lies in the other frames of a posed
// stack, for the samplers that read a point between two frames. A plain stack
// (every frame its neighbour moved along the normal) lets a sampler place the
// frames by the distances between their positions and read every frame at the
// same pixel; a sheared stack (a CT gantry tilt) or one of turned frames does
// not, and there each frame is read at the point's own place in that frame.
//
// A sampler's coordinates in a frame: x and y in pixels less half a pixel (so
// that pixel (c, r) is centred on (c, r)), and the height over the frame's
// plane in cm, counted towards higher frame numbers.

#include "core/geometry.h"

#include <vector>

struct posed_stack {
  std::vector<matrix16d> to_world; // frame cm to world cm (the identity without a pose)
  std::vector<matrix16d> to_frame; // the inverse
  std::vector<char> posed;         // the frame has a pose
  // Frame 1 lies on the -z side of frame 0: heights run against the frames' z.
  bool flipped = false;
  // Every posed frame is the first posed one moved along its normal, to within
  // a thousandth of a pixel anywhere over the frame.
  bool straight = true;
  double xscale = 1, yscale = 1; // cm per pixel
};

// The poses of the first `frames` frames of the frame buffer, null where a
// frame has none.
std::vector<const float *> loaded_poses(long frames);

// The stack of these poses (null for a frame without one) under the probe
// calibration, with frames of width x height pixels of xscale x yscale cm.
posed_stack place_frames(const std::vector<const float *> &poses, const matrix16d &calibration, double xscale,
                         double yscale, long width, long height);

// One frame's coordinates (x, y, h) as another frame's: rows of an affine map.
struct frame_step {
  double x[4] = {}, y[4] = {}, h[4] = {};
  double column(double px, double py, double ph) const { return x[0] * px + x[1] * py + x[2] * ph + x[3]; }
  double row(double px, double py, double ph) const { return y[0] * px + y[1] * py + y[2] * ph + y[3]; }
  double height(double px, double py, double ph) const { return h[0] * px + h[1] * py + h[2] * ph + h[3]; }
};

// From the coordinates of frame `from` to those of frame `to`.
frame_step step_between(const posed_stack &stack, long from, long to);
