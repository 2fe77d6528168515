#pragma once
// Where the 3D view draws the current thickness measurement: its sampling line
// through the measured point, the disc of stippled lines around it, and the fitted
// layer edges along it, all in world centimetres.

#include "analysis/thickness.h"
#include "core/geometry.h"
#include "view3d/logic/scene_colours.h"

#include <array>
#include <vector>

using world_line = std::array<vertex3d, 2>;

struct thickness_edge {
  vertex3d at;
  rgba colour;
};

struct thickness_display {
  std::vector<world_line> stippled;  // the disc of lines across the direction
  world_line central{};              // outer end first
  std::vector<thickness_edge> edges; // only for a fit that converged
};

// The frame poses a measurement is drawn from: the measured frame's, frames 0 and
// 1 (to tell which way the stack runs); null where a frame has no pose.
struct thickness_frames {
  const float *pose = nullptr, *pose0 = nullptr, *pose1 = nullptr;
  long frames = 0; // RES_BUF_FRAMES
  matrix16d calibration;
  double xscale = 1, yscale = 1; // RES_XSCALE, RES_YSCALE
};

// The widest bundle drawn, as the width slider allows.
constexpr long thickness_max_width = 50;

// The measurement's marks; false when there is nothing to draw (no fit set up, a
// frame without pose, fewer than two frames).
bool thickness_geometry(const thickness &t, const thickness_frames &f, thickness_display *out);
