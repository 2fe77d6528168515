#pragma once
// Where the frames' image planes cut a reslice plane: the segment of each
// frame's rectangle that lies in the plane, in plane pixels, and the nearest
// point of any such segment (snapping a landmark to the frames).

#include "core/geometry.h"
#include "core/reslice_info.h"

#include <optional>

struct plane_segment {
  vertex2d a, b;
};

// The cut of a rectangle given by its four world corners (in order round it)
// with the plane, in plane pixels; none when the rectangle misses the plane or
// only touches it at a point.
std::optional<plane_segment> rectangle_cut(const reslice_info &plane, const vertex3d corners[4]);

// The cut of frame `frame` (its pose, the current calibration and pixel sizes);
// none when the frame is out of range, has no pose or misses the plane.
std::optional<plane_segment> frame_cut(const reslice_info &plane, long frame);

// The point of the segment nearest to p, and its squared distance.
vertex2d nearest_on_segment(const plane_segment &s, vertex2d p, double *squared);

// Moves p to the nearest point of any frame's cut and returns that frame; -1
// with p unchanged when no frame cuts the plane.
long snap_to_frames(const reslice_info &plane, vertex2d &p);
