#include "volume/value_scale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double top = 65535; // the highest stored value

// Whether x is a whole number, up to the rounding of the quotients that give it.
bool whole(double x) { return std::fabs(x - std::round(x)) <= 1e-9 * std::max(1.0, std::fabs(x)); }

// The common grid of the ranges: the finest of their steps, when every other
// step is a whole number of it and every origin lies on it.
bool common_grid(const std::vector<value_range> &ranges, double *step, double *origin) {
  const value_range *finest = nullptr;
  for (const value_range &r : ranges) {
    if (!(r.grid_step != 0) || !std::isfinite(r.grid_step) || !std::isfinite(r.grid_origin)) return false;
    if (!finest || std::fabs(r.grid_step) < std::fabs(finest->grid_step)) finest = &r;
  }
  *step = std::fabs(finest->grid_step);
  *origin = finest->grid_origin;
  for (const value_range &r : ranges)
    if (!whole(r.grid_step / *step) || !whole((r.grid_origin - *origin) / *step)) return false;
  return true;
}

// Whether s holds lo to hi within the stored values.
bool holds(const value_scale &s, double lo, double hi) {
  return s.step > 0 && std::isfinite(s.step) && std::isfinite(s.base) && s.base <= lo &&
         (hi - s.base) / s.step <= top * (1 + 1e-12);
}

} // namespace

value_scale scale_holding(const std::vector<value_range> &ranges, const value_scale *preferred, bool *exact) {
  bool held_exactly = true;
  value_scale picked;
  if (!ranges.empty()) {
    double lo = ranges.front().lo, hi = ranges.front().hi;
    for (const value_range &r : ranges) {
      lo = std::min(lo, r.lo);
      hi = std::max(hi, r.hi);
    }
    double g = 0, origin = 0;
    bool on_grid = common_grid(ranges, &g, &origin);
    if (on_grid) {
      // The grid value at lo (lo lies on the grid), and how many steps span the values.
      picked = {g, origin + std::round((lo - origin) / g) * g};
      on_grid = std::round((hi - picked.base) / g) <= top;
    }
    if (!on_grid) {
      held_exactly = hi == lo;
      picked = {held_exactly ? 1 : (hi - lo) / top, lo};
    }
    // The preferred scale, when it holds the values as exactly: on the grid
    // (a grid of a whole fraction of its step holds it too), or, between
    // values on no common grid, in steps no coarser.
    if (preferred && holds(*preferred, lo, hi)) {
      const value_scale &p = *preferred;
      bool as_exact = p.step <= picked.step;
      if (held_exactly)
        as_exact = on_grid ? whole(g / p.step) && whole((origin - p.base) / p.step) : whole((lo - p.base) / p.step);
      if (as_exact) picked = p;
    }
  }
  if (exact) *exact = held_exactly;
  return picked;
}
