#pragma once
// A surface of one triangle for object slot `object`, for tests that only need
// the object to have a surface. The caller deletes it.

#include "surface/surface_interp.h"

inline surface_interp *tiny_surface(int object) {
  auto *s = new surface_interp(1, 0, 0, false, object, nullptr, from_mesh, -1);
  std::vector<point_t> points(3);
  points[1].pos = {1, 0, 0};
  points[2].pos = {0, 1, 0};
  s->fill_direct(points, {triangle_t{{0, 1, 2}, 0}});
  return s;
}
