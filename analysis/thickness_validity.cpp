// Whether an estimate measured a cortex on its own line: the one test every
// technique's estimate passes before it counts as a measurement (and so
// before any average is taken over a surface). The estimate is judged by the
// line's samples alone, never by what the rest of the scan holds: they lie in
// the data, the model explains them within the noise they show wherever the
// cortex's fit depends on them, the cortex stands out from that noise, and
// the line determines the thickness to one stated precision.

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
// either side, lies within this many times the noise such an average keeps
// (over every sample the model claims, alike): a right model leaves less than
// that noise, a layer it lacks, a plate's blur or the edge of the data twice
// it and more.
constexpr double misfit_band = 1.6, doubt_band = 2.5;
// Beyond the part of the line the cortex's fit depends on, a residual above
// this many times that noise shows something the model lacks; the part
// judged then ends where the average first strays this far.
constexpr double quiet_band = 1.3, stray_band = 2.5;
// An edge is sharp when its blur is at most this many pixels wide; bicubic
// interpolation rings by about this share of a sharp edge's rise.
constexpr double sharp_edge = 0.5, ringing = 0.05;
// The model's own accuracy, as a share of the cortex's rise, on a profile
// without noise: the lines cross a curved surface, and the blur of a curved
// layer is no blurred step.
constexpr double accuracy = 0.002;
// The rise of the weighted squares, in units of the samples' noise, that two
// standard deviations of one quantity allow; and a rise that rules a value
// out however far it lies (the samples rise ever more slowly towards the
// densest cortex, which a far density reaches).
constexpr double two_deviations = 4, ruled_out = 50;
// A richer model explains the samples clearly better where it lowers their
// weighted squares by this many noise variances (two more quantities fitted).
constexpr double clearly_better = 12;
// A level outside the cortex below this (HU) is no tissue: air, or a lung.
constexpr double no_tissue = -400;

// What a probe's fit says of the estimate's thickness, moved by `moved`
// (cm) with the weighted squares risen by `rise` noise variances: a fit that
// moves it by less than half the precision says nothing; a richer model that
// explains the samples clearly better shows a layer the estimate lacks; one
// whose samples rise less than they would over a thickness whose two
// standard deviations are the precision (4 (moved / precision)^2 noise
// variances, and less than the rise that rules a value out however far it
// lies) leaves the thickness open.
fit_refusal judge_probe(double moved, double rise, bool richer) {
  if (moved < thickness_precision / 2) return fit_refusal::none;
  if (richer && rise < -clearly_better) return fit_refusal::misfit;
  const double off = moved / thickness_precision;
  return rise < ruled_out && rise < two_deviations * off * off ? fit_refusal::undetermined : fit_refusal::none;
}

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

// Whether some density of the cortex from the layer beside it up to the top
// of the store lets the samples from..to leave the thickness open by more
// than the precision: the thickness is then not determined, however small
// the fit's own covariance (taken at one point of what may be a long, flat
// valley) makes it look. The densities are tried at thicknesses the
// precision, then twice and four times as far each way, and so on; a
// thickness moved by m is open where the samples rise less over it than
// they would over a thickness whose two standard deviations are the
// precision (4 (m / precision)^2 noise variances, and 50 at the most; a
// density that explains them better than the fit itself leaves it open
// too). The samples may rule out the densities between the fit's and one
// farther off that explains them as well, so each side runs to the end of
// the range. `unit` is the rise of the weighted squares one noise variance
// of the samples makes.
bool density_leaves_thickness_open(thickness &t, long from, long to, double unit, double top) {
  const layer_params &p = t.fit_end;
  const double thick = t.inner_edge - t.outer_edge;
  const double base = (p.a + p.c) / 2, rise = p.b - base, floor_level = std::max(p.a, p.c);
  if (!(rise > 0 && thick > 0 && unit > 0)) return false;
  const bool restricted = from > 0 || to < t.num_samples - 1;
  refit_request ask;
  ask.from = from, ask.to = to, ask.fit = restricted;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return true;
  double best = fitted.squares;
  for (int way : {-1, 1})
    for (double step = thickness_precision;; step *= 2) {
      const double target = thick + way * step;
      double b = target > 0 ? base + rise * thick / target : top;
      const bool last = b >= top || b <= floor_level || target >= t.line_length;
      if (b >= top) b = top;
      if (b <= floor_level) b = floor_level + 0.05 * (p.b - floor_level);
      ask.density = b, ask.fit = true;
      // A pass that stops short of converging still shows how well that
      // density explains the samples where it stopped.
      const model_refit probe = t.refit(ask);
      if (std::isfinite(probe.thickness) && std::isfinite(probe.squares) &&
          judge_probe(std::fabs(probe.thickness - thick), (probe.squares - best) / unit, false) != fit_refusal::none)
        return true;
      if (last) break;
    }
  return false;
}

