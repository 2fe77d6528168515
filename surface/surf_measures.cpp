// Queries on the measures mapped over a surface: weighted averages and the
// conversion of an estimation run's masses into thicknesses.

#include "core/no_value.h"
#include "surface/surface_interp.h"

namespace {
using stored_values::none;
}

bool surface_interp::calc_average_thickness(const double *values, const double *errs, double &sum,
                                            double &weight) const {
  if (!values || !errs) return false;
  sum = weight = 0;
  for (int64_t i = 0; i < surf.np; ++i) {
    const double e = errs[i];
    if (e == none || !(e > 0)) continue;
    sum += values[i] / (e * e);
    weight += 1 / (e * e);
  }
  return true;
}

void surface_interp::correct_fwhm_thickness(double density) {
  if (!surf.points || !surf.triangles || surf.np <= 0 || surf.nt <= 0 || !fwhm_pending || !vertex_thickness ||
      !vertex_density || !vertex_thickness_error)
    return;
  for (int64_t i = 0; i < surf.np; ++i) {
    if (vertex_thickness_error[i] == none) continue;
    vertex_thickness[i] /= density - vertex_density[i];
    vertex_density[i] = density;
  }
  fwhm_pending = false;
}
