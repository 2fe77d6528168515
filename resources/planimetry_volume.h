#pragma once
// The planimetric volume of an object in the loaded document: the frame poses
// of the frame buffer, the probe calibration RES_XTRANS ... RES_ROLL and the
// pixel sizes RES_XSCALE, RES_YSCALE (read without subscribing).

#include "core/planimetry.h"

double planimetry_volume(contour_object *object);

// The Draw page's cache of each object's volume: the planimetric volume of
// objects 0 to count - 1, and 0 for those from count up to the last user object.
void cache_planimetric_volumes(long count);
