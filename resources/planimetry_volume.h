#pragma once
// The planimetric volume of an object in the loaded document: the frame poses
// of the frame buffer, the probe calibration RES_XTRANS ... RES_ROLL and the
// pixel sizes RES_XSCALE, RES_YSCALE (read without subscribing).

#include "core/planimetry.h"

double planimetry_volume(contour_object *object);
