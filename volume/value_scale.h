#pragma once
// The one rule by which a reader holds data values in the 16-bit frame store:
// a stored value p means step x p + base. Values that lie on a common grid
// (the whole numbers of integer samples, the steps of a rescale) are held
// exactly when 65536 grid steps span them; any other values are held by 65535
// equal steps from the lowest to the highest. Every reader that meets values
// beyond its format's plain 16-bit form (float or 32-bit samples, a negative
// scale, frames scaled apart) picks its scale here. Nothing here logs or
// touches the store.

#include <vector>

struct value_scale {
  double step = 1; // data units per stored step, above 0
  double base = 0; // the data value of stored 0
  bool operator==(const value_scale &o) const { return step == o.step && base == o.base; }
};

// Values from lo to hi (lo <= hi, finite). On a grid when grid_step > 0: every
// value is grid_origin plus a whole number of grid_step (grid_step may be
// negative, as a negative rescale slope gives).
struct value_range {
  double lo = 0, hi = 0;
  double grid_step = 0, grid_origin = 0;
};

// The scale that holds every value of every range. preferred, when given, is
// taken whenever it holds them all as exactly as the scale picked would.
// exact (when given) tells whether every value is held exactly.
value_scale scale_holding(const std::vector<value_range> &ranges, const value_scale *preferred = nullptr,
                          bool *exact = nullptr);

// The stored 16-bit value whose data value (slope x stored + intercept) is
// nearest to value, held within 0 to 65535 (0 for a value that is not a number).
// Halves round away from 0, as std::round does, without its call: readers
// convert every sample of a volume through it. Below 65535.5 the whole part
// and what is left of x are exact.
inline unsigned short stored_value_nearest(double value, double slope, double intercept) {
  const double x = (value - intercept) / slope;
  if (!(x >= 0)) return 0; // NaN too, from a slope of 0
  if (x >= 65535.5) return 65535;
  const long long whole = (long long)x;
  return (unsigned short)(whole + (x - (double)whole >= 0.5));
}
inline unsigned short stored_value_nearest(double value, const value_scale &s) {
  return stored_value_nearest(value, s.step, s.base);
}
