// The density estimate's text and plot series.

#include "analysis/density_plot.h"

#include "analysis/density_estimate.h"
#include "core/file_name_part.h"

#include <array>
#include <cmath>
#include <wx/filename.h>

namespace {

// 2 sqrt(2 ln 2), the ratio of a Gaussian's full width at half maximum to its sigma.
constexpr double fwhm_of_sigma = 2.3548;

// Mean and spread of one bin.
void bin_stats(const double *W, const double *S, const double *Q, long i, double *mean, double *spread) {
  // A rejected bin carries a negative weight, so only its size is used; both callers skip a zero
  // weight, which would divide by 0. W = -2, S = 2000, Q = 2020000 gives mean 1000 and spread 100.
  const double w = std::fabs(W[i]);
  const double m = S[i] / w;
  // Rounding can leave this slightly below 0 when a bin's values agree; it is then passed on as it
  // is, since its square root would be NaN.
  const double v = Q[i] / w - m * m;
  *mean = m;
  *spread = v > 0 ? std::sqrt(v) : v;
}

} // namespace

wxString density_result_text(const density_estimate_result &r, const wxString &units) {
  // The +/- figures are two standard deviations: a variance of 100 prints as 20.
  return wxString::Format("Estimated real cortical density is %.0lf+/-%.0lf %s (background %.0lf+/-%.0lf %s). "
                          "\nEstimated FWHM blur is %.2lf (modelled) or %.2lf mm (in), %.2lf mm (out).",
                          r.density, 2 * std::sqrt(r.density_var), units, r.background, 2 * std::sqrt(r.background_var),
                          units, fwhm_of_sigma * r.blur, fwhm_of_sigma * r.blur_in, fwhm_of_sigma * r.blur_out);
}

wxString density_question(const density_estimate_result &r) {
  if (std::sqrt(r.density_var) > 40 || r.density - r.background > 5000)
    return "\n\nThese results are unlikely to be accurate.\nConfirm using the graphical results?";
  return "\n\nShow graphical results?";
}

double theoretical_peak(double x, double density, double background, double blur) {
  const std::array<double, 300> &P = peak_blur_table();
  const double t = x / (std::sqrt(2.0) * blur);
  const double a = t / 0.02;
  const double k = std::floor(a);
  if (k < 0) return background;
  // Entry k + 1 is read as well, so 298 is the last usable index; beyond it erf is practically 1
  // and the peak reaches the full density.
  if (k > 298) return density;
  const double f = a - k;
  const size_t j = (size_t)k;
  return background + (density - background) * ((1 - f) * P[j] + f * P[j + 1]);
}

density_plot_series estimate_series(const double *W, const double *S, const double *Q, long last,
                                    const density_estimate_result &r) {
  density_plot_series out;
  const double rho = r.density, beta = r.background;
  for (long i = 0; i <= last; ++i) {
    if (W[i] == 0) continue;
    double m = 0, s = 0;
    bin_stats(W, S, Q, i, &m, &s);
    // Apparent mass over contrast gives thickness: bin 28 with density 1400 and background 0 lies
    // at 4200 / 1400 = 3 mm. The two densities must differ.
    const double x = 150.0 * (double)i / (rho - beta);
    (W[i] > 0 ? out.used : out.outlier).add(x, m);
    out.lower.add(x, m - s);
    out.upper.add(x, m + s);
    out.presumed.add(x, rho);
    // Bin 0 bypasses the model, where zero thickness with zero blur would divide 0 by 0.
    out.theoretical.add(x, i == 0 ? beta : theoretical_peak(x, rho, beta, r.blur));
  }
  return out;
}

raw_plot_series raw_series(const double *W, const double *S, const double *Q, long last) {
  raw_plot_series out;
  for (long i = 0; i <= last; ++i) {
    if (W[i] == 0) continue;
    double m = 0, s = 0;
    bin_stats(W, S, Q, i, &m, &s);
    const double x = 150.0 * (double)i / 1000;
    out.measurement.add(x, m);
    out.lower.add(x, m - s);
    out.upper.add(x, m + s);
  }
  return out;
}

long last_filled_bin(const double *W, long bins) {
  // Rejected bins, being negative, do not count. Bin 0 needs no test, as the result is 0 whether
  // it is filled or not.
  for (long i = bins - 1; i > 0; --i)
    if (W[i] > 0) return i;
  return 0;
}

wxString density_image_path(const wxString &data_file, const wxString &object_name, bool one_object) {
  const wxFileName data(data_file);
  wxString name = data.GetName();
  if (one_object) name += "_" + file_name_part(object_name);
  return data.GetPathWithSep() + name + "_density.png";
}
