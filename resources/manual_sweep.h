#pragma once
// The poses of a sweep set by hand for frames without positions (or whose positions the
// user overrode): a translation along one of the image's axes and a rotation about one
// of them, both spread evenly from the first frame to the last.

#include <array>
#include <vector>

// Axis numbers as the image location dialog offers them; any other value (only a data
// file can hold one) counts as none.
struct manual_sweep {
  long translation = 0; // 1 elevational (along z), 2 lateral (along x), 3 axial (along y)
  double span = 0;      // mm, first to last frame
  long rotation = 0;    // 1 lateral (about x), 2 axial (about y), 3 elevational (about z)
  double angle = 0;     // degrees, first to last frame
  double radius = 0;    // mm, offset of the rotation axis
};

bool sweep_is_none(const manual_sweep &sweep);

struct sweep_poses {
  std::vector<std::array<float, 6>> poses; // x, y, z (cm), azimuth, elevation, roll (degrees)
  double zscale = 0;                       // the stack spacing (cm) of a pure elevational sweep, else 0
};

// Frame i's pose is T^i R^i O: the image moved by the axis offset O, turned i angle
// steps about the chosen axis through the origin, then moved i translation steps.
// `spacing` (mm) sets the translation step directly; 0 derives it from the span. With
// one frame the steps are 0 and so is the spacing. `width` in pixels of `xscale` cm.
sweep_poses manual_sweep_poses(const manual_sweep &sweep, long frames, long width, double xscale, double spacing);

// Places every frame by the sweep the manual-position resources hold (`spacing` as
// above): writes the poses into the frame buffer, giving a pose to each frame without
// one, clears the probe calibration, sets the stack spacing and marks the frames as
// positioned by hand, in one batch. With no sweep chosen it only clears the
// hand-positioned and positions-recorded flags, when they were set by hand.
void apply_manual_sweep(double spacing);
// RES_ZTRANS alternates between +1e-10 and -1e-10 from call to call, so every sweep
// counts as a change of the calibration and the views rebuild; back to + for a new start.
void reset_manual_sweep_nudge();