// Whether a layer of soft tissue between the cortex and a level outside it
// darker than any tissue (air, a lung) explains the samples from..to as well
// or clearly better at a thickness farther than half the precision: a layer
// under the blur of the edge, or under the noise, that the model lacks. It
// is tried at a few widths at a soft tissue's level; a thickness so
// moved is open as for a density (see above), and where the richer model
// explains the samples clearly better the fit lacks the layer.
fit_refusal tissue_leaves_thickness_open(thickness &t, long from, long to, double unit) {
  const double thick = t.inner_edge - t.outer_edge;
  refit_request ask;
  ask.from = from, ask.to = to, ask.fit = from > 0 || to < t.num_samples - 1;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged || !(unit > 0)) return fit_refusal::none;
  ask.fit = true;
  for (double width : {0.05, 0.1, 0.15, 0.2, 0.3, 0.4}) {
    if (width >= t.outer_edge) break;
    ask.tissue_width = width;
    const model_refit probe = t.refit(ask);
    if (!probe.converged || !std::isfinite(probe.squares)) continue;
    const fit_refusal said =
        judge_probe(std::fabs(probe.thickness - thick), (probe.squares - fitted.squares) / unit, true);
    if (said != fit_refusal::none) return said;
  }
  return fit_refusal::none;
}

// Whether the level between the cortex and a layer the model holds inside it
// (a skull's other table), fitted apart from the level beyond that layer,
// explains the samples from..to as well or clearly better at a thickness
// farther than half the precision. The model takes one level for both: a
// diploe denser than the brain beyond the other table is then read at the
// brain's level and the cortex thickened to hold the diploe's mass, which
// under the blur explains the line within its noise. The level between is
// started at the fit's and at what the samples between show (there with the
// cortex half as thick too), at the cortex's density as fitted and as given
// where the post-blur correction replaced it; an endocortical ramp, which
// runs down to that level, is fitted again. A level between darker than the
// layers beside or denser than the cortex is no reading of tissue, and a
// layer thinner than half a step is a bump of noise the samples cannot place:
// neither says anything. A thickness so moved is open as for a density (see
// above), and where the richer model explains the samples clearly better the
// fit lacks that level.
fit_refusal gap_leaves_thickness_open(thickness &t, long from, long to, double unit) {
  const layer_params &p = t.fit_end;
  if (!(p.i1 - p.i0 >= 0.5) || !(unit > 0)) return fit_refusal::none;
  refit_request ask;
  ask.from = from, ask.to = to;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return fit_refusal::none;
  // The thickness runs to the middle of a ramp.
  const auto thickness_of = [](const model_refit &r) { return r.thickness + r.end.e / 2 / step_factor; };
  const double thick = t.inner_edge - t.outer_edge + p.e / 2 / step_factor;
  std::vector<double> between;
  for (long k = std::max(from, (long)std::ceil(p.x1)); k <= std::min(to, (long)std::floor(p.i0)); ++k)
    if (!t.outside[(size_t)k]) between.push_back(t.profile[(size_t)k]);
  // Levels between and inner edges (samples; 0: the fit's) to start from.
  std::vector<std::pair<double, double>> starts{{p.c, 0.0}};
  if (!between.empty()) {
    std::nth_element(between.begin(), between.begin() + (long)between.size() / 2, between.end());
    const double level = std::min(between[between.size() / 2], p.b);
    starts.push_back({level, 0.0});
    starts.push_back({level, (p.x0 + p.x1) / 2});
  }
  std::vector<double> densities{thickness::no_estimate};
  if (t.density_given != thickness::no_estimate) densities.push_back(t.density_given);
  const double far = fit_context.static_de_from_ac ? p.c : p.a;
  ask.own_gap = true;
  fit_refusal found = fit_refusal::none;
  for (double density : densities)
    for (const auto &[level, edge] : starts) {
      ask.density = density, ask.gap_level = level, ask.gap_edge = edge;
      const model_refit probe = t.refit(ask);
      if (!probe.converged || !std::isfinite(probe.squares)) continue;
      if (probe.end.c < std::min(p.a, far) || probe.end.c > probe.end.b) continue;
      const fit_refusal said =
          judge_probe(std::fabs(thickness_of(probe) - thick), (probe.squares - fitted.squares) / unit, true);
      if (said == fit_refusal::misfit) return said;
      if (said != fit_refusal::none) found = said;
    }
  return found;
}

