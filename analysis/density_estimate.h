#pragma once
// The global cortical density estimate: a histogram of measured peak
// densities over cortical mass (bin k about 150 k density units x mm) fitted
// by a cortex of true density a above a background c, blurred by a Gaussian of
// s mm, whose peak is c + a erf(T / (2 sqrt 2 s)) at true thickness T = 150 k / a.

#include <array>

constexpr long density_bins = 400;

// The histogram the residual function reads, valid within one fit.
extern std::array<double, density_bins> static_w; // bin weights in use, 0 for a rejected bin
extern double *static_wd;                         // per bin, sum of w b
extern double *static_wdd;                        // per bin, sum of w b^2
extern double static_max_bin;                     // one past the highest bin holding data

// erf(k / 100) rounded to six decimals, k = 0 .. 299.
const std::array<double, 300> &peak_blur_table();

// The residual function handed to dq_lmdif: x = (a, c, s).
int density_error(long *m, long *n, double *x, double *fvec, long *iflag);

// Results 4-9 and 15 of an estimation (the mapping's cells).
struct density_results {
  double *density, *density_var, *background, *background_var, *blur, *blur_var, *quality;
};

// Fits the model to the histogram (bin weights `bin_weight`, sums already in
// static_wd, static_wdd and static_max_bin). Returns the status: 0-3 a valid
// estimate, 4 not enough information, 5 a failed fit. The results are
// written only for a converged fit; quality is 0 unless the estimate is valid.
long fit_global_density(const double *bin_weight, const density_results &r);
