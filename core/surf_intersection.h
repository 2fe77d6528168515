#pragma once
// One hit of a line on a surface: where it is, the surface normal there and the
// mesh vertex nearest to it. Curves keep their points as these records; a point
// read from a file has no vertex and carries 0.

#include "core/geometry.h"

#include <cstdint>

struct surf_intersection_t {
  vertex3d pos;    // world position (cm)
  vertex3d normal; // unit surface normal (zero where none could be formed)
  int64_t vertex = 0;
};
