#pragma once
// Masking every recorded frame with a region of the frame view's Select tool.

#include "core/contour.h"

class canvas_port;

// Called when a mask region is ready: either grown (its contours in `selection`)
// or drawn by hand (`selection` empty, the region in `drawn`, more than two
// points). Asks whether to mask, masks every frame outside the region, and
// leaves `selection` empty whatever the answer. `view` repaints the frame view
// while the question shows the region.
void review_mask_all_frames(contour_set &selection, const contour *drawn, canvas_port &view);
