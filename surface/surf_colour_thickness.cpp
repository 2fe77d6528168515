#include "surface/surf_vertex_arrays.h"
#include "surface/surface_interp.h"

void surface_interp::colour_thickness(long kind, double **vals, double **offs, double **errs) {
  for (double **out : {vals, offs, errs})
    if (out) *out = nullptr;
  switch (colouring_of(measure_shown(), compound_depth)) {
  case surface_colouring::thickness:
    // The measure's colour indices were written with its shown values and
    // stay until the measure is coloured again.
    break;
  case surface_colouring::compounded:
    colour_points();
    break;
  case surface_colouring::plain:
    for (int64_t i = 0; i < surf.np; ++i)
      surf.points[i].grey = 0;
    break;
  }
}