// Whether some blur other than the one fitted lets the samples from..to
// leave the thickness farther off than the precision: explained within their
// noise (two standard deviations: a rise of 4 noise variances) at such a
// thickness, or the thickness where the rise passes that already so far off.
// Where the cortex is not much wider than its blur, the thickness trades
// against the blur and the levels beside it, and the fit's covariance, taken
// at the blur the line's noise happened to give, follows that blur: a line
// whose noise gave a sharper blur looks both thinner and more precise than
// it is. The blur is held at 1.25, 1.5, 2, 3, 5 ... times the fitted one
// and as far below, within what the model allows (a sample, a quarter of
// the line), until the samples rule it out.
bool blur_leaves_thickness_open(thickness &t, long from, long to, double unit) {
  const double sigma = std::fabs(t.fit_end.sigma), widest = (double)t.num_samples / 4;
  if (!(sigma > 0) || !(unit > 0)) return false;
  const double thick = t.inner_edge - t.outer_edge;
  refit_request ask;
  ask.from = from, ask.to = to, ask.fit = from > 0 || to < t.num_samples - 1;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return true;
  ask.fit = true;
  for (double way : {-1.0, 1.0}) {
    double moved_before = 0, rise_before = 0;
    for (double step = 0.25;; step *= 2) {
      const double factor = way > 0 ? 1 + step : 1 / (1 + step);
      const double held = std::clamp(sigma * factor, 1.0, widest);
      const bool last = held <= 1.0 || held >= widest;
      ask.blur = held;
      const model_refit probe = t.refit(ask);
      if (!std::isfinite(probe.thickness) || !std::isfinite(probe.squares)) break;
      const double moved = std::fabs(probe.thickness - thick), rise = (probe.squares - fitted.squares) / unit;
      if (rise < two_deviations) {
        if (moved > thickness_precision) return true;
      } else if (rise_before < two_deviations) {
        const double at = moved_before + (two_deviations - rise_before) / (rise - rise_before) * (moved - moved_before);
        if (at > thickness_precision) return true;
      }
      if (last || rise >= ruled_out) break;
      moved_before = moved, rise_before = std::max(rise, 0.0);
    }
  }
  return false;
}

} // namespace

