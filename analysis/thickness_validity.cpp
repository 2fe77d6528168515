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
// The widest blur the interpolation shows of an edge with none, in pixels:
// the cubic's own third of a pixel, and up to twice that by how the edge
// falls within the pixel it crosses (between slices, read linearly, about
// as much). A plate narrower than this many pixels may hold one whole pixel
// or none between the two its edges fall in.
constexpr double unresolved_edge = 0.62, unresolved_plate = 3;
// The model's own accuracy, as a share of the cortex's rise, on a profile
// without noise: the lines cross a curved surface, and the blur of a curved
// layer is no blurred step.
constexpr double accuracy = 0.002;
// The rise of the weighted squares, in units of what the samples' noise
// makes them rise along the way two fits differ, that two standard
// deviations of one quantity allow; and a rise that rules a value out
// however far it lies (five standard deviations: the samples rise ever more
// slowly towards the densest cortex, which a far density reaches).
constexpr double two_deviations = 4, ruled_out = 25;
// Another model explains the samples clearly better, or worse, where their
// weighted squares fall, or rise, by this much (two more quantities
// fitted).
constexpr double clearly_better = 12;
// A level outside the cortex below this (HU) is no tissue: air, or a lung.
constexpr double no_tissue = -400;

// What a fit with one quantity held elsewhere (a density) says of the
// estimate's thickness, moved by `moved` (cm) with the weighted squares
// risen by `rise` (as rise_between gives it): a fit that moves it by less
// than half the precision says nothing; one whose samples rise less than
// they would over a thickness whose two standard deviations are the
// precision (4 (moved / precision)^2, and less than the rise that rules a
// value out) leaves the thickness open: along a long, curved valley a value
// far off may explain the samples nearly as well.
fit_refusal judge_value(double moved, double rise) {
  if (moved < thickness_precision / 2) return fit_refusal::none;
  const double off = moved / thickness_precision;
  return rise < ruled_out && rise < two_deviations * off * off ? fit_refusal::undetermined : fit_refusal::none;
}

// What another model of the line (a layer added that the estimate lacks)
// says of its thickness, moved by `moved` (cm) with the weighted squares
// risen by `rise` (as rise_between gives it). A model is no quantity whose
// deviations the samples measure, and both may miss the line's finer shape (the
// ringing of interpolation at a sharp edge, a level's slope), each its own
// way. One that explains the samples clearly better shows a layer the
// estimate lacks; one that explains them not clearly worse, at a thickness
// half the precision off or farther, leaves the thickness open.
fit_refusal judge_model(double moved, double rise) {
  if (moved < thickness_precision / 2) return fit_refusal::none;
  if (rise < -clearly_better) return fit_refusal::misfit;
  return rise < clearly_better ? fit_refusal::undetermined : fit_refusal::none;
}

