// The global density fit over the estimation histogram.

#include "analysis/density_estimate.h"

#include "core/dq_lmder.h"

#include <cmath>
#include <vector>

std::array<double, density_bins> static_w{};
double *static_wd = nullptr;
double *static_wdd = nullptr;
double static_max_bin = 0;

const std::array<double, 300> &peak_blur_table() {
  // Filled once, on the first call, then shared by the fit and the plotted curve.
  static const std::array<double, 300> table = [] {
    std::array<double, 300> t{};
    for (int k = 0; k < 300; ++k)
      t[(size_t)k] = std::round(std::erf(k / 100.0) * 1e6) / 1e6;
    return t;
  }();
  return table;
}

int density_error(long *, long *n, double *x, double *fvec, long *iflag) {
  for (long i = 0; i < *n; ++i)
    if (std::isnan(x[i])) {
      *iflag = -1;
      return 0;
    }
  const std::array<double, 300> &peak = peak_blur_table();
  const double a = x[0], c = x[1], s = x[2];
  const long bins = (long)static_max_bin;
  for (long k = 0; k < bins; ++k) {
    const double w = static_w[(size_t)k];
    if (w == 0) {
      fvec[k] = 0;
      continue;
    }
    // The index is 100 T / (2 sqrt 2 s) with T = 150 k / a: a = 1400, s = 1, k = 10 gives 37.88,
    // so E mixes 0.12 of entry 37 with 0.88 of entry 38. For a non-positive a or s the other
    // branch puts every k above 0 past the table's end, which makes E an unblurred step.
    const double u = a > 0 && s > 0 ? 150.0 * k / (a * std::sqrt(2.0) * s) / 0.02 : 1000.0 * k / 0.02;
    const double fj = std::floor(u);
    double E;
    if (k == 0 || fj < 0)
      E = 0;
    else if (fj > 298)
      E = 1;
    else {
      const long j = (long)fj;
      E = peak[(size_t)j] * (1 - (u - fj)) + peak[(size_t)j + 1] * (u - fj);
    }
    fvec[k] = (static_wd[k] / w - a * E - c) * w;
  }
  // Three extra residuals act as soft walls: close to 0 for ordinary values, they grow steeply as
  // a falls below 0, a passes 5000 or s falls towards 0. For example a = 5003 adds 1000 and s = 0
  // adds 1.
  fvec[bins] = std::pow(10.0, -a);
  fvec[bins + 1] = std::pow(10.0, a - 5000);
  fvec[bins + 2] = std::pow(10.0, -10 * s);
  return 0;
}

long fit_global_density(const double *bin_weight, const density_results &r) {
  double x[3] = {1400, 0, 1}, tol = 1e-8, covar[9] = {};
  for (long k = 0; k < density_bins; ++k)
    static_w[(size_t)k] = bin_weight[k];
  // Three unknowns need more than three bins; written as a negation, the test also turns away a
  // NaN.
  if (!(static_max_bin > 3)) {
    *r.quality = 0;
    return 4;
  }
  const long bins = (long)static_max_bin;
  long m = bins + 3, n = 3, status = 0;
  std::vector<double> fvec((size_t)m);
  // Residuals per unit weight, so that rejection compares densities.
  auto unweight = [&] {
    for (long k = 0; k < bins; ++k)
      if (static_wd[k] > 0 && static_w[(size_t)k] != 0) fvec[(size_t)k] /= static_w[(size_t)k];
  };
  dq_lmdif(density_error, &m, &n, x, fvec.data(), &tol, &status, nullptr);
  unweight();
  for (int round = 0; round < 3; ++round) {
    double largest = 0;
    for (long k = 0; k < bins; ++k)
      if (static_w[(size_t)k] != 0) largest = std::max(largest, std::fabs(fvec[(size_t)k]));
    // With a largest residual of 200, bins above 100 are dropped, so the worst bin goes unless all
    // residuals are 0. A dropped bin stays out of later rounds, and the next fit starts from the
    // current x.
    for (long k = 0; k < bins; ++k)
      if (static_w[(size_t)k] != 0 && std::fabs(fvec[(size_t)k]) > largest / 2) static_w[(size_t)k] = 0;
    dq_lmdif(density_error, &m, &n, x, fvec.data(), &tol, &status, round == 2 ? covar : nullptr);
    unweight();
  }
  if (status < 0) status = 5;
  if (status > 3) {
    *r.quality = 0;
    return status;
  }
  *r.density = x[0] + x[1];
  *r.density_var = covar[0];
  *r.background = x[1];
  *r.background_var = covar[4];
  *r.blur = x[2];
  *r.blur_var = covar[8];
  *r.quality = 0;
  if (*r.background >= *r.density || *r.density - *r.background >= 5000 || *r.density_var == 0 ||
      *r.background_var == 0 || *r.blur <= 0 || *r.blur_var == 0)
    return 4;
  double sum = 0;
  // Rejected bins add 0, as density_error left them, but still count in the divisor.
  for (long k = 0; k < bins; ++k)
    sum += fvec[(size_t)k] * fvec[(size_t)k];
  *r.quality = std::sqrt(sum / static_max_bin);
  return status;
}
