#include "surface/surf_vertex_arrays.h"
#include "surface/surface_interp.h"

void surface_interp::colour_thickness(long kind, double **vals, double **offs, double **errs) {
  for (double **out : {vals, offs, errs})
    if (out) *out = nullptr;
  shown_kind = kind;
  if (errs && surf.np > 0) {
    // Until smoothing weights exist the errors are the measure's own; a
    // missing measure or error has none (1e10).
    const double *values[] = {vertex_thickness.get(), vertex_density.get(),       vertex_density.get(),
                              vertex_blur.get(),      vertex_endocortical.get(),  vertex_inner_density.get(),
                              vertex_outer_gap.get(), vertex_outer_density.get(), vertex_inner_gap.get(),
                              vertex_offset.get()};
    const double *errors[] = {vertex_thickness_error.get(),    vertex_thickness_error.get(),
                              vertex_thickness_error.get(),    vertex_blur_error.get(),
                              vertex_endocortical_error.get(), vertex_inner_density_error.get(),
                              vertex_outer_gap_error.get(),    vertex_inner_density_error.get(),
                              vertex_inner_gap_error.get(),    vertex_thickness_error.get()};
    const bool known = kind >= 0 && kind <= 9;
    const double *v = known ? values[kind] : nullptr, *e = known ? errors[kind] : nullptr;
    *errs = new double[surf.np];
    for (int64_t i = 0; i < surf.np; ++i)
      (*errs)[i] = v && e ? e[i] : 1e10;
  }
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