// Each sample's mean over the samples `lag` either side of it that hold a
// value (`in`); 0 where the sample itself holds none.
std::vector<double> local_means(const double *values, const std::vector<char> &in, long lag) {
  const long n = (long)in.size();
  std::vector<double> local((size_t)n, 0.0);
  for (long k = 0; k < n; ++k) {
    if (!in[(size_t)k]) continue;
    double sum = 0;
    long count = 0;
    for (long j = std::max(0L, k - lag); j <= std::min(n - 1, k + lag); ++j)
      if (in[(size_t)j]) sum += values[j], ++count;
    local[(size_t)k] = sum / (double)count;
  }
  return local;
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

// How much another fit of the samples from..to (`probe`) raises the
// weighted squares the fit minimises over one of the same samples
// (`fitted`), in units of what the noise makes them rise along the way the
// two models differ: a second model two standard deviations of that
// difference away rises by 4. No one unit holds for every way: the fit
// weighs the samples through its window, most of them below the cortex's
// weight, and neighbouring samples share noise through the interpolation.
double rise_between(const thickness &t, const model_refit &fitted, const model_refit &probe, const refit_request &ask,
                    double noise) {
  const thickness_context &c = fit_context;
  const long n = t.num_samples;
  // The weights of both fits.
  const double peak = *std::max_element(t.weight.begin(), t.weight.end());
  std::vector<double> weight((size_t)n), differs((size_t)n);
  for (long k = 0; k < n; ++k) {
    weight[(size_t)k] = k < ask.from || k > ask.to ? 0 : ask.even ? peak : t.weight[(size_t)k];
    differs[(size_t)k] = probe.residual[(size_t)k] - fitted.residual[(size_t)k];
  }
  const std::vector<double> change = weighted_residuals(c, weight.data(), differs.data());
  double squares = 0;
  for (double v : change)
    squares += v * v;
  const double shared = shared_noise(c, weight.data(), change.data(), t.noise_correlation);
  if (!(squares > 0) || !(shared > 0) || !(noise > 0)) return 0;
  return (probe.squares - fitted.squares) / (noise * noise * shared / squares);
}

// Whether holding one quantity of the fit elsewhere leaves the thickness
// farther off than the precision while the samples still explain the line
// within their noise (two standard deviations of that quantity: a rise of
// 4). `held_at(value, &moved, &rise)` fits the line with the quantity held
// at a value (false where that fit gives no numbers); the quantity is held
// at the values `ways` lists each way from the fit's `at`, in order, until
// the rise passes 4. Where it passes 4 between two values, the value where
// it reaches 4 is fitted too: the rise grows with the square of the
// quantity's offset, and the thickness, far from the fit, faster than that
// offset, so that neither side of the pass tells the thickness there.
template <class Held>
bool held_quantity_leaves_thickness_open(double at, const std::vector<double> (&ways)[2], Held held_at) {
  for (const std::vector<double> &values : ways) {
    double offset_before = 0, rise_before = 0;
    for (double value : values) {
      double moved = 0, rise = 0;
      if (!held_at(value, &moved, &rise)) break;
      const double offset = std::fabs(value - at);
      if (rise < two_deviations) {
        if (moved > thickness_precision) return true;
        offset_before = offset, rise_before = rise;
        continue;
      }
      const double root = std::sqrt(std::max(rise_before, 0.0));
      const double reach = offset_before + (offset - offset_before) * (2 - root) / (std::sqrt(rise) - root);
      double moved_at = 0, rise_at = 0;
      if (held_at(at + (value > at ? reach : -reach), &moved_at, &rise_at) && rise_at < 1.25 * two_deviations &&
          moved_at > thickness_precision)
        return true;
      break;
    }
  }
  return false;
}

// Whether some density of the cortex from the layer beside it up to the top
// of the store lets the samples from..to leave the thickness open by more
// than the precision: the thickness is then not determined, however small
// its spread where the fit ended makes it look (taken at one point of what
// may be a long, curved valley). The densities are tried at thicknesses the
// precision, then twice and four times as far each way, and so on; a
// thickness moved by m is open where the samples rise less over it than
// they would over a thickness whose two standard deviations are the
// precision (see judge_value; a density that explains them better than the
// fit itself leaves it open too). The samples may rule out the densities
// between the fit's and one farther off that explains them as well, so each
// side runs to the end of the range.
bool density_leaves_thickness_open(thickness &t, long from, long to, double noise, double top) {
  const layer_params &p = t.fit_end;
  const double thick = t.inner_edge - t.outer_edge;
  const double base = (p.a + p.c) / 2, rise = p.b - base, floor_level = std::max(p.a, p.c);
  if (!(rise > 0 && thick > 0)) return false;
  refit_request ask;
  ask.from = from, ask.to = to, ask.fit = from > 0 || to < t.num_samples - 1;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return true;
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
          judge_value(std::fabs(probe.thickness - thick), rise_between(t, fitted, probe, ask, noise)) !=
              fit_refusal::none)
        return true;
      if (last) break;
    }
  return false;
}

