#pragma once
// The caliper pair of the 2D views, the value of RES_CALIPERS. The store only
// copies it whole; the views place and read the points.

#include "core/geometry.h"

#include <cstdint>

struct calipers_t {
  vertex2d first;  // pixels of the image of the view that set it
  vertex2d second; // same units
  bool first_set = false;
  bool second_set = false;
  int32_t view = 0; // 0 frame view, 1 reslice view, 2 corner view
};
