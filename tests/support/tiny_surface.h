#pragma once
// A surface of one triangle for object slot `object`, for tests that only need
// the object to have a surface. The caller deletes it, or drop_surfaces() does.

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <utility>
#include <vector>

inline surface_interp *tiny_surface(int object) {
  auto *s = new surface_interp(1, 0, 0, false, object, nullptr, from_mesh, -1);
  std::vector<point_t> points(3);
  points[1].pos = {1, 0, 0};
  points[2].pos = {0, 1, 0};
  s->fill_direct(points, {triangle_t{{0, 1, 2}, 0}});
  return s;
}

// A closed surface (a tetrahedron with edges `size` mm along the axes from the
// origin) for object slot `object`, for tests that need a surface to map over.
inline surface_interp *tiny_closed_surface(int object, double size = 1) {
  auto *s = new surface_interp(1, 0, 0, false, object, nullptr, from_mesh, -1);
  std::vector<point_t> p(4);
  p[1].pos = {size, 0, 0};
  p[2].pos = {0, size, 0};
  p[3].pos = {0, 0, size};
  s->fill_direct(
      p, {triangle_t{{0, 2, 1}, 0}, triangle_t{{0, 1, 3}, 0}, triangle_t{{0, 3, 2}, 0}, triangle_t{{1, 2, 3}, 0}});
  return s;
}

// Every surface out of the document, announced, and then deleted.
inline void drop_surfaces() {
  surface_interp **surfaces = res->RES_SURFACE->value;
  std::vector<surface_interp *> made;
  for (int i = 0; i < user_objects; ++i)
    if (surfaces[i]) made.push_back(std::exchange(surfaces[i], nullptr));
  if (!made.empty()) res->SURFACE->write(-1, -2, -2, -2);
  for (surface_interp *s : made)
    delete s;
}
