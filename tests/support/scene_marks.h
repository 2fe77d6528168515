#pragma once
// What the views' drawing tests put on a plane and look for in the pixels: a
// sphere as an object's surface, and colours near enough to a mark's.

#include "resources/res_catalogue.h"
#include "surface/cut_meshes.h"
#include "surface/surface_interp.h"

#include <cstdlib>
#include <wx/colour.h>

// A sphere of radius r cm about c as object i's surface.
inline void sphere_surface(int i, vertex3d c, double r) {
  test_mesh m = icosphere(4, r);
  for (point_t &p : m.points)
    p.pos += c;
  auto *s = new surface_interp(1, 0, 0, false, i, nullptr, from_mesh, -1);
  s->fill_direct(m.points, m.triangles);
  res->RES_SURFACE->read(nullptr)[i] = s;
}

// A test for colours within `tolerance` (summed over red, green and blue) of `want`.
inline auto close_to(colour_t want, int tolerance = 60) {
  return [=](const wxColour &c) {
    return std::abs(c.Red() - want.r) + std::abs(c.Green() - want.g) + std::abs(c.Blue() - want.b) <= tolerance;
  };
}
