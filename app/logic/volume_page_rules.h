#pragma once
// The Volume page's rules that need no window: sorting and flipping the ten
// transfer-function rows, the display-quality items, the crop box and radius
// sliders, and how much of its volume rendering the 3D view must redo after a batch.

#include "core/volume_object.h"

#include <wx/string.h>

// ---- transfer-function rows ----------------------------------------------------------

// Flips (flip true) or sorts (flip false) one column of the ten rows in place: the
// opacity column, or the data-level column. A flip mirrors the enabled rows' values
// (255 - v) and leaves disabled rows alone. A sort exchanges whole rows so that the
// enabled rows come first in ascending order of their value (the low 32 bits of a
// level), the disabled ones after them; it is not stable.
void change_volume_properties(volume_object *rows, bool flip, bool opacity_column);

// ---- display quality -------------------------------------------------------------------

constexpr int volume_quality_items = 8;
extern const char *const volume_quality_names[volume_quality_items];
// The item that shows a stored quality: the quality itself, "High, linear" (5) for 8
// or more, and "Very low, linear" (0) for a negative one.
int volume_quality_item(long quality);

// ---- crop box and radius ---------------------------------------------------------------

// The least distance kept between an axis's low and high crop bound (0 to 100): one
// pixel of the images, 200 / (width + height + 1).
double volume_crop_gap(long width, long height);
struct crop_bounds {
  double low, high;
};
// The bounds after a low slider's position (0 to 999, tenths): the low bound held to
// 100 - gap at most, the high one pushed up to keep the gap.
crop_bounds crop_after_low(long position, crop_bounds now, double gap);
// The bounds after a high slider's position (1 to 1000): the high bound held to the
// gap at least, the low one pushed down to keep it.
crop_bounds crop_after_high(long position, crop_bounds now, double gap);
// A crop slider's position for a bound: tenths, rounded to the nearest.
int crop_slider_position(double bound);
// The landmark radius a slider position stands for, and back.
double radius_for_position(long position);
int radius_slider_position(double radius);

// ---- what the 3D view redoes ----------------------------------------------------------

enum class volume_update { none, redisplay, maps, volume };

// The states and changed marks the page's refresh decides by, after its own reset of
// the crop surface.
struct volume_page_batch {
  // states
  bool can_render = false;     // shader programs, more than one frame and positions
  bool frames_placed = false;  // at least one frame and positions
  bool object_colours = false; // "Use surface material settings"
  bool crop_surface = false;   // a crop surface (or all surfaces) chosen
  bool landmark_found = false; // the crop landmark names a landmark
  // changed marks
  bool data = false;     // frames, positions, windowing, masking, correction
  bool frames = false;   // the number of frames
  bool surfaces = false; // a surface built, changed or deleted
  bool objects = false;  // object records
  bool quality = false, translucency = false;
  bool appearance = false; // wetness, clarity, brightness, gradient, distance
  bool crop_box = false;   // a crop bound or cropping to the reslice plane
  bool landmark = false;   // the landmarks or the crop landmark
  bool radius = false;     // the radius or its inversion
  bool crop_surface_choice = false;
  bool invert_or_alpha = false; // "Show data outside surface" or "use alpha"
  bool antialias_or_colours = false;
  bool rows = false; // the transfer-function rows
};
// Exactly one of the three flags, or none: a new volume when the image data, their
// positions or the surface cropping changed, new maps when the transfer function,
// quality, translucency or the object colours used for cropping changed, otherwise a
// plain redraw, and nothing for a view that cannot render the volume.
volume_update volume_update_for(const volume_page_batch &b);
