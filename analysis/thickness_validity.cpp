// Whether an estimate measured a cortex on its own line: the one test every
// technique's estimate passes before it counts as a measurement (and so
// before any average is taken over a surface). The estimate is judged by the
// line's samples alone, never by what the rest of the scan holds: they lie in
// the data, the model explains them within the noise they show, the cortex
// stands out from that noise, and the thickness is determined.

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
// standard deviations of the samples' noise.
constexpr double noise_band = 3;
// A model explains the samples when its residual, averaged over a pixel
// either side and weighted as the fit weighs the samples, lies within this
// many times the noise such an average keeps: a right model leaves less than
// that noise, a layer it lacks, a plate's blur or the edge of the data twice
// it and more.
constexpr double misfit_band = 1.6;
// An edge is sharp when its blur is at most this many pixels wide; bicubic
// interpolation rings by about this share of a sharp edge's rise.
constexpr double sharp_edge = 0.5, ringing = 0.05;
// The model's own accuracy, as a share of the cortex's rise, on a profile
// without noise: the lines cross a curved surface, and the blur of a curved
// layer is no blurred step.
constexpr double accuracy = 0.002;
// The thickness is determined when the noise lets it spread (two standard
// deviations, as the uncertainties are given) by less than itself: a cortex
// measured clear of none at all.
constexpr double spread_share = 1;
// ...and, where the cortex's density was fitted, when no trade of a fifth of
// the thickness against the density explains the samples as well within
// their noise: the density unknown, such a cortex's thickness is not known.
constexpr double trade_share = 0.2;

// The noise of a profile given rather than sampled (no lines beside it to
// compare): the robust spread of the differences of the residuals a pixel
// apart (the model, and so every edge, taken out). Either way never below
// the spread of the store's own step, which a quiet scan shows where most
// neighbouring pixels hold the same code.
double line_noise(const double *residual, const std::vector<char> &in, long lag, double step) {
  std::vector<double> diff;
  const long n = (long)in.size();
  for (long k = 0; k + lag < n; ++k)
    if (in[(size_t)k] && in[(size_t)(k + lag)]) diff.push_back(std::fabs(residual[k + lag] - residual[k]));
  double spread = 0;
  if (!diff.empty()) {
    std::nth_element(diff.begin(), diff.begin() + (long)diff.size() / 2, diff.end());
    spread = 1.4826 * diff[diff.size() / 2] / std::sqrt(2.0);
  }
  return std::max(spread, std::fabs(step) / std::sqrt(12.0));
}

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

  // The model explains the line's samples within the noise they show (a
  // sample at the invalid value holds none).
  std::vector<double> residual((size_t)n);
  for (long k = 0; k < n; ++k) {
    residual[(size_t)k] = d[k] - model[(size_t)k];
    in[(size_t)k] = in[(size_t)k] && d[k] > s.invalid;
  }
  const long lag = std::max(1L, std::lround(sf * (s.xscale + s.yscale) / 2));
  const double noise = sampled_noise > 0 ? std::max(sampled_noise, std::fabs(s.hum) / std::sqrt(12.0))
                                         : line_noise(residual.data(), in, lag, s.hum);
  double ratio = 0;
  // The model as fitted: a blur the user gave is the user's to answer for.
  const bool blur_fitted = blur_known && blur_error != held_fixed;
  if (blur_fitted) {
    // The residual averaged over a pixel either side: the noise averages
    // away, as does the ripple of interpolation between pixels, while a
    // layer the model lacks, or any other misfit, stays.
    double sum = 0, weights = 0;
    for (long k = 0; k < n; ++k) {
      if (!in[(size_t)k]) continue;
      double local = 0;
      long count = 0;
      for (long j = std::max(0L, k - lag); j <= std::min(n - 1, k + lag); ++j)
        if (in[(size_t)j]) local += residual[(size_t)j], ++count;
      local /= (double)count;
      const double w = weight[(size_t)k] * weight[(size_t)k];
      sum += w * local * local, weights += w;
    }
    // Bicubic interpolation cannot follow an edge sharper than a pixel: it
    // rings by some hundredths of the edge's rise on either side. The model
    // is held to that where the blur it found is below a pixel's width.
    const double pixels = std::fabs(blur) / ((s.xscale + s.yscale) / 2);
    const double sharp = pixels <= sharp_edge ? 1 : std::exp(-std::pow((pixels - sharp_edge) / sharp_edge * 2, 2));
    const double rise = std::max(std::fabs(density_b - density_a), std::fabs(density_b - density_c));
    const double averaged = noise * std::sqrt(2.0 / (double)(2 * lag + 1));
    const double allowed =
        std::sqrt(averaged * averaged + std::pow(accuracy * rise, 2) + std::pow(ringing * rise * sharp, 2));
    ratio = weights > 0 ? std::sqrt(sum / weights) / allowed : HUGE_VAL;
  }
  if (blur_fitted && !(ratio <= misfit_band)) return fit_refusal::misfit;

  // The cortex stands out from both layers by more than the noise: its
  // brightest sample, and the level measured for it (a cortex a few noise
  // widths above its neighbours, spread over millimetres, is a swell of
  // the noise); and it spans at least half a step between samples: a sliver
  // thinner than that is a bump of noise the samples cannot place.
  const double rise_out = dark ? density_a - peak : peak - density_a;
  const double rise_in = dark ? density_c - peak : peak - density_c;
  const double level_out = dark ? density_a - density_b : density_b - density_a;
  const double level_in = dark ? density_c - density_b : density_b - density_c;
  if (!(rise_out > noise_band * noise && rise_in > noise_band * noise && level_out > noise_band * noise &&
        level_in > noise_band * noise && inner_edge - outer_edge >= 0.5 / sf))
    return fit_refusal::no_cortex;

  // The thickness is determined: the noise leaves it little room, by the
  // fit's covariance and along the trade against the density. The fit
  // weighs the samples through a window, the cortex's with its weight there;
  // neighbouring samples, about two a pixel, share their noise.
  const long middle = std::clamp((long)std::lround((outer_edge + inner_edge) / 2 * sf), 0L, n - 1);
  const double spread =
      thickness_spread == no_estimate ? 0 : thickness_spread * noise * weight[(size_t)middle] * std::sqrt(2.0);
  const double traded = trade_spread == no_estimate ? 0 : trade_spread;
  const double thick = inner_edge - outer_edge;
  if (thickness_spread != no_estimate && !(2 * spread <= spread_share * thick && 2 * traded <= trade_share * thick))
    return fit_refusal::undetermined;
  return fit_refusal::none;
}
