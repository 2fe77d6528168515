// Whether an estimate measured a cortex in the scan's own data: the one test
// every technique's estimate passes before it counts as a measurement (and
// so before any average is taken over a surface).

#include "analysis/thickness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How far an edge's blur reaches, in Gaussian widths.
constexpr double edge_reach = 2;
// Where an estimate has no blur, its edge ends where the data fall by less
// than this share of the cortex's contrast from one sample to the next.
constexpr double edge_fall = 0.01;
// A cortex stands out from the layers beside it by more than this many
// standard deviations of the scan's noise: a line through even tissue fits
// bumps of noise up to about four.
constexpr double noise_band = 5;
// A measured level may lie beyond the scan's own values by this share of
// their range: a blur-corrected cortex lies somewhat above the brightest
// sample, one far beyond any value the scan holds is no measurement of it.
constexpr double level_margin = 0.5;

} // namespace

fit_refusal thickness::check_fit() const {
  const long n = num_samples;
  if (n < 2) return fit_refusal::outside;
  const double sf = step_factor;
  const double *d = profile.data();
  const thickness_settings &s = settings;
  const double last = (double)(n - 1);
  // The samples that hold data and that the estimate fitted (metal aside).
  std::vector<char> in((size_t)n);
  for (long k = 0; k < n; ++k)
    in[(size_t)k] = !outside[(size_t)k] && k >= fitted_first && k <= fitted_last;
  // The point itself.
  if (outside[(size_t)std::clamp((long)std::lround(last * point_fraction), 0L, n - 1)]) return fit_refusal::outside;

  const double x0 = outer_edge * sf, x1 = std::max(inner_edge, endo_edge) * sf;
  const double sigma = blur * sf / direction.dot(normal);
  if (!std::isfinite(sigma) || !std::isfinite(x0) || !std::isfinite(x1)) return fit_refusal::outside;
  // The cortex as the data show it: its most extreme sample.
  const bool dark = density_b < density_a;
  double peak = dark ? HUGE_VAL : -HUGE_VAL;
  for (long k = (long)std::clamp(std::floor(x0), 0.0, last); k <= (long)std::clamp(std::ceil(x1), 0.0, last); ++k)
    if (in[(size_t)k]) peak = dark ? std::min(peak, d[k]) : std::max(peak, d[k]);
  if (!std::isfinite(peak)) return fit_refusal::outside;
  const auto beyond = [&](double v, double level) { return dark ? v < level : v > level; };

  // How far each edge reaches: two widths of the blur the estimate found or
  // was given (with the slice's), or for a threshold, which finds none, as
  // far as the data go on falling from the cortex towards the layer.
  const auto climb = [&](double edge, double level, long step) {
    const double fall = edge_fall * std::fabs(peak - level);
    long k = (long)std::clamp(step < 0 ? std::floor(edge) : std::ceil(edge), 0.0, last);
    while (k + step >= 0 && k + step < n && in[(size_t)(k + step)] && beyond(d[k], d[k + step] + (dark ? -fall : fall)))
      k += step;
    return std::fabs(k - edge);
  };
  const double blurred = edge_reach * std::fabs(sigma) + std::fabs(slice_blur * sf * 0.5);
  const bool blur_known = blur_error != no_estimate;
  const double reach_out = blur_known ? blurred : climb(x0, density_a, -1);
  const double reach_in = blur_known ? blurred : climb(x1, density_c, 1);
  // The cortex with its blurred edges lies in the data.
  const long from = (long)std::clamp(std::floor(x0 - reach_out), 0.0, last),
             to = (long)std::clamp(std::ceil(x1 + reach_in), 0.0, last);
  for (long k = from; k <= to; ++k)
    if (outside[(size_t)k]) return fit_refusal::outside;

  // Each layer beside the cortex shows in the data beyond the edge's reach
  // over at least one width of the blur (and a pixel, two samples).
  long outer_seen = 0, inner_seen = 0;
  for (long k = 0; k < n; ++k) {
    outer_seen += in[(size_t)k] && k < x0 - reach_out;
    inner_seen += in[(size_t)k] && k > x1 + reach_in;
  }
  const auto enough = [](long seen, double reach) { return seen >= std::max(2.0, std::ceil(reach / edge_reach)); };
  if (!enough(outer_seen, reach_out) || !enough(inner_seen, reach_in)) return fit_refusal::outside;

  // The levels measured lie near the scan's own values.
  const double range = s.data_high - s.data_low;
  const auto held = [&](double v) {
    return !std::isfinite(range) || (v >= s.data_low - level_margin * range && v <= s.data_high + level_margin * range);
  };
  if ((measured_a && !held(density_a)) || (measured_b && !held(density_b)) || (measured_c && !held(density_c)))
    return fit_refusal::levels;

  // The cortex stands out from both layers by more than the noise.
  const double rise_out = dark ? density_a - peak : peak - density_a;
  const double rise_in = dark ? density_c - peak : peak - density_c;
  if (!(rise_out > noise_band * s.noise && rise_in > noise_band * s.noise)) return fit_refusal::no_cortex;
  return fit_refusal::none;
}
