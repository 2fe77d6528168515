#include "views/logic/frame_masking.h"

// Masking is not built yet: nothing is masked and the editor drops the region.
void review_mask_all_frames(contour_set &, const contour *, canvas_port &) {}
