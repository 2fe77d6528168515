#pragma once
// Masking the recorded data: a region drawn or grown with the Select tool on the
// frame view is applied to every frame alike, in frame pixels. Pixels outside it
// become 0, which from then on means no data (RES_MASKED_DATA counts the
// maskings). The question and the progress go through ui_port.

#include "core/contour.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/string.h>

class canvas_port;

// Frame pixels (xs, y) up to, not including, (xe, y) inside a mask region.
struct selection_run {
  long y = 0, xs = 0, xe = 0;
};

// The maximal runs of pixels of a width x height frame, row by row from the top
// and left to right, that lie in the box of `selection` (as its region map left
// it) with a value of at least 1 in `selection_map` (row-major over the box).
// Nothing without a map.
std::vector<selection_run> selection_runs(const contour_set &selection, const int16_t *selection_map, long width,
                                          long height);

// Masks the first `count` pixels of a frame `width` pixels wide in place: pixels
// outside the runs become 0; inside, 0 becomes 1 when lift_zeros is set, so that
// it is not taken for a masked pixel.
void mask_pixels(unsigned char *pixels, long long count, long width, const std::vector<selection_run> &runs,
                 bool lift_zeros);

// The masking question: DICOM frames are only masked until they are windowed again.
wxString masking_question(bool dicom);

// Asks whether to mask every frame with the region and does so on Yes. The
// region is `selection` when it holds a contour (a grown region), else a copy
// of `stroke` (a drawn one) put into it for the current frame. While the
// question is open `selection_map` holds the region map and `view` (when given)
// has been repainted, so that the view can show the region; afterwards the map
// is gone and `selection` is empty, whatever the answer. The masking clears the
// undo history: an undo could not bring the masked pixels back.
void mask_data_with_contour(contour_set &selection, const contour *stroke, std::unique_ptr<int16_t[]> &selection_map,
                            canvas_port *view);
