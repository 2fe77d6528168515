#pragma once
// GL state the 2D views' marks are drawn in: round, blended points and colours
// from the overlay decisions.

#include "views/logic/frame_overlays.h"

// Round, blended points of this size, until end_points.
void start_points(double size);
void end_points();
void gl_colour(const rgba_f &c);
// The outline of a box in window pixels, in the current colour and width.
void outline_box(const window_box &b);