// Whether a layer of soft tissue between the cortex and a level outside it
// darker than any tissue (air, a lung) explains the samples from..to as well
// or clearly better at a thickness farther than half the precision: a layer
// under the blur of the edge, or under the noise, that the model lacks. The
// model fitted takes such a layer into the cortex, or makes of it a thin
// dense layer outside the cortex, and explains the line within its noise
// all the same. The layer stands in place of any layer the model holds
// outside the cortex, at a soft tissue's level and a few widths (under the
// blur the samples fix neither well enough for a fit to find them), the
// cortex's outer edge started where the fit left it or inwards by half that
// width. Where the richer model explains the samples clearly better, the
// fit lacks the layer; where it explains them not clearly worse at a
// thickness half the precision off or farther, the thickness is open.
fit_refusal tissue_leaves_thickness_open(thickness &t, long from, long to, double noise) {
  const double thick = t.inner_edge - t.outer_edge;
  refit_request ask;
  ask.from = from, ask.to = to, ask.fit = from > 0 || to < t.num_samples - 1;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return fit_refusal::none;
  ask.fit = true;
  fit_refusal found = fit_refusal::none;
  const auto judge = [&](const model_refit &probe) {
    const fit_refusal said =
        judge_model(std::fabs(probe.thickness - thick), rise_between(t, fitted, probe, ask, noise));
    if (said != fit_refusal::none && found != fit_refusal::misfit) found = said;
  };
  model_refit best;
  // Widths out to the line's start: the level beyond may lie anywhere the
  // line reaches (air 5 mm out shows at the start of a 6 mm line).
  constexpr double first_widths[] = {0.05, 0.1, 0.15, 0.2, 0.3, 0.4};
  for (long k = 0;; ++k) {
    const double width = k < (long)std::size(first_widths) ? first_widths[k] : 0.1 * (double)(k - 1);
    if (width >= t.outer_edge) break;
    for (double inwards : {0.0, 0.5}) {
      ask.tissue_width = width, ask.tissue_inwards = inwards;
      model_refit probe = t.refit(ask);
      if (!probe.converged || !std::isfinite(probe.squares)) continue;
      judge(probe);
      if (!best.converged || probe.squares < best.squares) best = std::move(probe);
    }
  }
  // The level and the width where the samples put them, from the best of
  // those: a fat's and a muscle's levels lie some way apart.
  const auto free_from = [&](const layer_params &start) {
    refit_request free = ask;
    free.tissue_width = 0, free.tissue_from = &start;
    const model_refit probe = t.refit(free);
    if (probe.converged && std::isfinite(probe.squares) && probe.end.a > no_tissue && probe.end.a < probe.end.b)
      judge(probe);
  };
  if (best.converged) free_from(best.end);
  // And from where the samples themselves put the layer: beyond the edge's
  // reach out to the first sample darker than any tissue, at the middle of
  // their values, the level beyond at the darkest. A fit that took the layer
  // into the cortex leaves its level beside the cortex between the tissue's
  // and the air's, and the probes above, started from it, find the same.
  const double *d = t.profile.data();
  const layer_params &p = t.fit_end;
  const long edge = std::min(to, (long)std::floor(p.x0 - edge_reach * std::fabs(p.sigma)));
  long boundary = -1;
  for (long k = edge; k >= from && boundary < 0; --k)
    if (d[k] > t.settings.invalid && d[k] < no_tissue) boundary = k;
  std::vector<double> tissue;
  for (long k = boundary + 1; boundary >= 0 && k <= edge; ++k)
    if (d[k] > t.settings.invalid) tissue.push_back(d[k]);
  if (tissue.size() >= 3) {
    std::nth_element(tissue.begin(), tissue.begin() + (long)tissue.size() / 2, tissue.end());
    layer_params start = p;
    start.a = tissue[tissue.size() / 2];
    start.rho_o = d[boundary];
    for (long k = from; k <= boundary; ++k)
      if (d[k] > t.settings.invalid) start.rho_o = std::min(start.rho_o, d[k]);
    start.o1 = (double)boundary + 0.5;
    if (start.a > no_tissue && start.a < p.b && start.rho_o < start.a) free_from(start);
  }
  return found;
}

