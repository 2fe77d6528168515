#pragma once
// Bringing a world point into view: the frame whose plane passes nearest to it
// becomes current, the point's pixel in that frame is recorded for the views,
// and the reslice planes of the visual page are centred on it.

#include "core/geometry.h"

#include <functional>
#include <vector>

// One frame's plane: whether the frame has a pose, and the transform from the
// world into its image plane (cm; x along a row, y down a column, z off it).
struct frame_plane {
  bool posed = false;
  matrix16d to_frame;
};

struct found_pixel {
  long frame = -1; // -1: no posed frame
  long column = 0, row = 0;
};

// The posed frame nearest to the point (the lower one on a tie) and the
// point's foot in it in pixels, truncated toward zero and not clipped.
found_pixel nearest_frame(vertex3d point, const std::vector<frame_plane> &planes, double xscale, double yscale);

// Does nothing without recorded positions or a posed frame (false). With the
// Spine page shown only plane 3 moves; otherwise planes 2 and 1 move and
// show_ortho is called to bring the Ortho page forward. Then the frame, the
// found pixel and FINDING_LOCATION are applied in one batch.
bool find_location(vertex3d point, bool spine_page, const std::function<void()> &show_ortho);