fit_refusal thickness::check_fit() {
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
  // over at least one width of the blur (and a pixel, two samples). Where
  // the line ends before that, every sample up to its end in the data, the
  // line is short: the fit still counts where the samples it holds determine
  // the thickness, and is refused for the short line where they do not.
  long outer_seen = 0, inner_seen = 0;
  for (long k = 0; k < n; ++k) {
    outer_seen += in[(size_t)k] && k < x0 - reach_out;
    inner_seen += in[(size_t)k] && k > x1 + reach_in;
  }
  const auto layer_zone = [](double reach) { return std::max(2.0, std::ceil(reach / edge_reach)); };
  const auto held = [&](long first, long end) {
    for (long k = first; k <= end; ++k)
      if (!in[(size_t)k]) return false;
    return true;
  };
  bool short_line = false;
  if (outer_seen < layer_zone(reach_out)) {
    if (!held(0, from - 1)) return fit_refusal::outside;
    short_line = true;
  }
  if (inner_seen < layer_zone(reach_in)) {
    if (!held(to + 1, n - 1)) return fit_refusal::outside;
    short_line = true;
  }

  // The residual left where the samples hold a value (a sample at the
  // invalid value holds none), and the noise the line shows.
  std::vector<double> residual((size_t)n);
  for (long k = 0; k < n; ++k) {
    residual[(size_t)k] = d[k] - model[(size_t)k];
    in[(size_t)k] = in[(size_t)k] && d[k] > s.invalid;
  }
  const double pixel = (s.xscale + s.yscale) / 2;
  const long lag = std::max(1L, std::lround(sf * pixel));
  // The lines beside the central one show its noise, from a few dozen
  // samples: now and then well below what the line's own residual shows a
  // pixel apart (the model, and so every edge, taken out), which a misfit
  // raises somewhat. The noise is at least three quarters of that.
  const double own_noise = line_noise(residual.data(), in, lag, s.hum);
  const double noise = sampled_noise > 0 ? std::max(sampled_noise, own_noise * 0.75) : own_noise;

  // The model explains the samples it claims within that noise where the
  // cortex's fit depends on them, and what lies beyond does not move the
  // thickness by more than the precision. A threshold, which models no blur,
  // is not judged so. The part of the line judged is from..to below: the
  // whole fitted line, unless the far part of a structure the model lacks
  // was left out.
  long judged_from = 0, judged_to = n - 1;
  // How far the fits of parts of the line move the thickness: the line
  // leaves it that open beside its noise, and the two together (in
  // quadrature) stay within the precision.
  double moved = 0;
  // The model as fitted: a blur the user gave is the user's to answer for.
  const bool model_judged = layer_model && blur_known && blur_error != held_fixed;
  if (model_judged) {
    const std::vector<char> &judged = in;
    // Bicubic interpolation cannot follow an edge sharper than a pixel: it
    // rings by some hundredths of the edge's rise on either side. The model
    // is held to that where the blur it found is below a pixel's width.
    const double pixels = std::fabs(blur) / pixel;
    const double sharp = pixels <= sharp_edge ? 1 : std::exp(-std::pow((pixels - sharp_edge) / sharp_edge * 2, 2));
    const double rise = std::max(std::fabs(density_b - density_a), std::fabs(density_b - density_c));
    const double averaged = noise * std::sqrt(2.0 / (double)(2 * lag + 1));
    const double allowed =
        std::sqrt(averaged * averaged + std::pow(accuracy * rise, 2) + std::pow(ringing * rise * sharp, 2));
    // A residual averaged over a pixel either side: the noise averages away,
    // as does the ripple of interpolation between pixels, while a layer the
    // model lacks, or any other misfit, stays.
    const auto averaged_residual = [&](const std::vector<double> &r) {
      std::vector<double> local((size_t)n, 0.0);
      for (long k = 0; k < n; ++k) {
        if (!in[(size_t)k]) continue;
        double sum = 0;
        long count = 0;
        for (long j = std::max(0L, k - lag); j <= std::min(n - 1, k + lag); ++j)
          if (in[(size_t)j]) sum += r[(size_t)j], ++count;
        local[(size_t)k] = sum / (double)count;
      }
      return local;
    };
    const auto within_band = [&](const std::vector<double> &local, long first, long end, double band) {
      double sum = 0;
      long count = 0;
      for (long k = std::max(first, 0L); k <= std::min(end, n - 1); ++k)
        if (judged[(size_t)k]) sum += local[(size_t)k] * local[(size_t)k], ++count;
      return count == 0 || std::sqrt(sum / (double)count) <= band * allowed;
    };
    const std::vector<double> local = averaged_residual(residual);
    // The part of the line the cortex's fit depends on: its blurred edges
    // and a zone of each layer beside them. The model explains it, or lacks
    // a layer the fit depends on (air under a thin skin taken for the layer
    // beside the cortex, say).
    const long core_from = (long)std::clamp(std::floor(x0 - reach_out - layer_zone(reach_out)), 0.0, last);
    const long core_to = (long)std::clamp(std::ceil(x1 + reach_in + layer_zone(reach_in)), 0.0, last);
    // Each side of the cortex's middle on its own: a misfit of one layer is
    // not averaged away over the other.
    const long middle_sample = (long)std::clamp(std::round((x0 + x1) / 2), 0.0, last);
    const auto core_is_explained = [&](const std::vector<double> &r, double band) {
      return within_band(r, core_from, middle_sample, band) && within_band(r, middle_sample, core_to, band);
    };
    const bool core_explained = core_is_explained(local, misfit_band);
    const bool out_quiet = within_band(local, 0, core_from - 1, quiet_band);
    const bool in_quiet = within_band(local, core_to + 1, n - 1, quiet_band);
    if (!core_explained || !out_quiet || !in_quiet) {
      // Something on the line the model does not explain: a neighbouring
      // bone, a skull's other table, air beyond the tissue, or a level the
      // fit's window let drift. The line is judged from the core out to an
      // edge's reach short of where the residual first strays beyond it, and
      // the fit of that part alone must explain the core and give the
      // thickness within the precision: what lies beyond the cortex's layers
      // then does not move it, and the fit counts. A layer the model lacks
      // within the core (air under a thin skin taken for the layer beside
      // the cortex) moves it, or leaves the core unexplained.
      const auto strays = [&](long k) {
        return judged[(size_t)k] && std::fabs(local[(size_t)k]) > stray_band * allowed;
      };
      const long edge_out = (long)std::floor(x0 - reach_out), edge_in = (long)std::ceil(x1 + reach_in);
      if (!out_quiet || !core_explained)
        for (long k = std::min(edge_out, core_from) - 1; k >= 0; --k)
          if (strays(k)) {
            judged_from = std::min(edge_out, k + 1 + (long)std::ceil(reach_out / 2));
            break;
          }
      if (!in_quiet || !core_explained)
        for (long k = std::max(edge_in, core_to) + 1; k < n; ++k)
          if (strays(k)) {
            judged_to = std::max(edge_in, k - 1 - (long)std::ceil(reach_in / 2));
            break;
          }
      refit_request part;
      part.from = judged_from, part.to = judged_to;
      const double thick = inner_edge - outer_edge;
      // Over so few samples the noise alone leaves the core's residual above
      // the band now and then: a residual up to the wider band counts where
      // the thickness holds.
      // Where the fit itself does not explain the core, the fit of the part
      // alone must come within half the precision.
      const double agree = core_explained ? thickness_precision : thickness_precision / 2;
      const auto holds = [&](const model_refit &r, double band) {
        return r.converged &&
               (core_is_explained(local, band) || core_is_explained(averaged_residual(r.residual), band)) &&
               std::fabs(r.thickness - thick) <= agree;
      };
      const model_refit within = refit(part);
      bool explained = holds(within, misfit_band);
      if (within.converged) moved = std::max(moved, std::fabs(within.thickness - thick));
      // Two cases leave the core's residual above the band with no layer
      // missing: a fit with an endocortical ramp ends on a pass whose window
      // centred on the inner edge weighs the layer outside little and lets
      // its level drift, and over the few samples of a core the noise alone
      // now and then lifts the residual up to the wider band. Fitted again
      // weighing every sample alike, so that no level can drift, the part
      // must then give the thickness within the precision as well.
      // (Without a ramp the fit's own residual must come within the wider
      // band first: the second fit is made only where it can decide.)
      if (!explained && within.converged && std::fabs(within.thickness - thick) <= agree &&
          (endo_edge != 0 || core_is_explained(local, doubt_band))) {
        part.even = true;
        explained = holds(refit(part), endo_edge != 0 ? misfit_band : doubt_band);
      }
      if (!explained) return fit_refusal::misfit;
    }
  }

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

  // The line determines the thickness to the precision: by the fit's
  // covariance, with every fitted quantity free to trade against it, and,
  // where the cortex's density was fitted, over every density it can take.
  // The fit weighs the samples through a window, the cortex's with its
  // weight there. (Neighbouring samples share some noise through the
  // interpolation, which also lowers each one's: on shafts of known walls
  // the spread so found is the one the fits show.)
  const fit_refusal open = short_line ? fit_refusal::short_line : fit_refusal::undetermined;
  // Where the model has a layer beyond the one beside the cortex (a skull's
  // other table), it takes the level beyond that layer for the level beside
  // the cortex as well: the line shows the level beside the cortex only in
  // the gap between them, often under both edges' blur. Fitted without the
  // samples beyond the layer, the thickness it moves by counts as the parts'
  // fits do below: it rests that far on a level the line does not show.
  if (layer_model && (outer_layer || inner_layer)) {
    refit_request near;
    near.from = outer_layer ? std::max(judged_from, (long)std::ceil(outer_layer_start * sf)) : judged_from;
    near.to = inner_layer ? std::min(judged_to, (long)std::floor(inner_layer_end * sf)) : judged_to;
    if (near.from > judged_from || near.to < judged_to) {
      const model_refit without_beyond = refit(near);
      if (!without_beyond.converged) return open;
      moved = std::max(moved, std::fabs(without_beyond.thickness - (inner_edge - outer_edge)));
    }
  }
  const long middle = std::clamp((long)std::lround((outer_edge + inner_edge) / 2 * sf), 0L, n - 1);
  const double at_cortex = weight[(size_t)middle] * noise;
  const double spread = thickness_spread != no_estimate ? 2 * thickness_spread * at_cortex : 0;
  if (thickness_spread != no_estimate && !(std::hypot(spread, moved) <= thickness_precision)) return open;
  // A density the post-blur correction made from the line's peak, with the
  // blur the user gave, in place of the one given: where the two give
  // thicknesses farther apart than the precision, the line does not tell
  // which holds.
  // Likewise a blur the user gave that the fit freed (for that correction,
  // or for a ramp): a fit whose own blur lies so far from it that, held
  // there, the thickness moves by more than the precision rests on a blur
  // the user says the scan does not have (a sharp, thin plate the noise made
  // of a faint cortex, say), and the line does not tell which holds.
  const auto holds_at = [&](refit_request given) {
    given.from = judged_from, given.to = judged_to;
    const model_refit at_given = refit(given);
    return at_given.converged &&
           std::hypot(spread, std::max(moved, std::fabs(at_given.thickness - (inner_edge - outer_edge)))) <=
               thickness_precision;
  };
  if (layer_model && density_given != no_estimate) {
    refit_request given;
    given.density = density_given;
    if (!holds_at(given)) return open;
  }
  if (layer_model && blur_given != no_estimate) {
    refit_request given;
    given.blur = blur_given * step_factor;
    if (!holds_at(given)) return open;
  }
  if (model_judged && !fit_context.static_edge_outer && density_a < no_tissue) {
    const fit_refusal hidden = tissue_leaves_thickness_open(*this, judged_from, judged_to, at_cortex * at_cortex);
    if (hidden != fit_refusal::none) return hidden == fit_refusal::misfit ? hidden : open;
  }
  if (layer_model && fit_context.static_edge_inner && !fit_context.static_metal_inner) {
    // Judged through the layer and its far edge's blur: the part judged
    // above may end at the layer, whose far side the model misfits.
    const long through = (long)std::ceil(fit_end.i1 + edge_reach * std::fabs(fit_end.sigma)) + 2;
    const fit_refusal gap = gap_leaves_thickness_open(
        *this, judged_from, std::clamp(std::max(judged_to, through), 0L, n - 1), at_cortex * at_cortex);
    if (gap != fit_refusal::none) return gap == fit_refusal::misfit ? gap : open;
  }
  const double top = (s.eight_bit ? 255.0 : 65535.0) * s.hum + s.hub;
  if (model_judged && measured_b &&
      density_leaves_thickness_open(*this, judged_from, judged_to, at_cortex * at_cortex, top))
    return open;
  // The covariance holds the blur's trade against the thickness as far as it
  // runs straight; the profile shows where it bends. Where the covariance
  // leaves the thickness within a quarter of the precision, no bend the
  // samples allow takes it as far as the precision.
  if (model_judged && std::hypot(spread, moved) >= thickness_precision / 4 &&
      blur_leaves_thickness_open(*this, judged_from, judged_to, at_cortex * at_cortex))
    return open;
  return fit_refusal::none;
}