// Whether the model holds a layer beyond the one beside the cortex (another
// table, a neighbouring bone) that the samples do not show: fitted without
// it, they are explained about as well (their weighted squares rise by less
// than a richer model must lower them to show a layer). Where the thickness
// then moves by half the precision or more, the line does not tell which
// holds, and the thickness is open: the edge search took a swell of the
// noise, or the blurred cortex's own flank, for a layer, and the fit split
// one blurred cortex into two thin plates. Where it does not move, the layer
// is none: the rest of the test judges the model without it (its end, and
// the residual it leaves), whose edges could otherwise wander into the
// cortex's samples as parts of the line are fitted again.
bool unshown_layer_leaves_thickness_open(thickness &t, double noise, std::vector<double> &residual) {
  const long n = t.num_samples;
  const double thick = t.inner_edge - t.outer_edge;
  refit_request as_fitted;
  as_fitted.from = 0, as_fitted.to = n - 1, as_fitted.fit = false;
  for (bool inner : {true, false}) {
    thickness_context &c = fit_context;
    if (!(inner ? c.static_edge_inner && !c.static_metal_inner : c.static_edge_outer && !c.static_metal_outer))
      continue;
    const model_refit fitted = t.refit(as_fitted);
    refit_request ask = as_fitted;
    ask.fit = ask.noise = true;
    (inner ? ask.without_inner : ask.without_outer) = true;
    const model_refit without = t.refit(ask);
    if (!without.converged || !std::isfinite(without.squares) ||
        rise_between(t, fitted, without, ask, noise) >= clearly_better)
      continue;
    if (std::fabs(without.thickness - thick) >= thickness_precision / 2) return true;
    t.fit_end = without.end;
    t.thickness_spread = without.spread;
    (inner ? c.static_edge_inner : c.static_edge_outer) = false;
    (inner ? t.inner_layer : t.outer_layer) = false;
    residual = without.residual;
  }
  return false;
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
// where the post-blur correction replaced it, and also held at what the
// samples between show and half way from there to the level beyond; an
// endocortical ramp, which runs down to that level, is fitted again. A level
// between darker than the layers beside or denser than the cortex is no
// reading of tissue, and a layer thinner than half a step is a bump of noise
// the samples cannot place: neither says anything. A thickness so moved is
// open as for a density (see above), and where the richer model explains the
// samples clearly better the fit lacks that level.
fit_refusal gap_leaves_thickness_open(thickness &t, long from, long to, double noise) {
  const layer_params &p = t.fit_end;
  if (!(p.i1 - p.i0 >= 0.5)) return fit_refusal::none;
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
  // Levels between and inner edges (samples; 0: the fit's) to start from,
  // and whether the level is held there.
  struct gap_start {
    double level, edge;
    bool held;
  };
  std::vector<gap_start> starts{{p.c, 0.0, false}};
  const double far = fit_context.static_de_from_ac ? p.c : p.a;
  if (!between.empty()) {
    std::nth_element(between.begin(), between.begin() + (long)between.size() / 2, between.end());
    const double level = std::min(between[between.size() / 2], p.b);
    const double mid_edge = (p.x0 + p.x1) / 2;
    starts.push_back({level, 0.0, false});
    starts.push_back({level, mid_edge, false});
    // Under a blur as wide as the layer between, a wide level near the fit's
    // and plates thickened to hold its mass explain the samples about as well
    // as a narrower, denser one, and a fitted level slides back to the fit's:
    // the level is also held where the samples between show it, and half way
    // from there down to the level beyond.
    for (double held : {level, (level + far) / 2})
      if (held > p.c) starts.push_back({held, 0.0, true}), starts.push_back({held, mid_edge, true});
  }
  std::vector<double> densities{thickness::no_estimate};
  if (t.density_given != thickness::no_estimate) densities.push_back(t.density_given);
  ask.own_gap = true;
  fit_refusal found = fit_refusal::none;
  for (double density : densities)
    for (const gap_start &start : starts) {
      ask.density = density, ask.gap_level = start.level, ask.gap_edge = start.edge, ask.hold_gap = start.held;
      const model_refit probe = t.refit(ask);
      if (!probe.converged || !std::isfinite(probe.squares)) continue;
      if (probe.end.c < std::min(p.a, far) || probe.end.c > probe.end.b) continue;
      const fit_refusal said =
          judge_model(std::fabs(thickness_of(probe) - thick), rise_between(t, fitted, probe, ask, noise));
      if (said == fit_refusal::misfit) return said;
      if (said != fit_refusal::none) found = said;
    }
  return found;
}

// Whether the cortex is two plates with a gap between them that the blur
// ran together (a skull's two tables round a diploe): fitted so, the
// samples from..to are explained as well or clearly better at an outer
// plate half the precision off or farther. The model then holds one plate
// where the line holds two, of about the mean density of the tables and the
// gap, and explains the line within its noise, or within the wider band of
// it, all the same. Two plates show as two swells of the samples that hold
// a value (`in`; averaged a pixel, `lag` samples, either side) with a dip
// between them; a plate with none is not tried. The gap is started about a
// blur wide at that dip, and a third and half way into the plate, at the
// level beyond the plate and half way up to the plate's (held: under the
// blur a narrow gap and a deep one explain the samples alike). A gap no
// darker than the plates by more than the noise, or a plate or gap thinner
// than half a step, is no reading of two tables and says nothing.
fit_refusal split_leaves_thickness_open(thickness &t, long from, long to, double noise, const std::vector<char> &in,
                                        long lag) {
  const layer_params &p = t.fit_end;
  const double sigma = std::fabs(p.sigma), width = p.x1 - p.x0;
  if (!(sigma > 0) || t.endo_edge != 0 || fit_context.static_edge_inner || !(width > 2 * sigma + 1.5))
    return fit_refusal::none;
  const long n = t.num_samples;
  const std::vector<double> local = local_means(t.profile.data(), in, lag);
  const long lo = std::max(0L, (long)std::ceil(p.x0)), hi = std::min(n - 1, (long)std::floor(p.x1));
  if (hi - lo < 2) return fit_refusal::none;
  const std::vector<double> level(local.begin() + lo, local.begin() + hi + 1);
  double dip = -1, deepest = 0;
  for (long k = 1; k + 1 < (long)level.size(); ++k) {
    if (!in[(size_t)(lo + k)]) continue;
    const double left = *std::max_element(level.begin(), level.begin() + k);
    const double right = *std::max_element(level.begin() + k + 1, level.end());
    const double depth = std::min(left, right) - level[(size_t)k];
    if (depth > deepest) deepest = depth, dip = (double)(lo + k);
  }
  if (!(deepest > 0)) return fit_refusal::none;
  refit_request ask;
  ask.from = from, ask.to = to;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return fit_refusal::none;
  const double thick = t.inner_edge - t.outer_edge;
  const double gap = std::max(sigma, 1.0);
  fit_refusal found = fit_refusal::none;
  for (double at : {dip - gap / 2, p.x0 + (width - gap) / 3, p.x0 + (width - gap) / 2})
    for (double share : {0.0, 0.5}) {
      if (!(at > p.x0)) continue;
      ask.split_at = at, ask.split_gap = gap, ask.split_level = p.c + share * (p.b - p.c);
      const model_refit probe = t.refit(ask);
      if (!probe.converged || !std::isfinite(probe.squares)) continue;
      const layer_params &e = probe.end;
      if (!(e.b - e.c > noise_band * noise) || e.x1 - e.x0 < 0.5 || e.i0 - e.x1 < 0.5 || e.i1 - e.i0 < 0.5) continue;
      const fit_refusal said =
          judge_model(std::fabs(probe.thickness - thick), rise_between(t, fitted, probe, ask, noise));
      if (said == fit_refusal::misfit) return said;
      if (said != fit_refusal::none) found = said;
    }
  return found;
}

// Whether another plate of the cortex's density inside the layer beside it
// (a skull's other table the edge search did not take), which the model
// lacks, explains the samples from `from` to the plate's far side as well or
// clearly better at a thickness half the precision off or farther. Without
// it the model reads the level beside the cortex as a mix of the diploe and
// the plate's blurred flank, and moves the cortex's inner edge to hold it;
// the part of the line judged ends before that flank and cannot tell. The
// plate shows as the first swell of the samples that hold a value (`in`;
// averaged a pixel, `lag` samples, either side) beyond the edge's reach
// that rises above the darkest of them before it by more than the noise; it
// is put where the swell stands above half way up from there, and the level
// beyond it held at the darkest the samples beyond reach. The level between
// is fitted from that darkest one before the plate and from the fit's, at
// the cortex's density as fitted and as given where the post-blur
// correction replaced it; then, under a blur as wide as it, also held there
// and half way down to the level beyond, and judged against the best of
// those fits with the plate.
fit_refusal table_leaves_thickness_open(thickness &t, long from, double noise, const std::vector<char> &in, long lag) {
  const layer_params &p = t.fit_end;
  const double sigma = std::fabs(p.sigma);
  if (!(sigma > 0) || t.endo_edge != 0 || fit_context.static_edge_inner || !(p.b > p.c)) return fit_refusal::none;
  const long n = t.num_samples;
  const long first = (long)std::ceil(p.x1 + edge_reach * sigma);
  if (first < from || first >= n - 1) return fit_refusal::none;
  const std::vector<double> local = local_means(t.profile.data(), in, lag);
  // The first swell beyond the edge's reach that rises above the darkest
  // samples before it by more than the noise, up to its top.
  double dip = HUGE_VAL;
  long top = -1;
  for (long k = first; k < n; ++k) {
    if (!in[(size_t)k]) continue;
    if (top < 0) {
      dip = std::min(dip, local[(size_t)k]);
      if (local[(size_t)k] - dip > noise_band * noise) top = k;
    } else if (local[(size_t)k] > local[(size_t)top]) {
      top = k;
    } else if (local[(size_t)k] < (local[(size_t)top] + dip) / 2) {
      break;
    }
  }
  if (top < 0) return fit_refusal::none;
  const double half = (local[(size_t)top] + dip) / 2;
  long i0 = top, i1 = top;
  while (i0 - 1 > first && in[(size_t)(i0 - 1)] && local[(size_t)(i0 - 1)] > half)
    --i0;
  while (i1 + 1 < n && in[(size_t)(i1 + 1)] && local[(size_t)(i1 + 1)] > half)
    ++i1;
  // Beyond it, the level at the darkest the samples reach before anything
  // else swells (another plate), where the part fitted ends. Where that is
  // darker than any tissue, the line runs on past the plate out of the body
  // (a small bone's far wall under a thin layer of tissue, then air): the
  // level beyond the plate is no one level the line shows, and held at the
  // air's the plate's far edge moves out over the tissue and takes the
  // thickness with it.
  double far = HUGE_VAL;
  long to = n - 1;
  for (long k = i1 + 1; k < n; ++k) {
    if (!in[(size_t)k]) continue;
    far = std::min(far, local[(size_t)k]);
    if (local[(size_t)k] - far > noise_band * noise) {
      to = std::max(i1 + 1, k - 1 - (long)std::ceil(edge_reach * sigma / 2));
      break;
    }
  }
  if (!std::isfinite(far)) far = dip;
  if (far < no_tissue) return fit_refusal::none;
  // A swell of the noise over the level inside is no plate.
  if (!(local[(size_t)top] - std::max({dip, far, p.c}) > noise_band * noise)) return fit_refusal::none;
  refit_request ask;
  ask.from = from, ask.to = to, ask.even = true;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return fit_refusal::none;
  const double thick = t.inner_edge - t.outer_edge;
  ask.own_gap = true;
  ask.table_from = (double)i0 - 0.5, ask.table_to = (double)i1 + 0.5, ask.table_beyond = far;
  const auto sane = [&](const model_refit &r) {
    const layer_params &e = r.end;
    return r.converged && std::isfinite(r.squares) && e.b - e.c > noise_band * noise && e.i0 - e.x1 >= 0.5 &&
           e.i1 - e.i0 >= 0.5 && e.c >= std::min(e.a, far);
  };
  std::vector<double> densities{thickness::no_estimate};
  if (t.density_given != thickness::no_estimate) densities.push_back(t.density_given);
  fit_refusal found = fit_refusal::none;
  // The level between started, or held, at `level` and judged against
  // `against`; false where the plate shows a layer the fit lacks. The best
  // of the fits with the plate is kept in `best`.
  const auto judged_at = [&](double level, bool held, const model_refit &against, model_refit *best) {
    ask.gap_level = level, ask.hold_gap = held;
    const model_refit probe = t.refit(ask);
    if (!sane(probe)) return true;
    const fit_refusal said =
        judge_model(std::fabs(probe.thickness - thick), rise_between(t, against, probe, ask, noise));
    if (said != fit_refusal::none) found = said;
    if (best && (!best->converged || probe.squares < best->squares)) *best = probe;
    return said != fit_refusal::misfit;
  };
  for (double density : densities) {
    ask.density = density;
    model_refit best;
    for (double level : {dip, p.c})
      if (!judged_at(level, false, fitted, &best)) return fit_refusal::misfit;
    if (!best.converged) continue;
    for (double level : {dip, (dip + far) / 2})
      if (!judged_at(level, true, best, nullptr)) return fit_refusal::misfit;
  }
  return found;
}

// Whether some blur other than the one fitted lets the samples from..to
// leave the thickness farther off than the precision (see above). Where the
// cortex is not much wider than its blur, the thickness trades against the
// blur and the levels beside it, and its spread, taken at the blur the
// line's noise happened to give, follows that blur: a line whose noise gave
// a sharper blur looks both thinner and more precise than it is. The blur is
// held at 1.25, 1.5, 2, 3, 5 ... times the fitted one and as far below,
// within what the model allows (a sample, a quarter of the line). These fits
// weigh every sample alike, as the noise does: through the fit's window the
// levels beside the cortex, weighed little where the samples show them,
// drift with the blur held elsewhere and take the thickness farther than
// the samples allow.
bool blur_leaves_thickness_open(thickness &t, long from, long to, double noise) {
  const double sigma = std::fabs(t.fit_end.sigma), widest = (double)t.num_samples / 4;
  if (!(sigma > 0)) return false;
  refit_request ask;
  ask.from = from, ask.to = to, ask.fit = ask.even = true;
  const model_refit fitted = t.refit(ask);
  if (!fitted.converged) return true;
  std::vector<double> ways[2];
  for (int way : {0, 1})
    for (double step = 0.25;; step *= 2) {
      const double held = std::clamp(sigma * (way ? 1 + step : 1 / (1 + step)), 1.0, widest);
      ways[way].push_back(held);
      if (held <= 1.0 || held >= widest) break;
    }
  ask.fit = true;
  return held_quantity_leaves_thickness_open(sigma, ways, [&](double held, double *moved, double *rise) {
    ask.blur = held;
    const model_refit probe = t.refit(ask);
    if (!std::isfinite(probe.thickness) || !std::isfinite(probe.squares)) return false;
    *moved = std::fabs(probe.thickness - fitted.thickness), *rise = rise_between(t, fitted, probe, ask, noise);
    return true;
  });
}

} // namespace

