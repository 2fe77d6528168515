#pragma once
// What finishes the loading of image data and data files: recognising an
// evenly spaced stack, the half-pixel step of frame positions, and bringing a
// data file of an older program version up to date. The main window's methods
// of the same names call these.

#include <wx/string.h>

// Sets RES_ZSCALE to the signed frame spacing of an evenly spaced stack (0
// otherwise) and warns where that matters; with half_pixel, then moves the
// frames by half a pixel (frames only).
void check_for_image_stack(bool half_pixel);

// Warns when two frames of the image data `name` lie at exactly the same
// place: both are kept, and the user learns of it.
void check_frame_places(const wxString &name);

// Moves every frame's position back by half a pixel along its own x and y
// axes (a position here names the corner of the first pixel, image formats
// give its centre); with marks_too, also every landmark and curve point.
void correct_half_pixel_offset(bool marks_too);

// Brings the settings a data file of an older version implies to what this
// version expects, then marks the document with this version.
void update_resource_version();