fit_refusal thickness::check_fit() {
  // The test may judge a simpler model than the one fitted (see below); the
  // fit itself, and what it leaves for the next fit, stay as they were.
  struct kept_fit {
    thickness &t;
    const layer_params end;
    const bool outer, inner;
    const double spread;
    const thickness_context context;
    explicit kept_fit(thickness &r)
        : t(r), end(r.fit_end), outer(r.outer_layer), inner(r.inner_layer), spread(r.thickness_spread),
          context(fit_context) {}
    ~kept_fit() {
      t.fit_end = end, t.outer_layer = outer, t.inner_layer = inner;
      t.thickness_spread = spread;
      fit_context = context;
    }
  } kept(*this);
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
  // The lines beside the central one show its noise: a single point's from
  // a few dozen samples, now and then well below what the line's own
  // residual shows a pixel apart (the model, and so every edge, taken out),
  // which a misfit raises somewhat; a mapped vertex's pooled over the
  // vertices around it, below that where this line is noisier than its
  // neighbourhood. The noise is at least three quarters of that.
  const double own_noise = line_noise(residual.data(), in, lag, s.hum);
  const double noise = sampled_noise > 0 ? std::max(sampled_noise, own_noise * 0.75) : own_noise;
  const fit_refusal open = short_line ? fit_refusal::short_line : fit_refusal::undetermined;
  if (layer_model && unshown_layer_leaves_thickness_open(*this, noise, residual)) return open;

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
    // The noise of an average of a pixel's samples either side, which share
    // what the interpolation lets them share of the pixels' noise.
    const long count = 2 * lag + 1;
    double shared = 1;
    for (long k = 1; k < std::min(count, (long)noise_correlation.size()); ++k)
      shared += 2 * (1 - (double)k / (double)count) * noise_correlation[(size_t)k];
    const double averaged = noise * std::sqrt(shared / (double)count);
    const double allowed =
        std::sqrt(averaged * averaged + std::pow(accuracy * rise, 2) + std::pow(ringing * rise * sharp, 2));
    // A residual averaged over a pixel either side: the noise averages away,
    // as does the ripple of interpolation between pixels, while a layer the
    // model lacks, or any other misfit, stays.
    const auto averaged_residual = [&](const std::vector<double> &r) { return local_means(r.data(), in, lag); };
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

  // The line determines the thickness to the precision: by its spread
  // where the fit ended, with every fitted quantity free to trade against
  // it, and, where the cortex's density was fitted, over every density it
  // can take.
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
  const double spread = thickness_spread != no_estimate ? 2 * thickness_spread * noise : 0;
  if (layer_model && !(thickness_spread != no_estimate && std::hypot(spread, moved) <= thickness_precision))
    return open;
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
  // Where the user gave both, they hold together: held at one of them, the
  // fit may keep away from the other (a sharper, thinner plate with the
  // density the user gave) and lie within the precision each time, while
  // the model the user gave lies farther off.
  if (layer_model && (density_given != no_estimate || blur_given != no_estimate)) {
    refit_request given;
    if (density_given != no_estimate) given.density = density_given;
    if (blur_given != no_estimate) given.blur = blur_given * step_factor;
    if (!holds_at(given)) return open;
    if (density_given != no_estimate && blur_given != no_estimate) {
      refit_request density_alone, blur_alone;
      density_alone.density = density_given;
      blur_alone.blur = given.blur;
      if (!holds_at(density_alone) || !holds_at(blur_alone)) return open;
    }
  }
  // Air outside the cortex, as the level fitted there or in the samples
  // beyond the edge's reach. The layer of tissue before it is tried over
  // the line out to its start: the part judged above may end where that
  // layer's far edge strays from the model.
  bool air_outside = density_a < no_tissue;
  for (long k = 0; k < x0 - reach_out && !air_outside; ++k)
    air_outside = in[(size_t)k] && d[k] < no_tissue;
  if (model_judged && air_outside) {
    const fit_refusal hidden = tissue_leaves_thickness_open(*this, 0, judged_to, noise);
    if (hidden != fit_refusal::none) return hidden == fit_refusal::misfit ? hidden : open;
  }
  if (layer_model && fit_context.static_edge_inner && !fit_context.static_metal_inner) {
    // Judged through the layer and its far edge's blur: the part judged
    // above may end at the layer, whose far side the model misfits.
    const long through = (long)std::ceil(fit_end.i1 + edge_reach * std::fabs(fit_end.sigma)) + 2;
    const fit_refusal gap =
        gap_leaves_thickness_open(*this, judged_from, std::clamp(std::max(judged_to, through), 0L, n - 1), noise);
    if (gap != fit_refusal::none) return gap == fit_refusal::misfit ? gap : open;
  }
  if (model_judged && !fit_context.static_edge_inner) {
    const fit_refusal table = table_leaves_thickness_open(*this, judged_from, noise, in, lag);
    if (table != fit_refusal::none) return table == fit_refusal::misfit ? table : open;
  }
  // One plate where the line holds two (a skull's tables round a diploe
  // under a blur as wide as it) explains the line within its noise, or
  // within the wider band the noise of a few samples is forgiven, all the
  // same. (A ramp's plate ends in the ramp's level, no second table; under
  // a blur narrower than half a pixel the interpolation rings, a dip between
  // two swells of its own, and the edge search finds a diploe so sharp.)
  if (model_judged && endo_edge == 0 && std::fabs(blur) > sharp_edge * pixel) {
    const fit_refusal split = split_leaves_thickness_open(*this, judged_from, judged_to, noise, in, lag);
    if (split != fit_refusal::none) return split == fit_refusal::misfit ? split : open;
  }
  // A fitted density rests on the plate's shape between its edges. Where
  // those edges are no wider than the interpolation makes a sharp one and
  // the plate spans fewer than three pixels, the pixels do not show that
  // shape: a plate thinner than a pixel that falls across two of them shows
  // as one two pixels wide at half its density, with sharp edges, and
  // explains the samples far better than the plate itself does.
  if (model_judged && measured_b) {
    // The data's spacing along the line: within a frame a pixel's, and
    // through the frames as much of the slices' as the line runs across
    // them (read a slice apart, linearly between).
    const double across = in_frame ? std::hypot(normal.x, normal.y) : 1;
    const double rise_z = in_frame ? 0 : normal.z * s.zscale;
    const double along = across > 0 ? std::sqrt(std::pow(normal.x / across * s.xscale, 2) +
                                                std::pow(normal.y / across * s.yscale, 2) + rise_z * rise_z)
                                    : 0;
    const double spacing = std::isfinite(along) && along > 0 ? along : pixel;
    if (std::fabs(blur) <= unresolved_edge * spacing && inner_edge - outer_edge < unresolved_plate * spacing)
      return open;
  }
  const double top = (s.eight_bit ? 255.0 : 65535.0) * s.hum + s.hub;
  if (model_judged && measured_b && density_leaves_thickness_open(*this, judged_from, judged_to, noise, top))
    return open;
  // The covariance holds the blur's trade against the thickness as far as it
  // runs straight; the profile shows where it bends. Where the covariance
  // leaves the thickness within a quarter of the precision, no bend the
  // samples allow takes it as far as the precision.
  if (model_judged && std::hypot(spread, moved) >= thickness_precision / 4 &&
      blur_leaves_thickness_open(*this, judged_from, judged_to, noise))
    return open;
  return fit_refusal::none;
}
