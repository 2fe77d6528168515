// Threshold estimates of the cortex: edges where the profile crosses the level
// half-way between the densities on either side, and the binarised estimate
// that reads the cortex off the fraction of lines above one threshold.

#include "analysis/thickness.h"
#include "core/no_value.h"

#include <algorithm>
#include <cmath>

namespace {

using stored_values::none;

// Where the profile crosses level v between k and k + 1 going from density
// `from` towards `to`; NaN when it does not.
struct crossings {
  const double *d;
  long n;
  double invalid;
  double at(long k, double v, double from, double to) const {
    if (k < 0 || k + 1 >= n || d[k] == invalid || d[k + 1] == invalid) return NAN;
    const bool rising = to > from;
    // The half-open test gives a sample lying exactly on the level to one pair only, and its
    // strict side keeps the divisor below from being zero. Rising from 100 to 300 with v = 150
    // gives k + 0.25.
    const bool hit = rising ? (d[k] <= v && v < d[k + 1]) : (d[k] > v && v >= d[k + 1]);
    return hit ? k + (v - d[k]) / (d[k + 1] - d[k]) : NAN;
  }
  // The first crossing over pairs k = first, first + step, ... within the profile.
  double scan(long first, long step, double v, double from, double to) const {
    // A negative step searches towards the start of the profile, while `from` and `to` still name
    // the densities in order of growing k.
    for (long k = first; k >= 0 && k + 1 < n; k += step) {
      const double x = at(k, v, from, to);
      if (!std::isnan(x)) return x;
    }
    return NAN;
  }
};

} // namespace

// A segment denser, or less dense, than both neighbours is read from its local peaks or valleys,
// so that its sloping flanks do not pull the figure towards the neighbours. A segment between a
// lower and a higher one, or one without such extremes, gets the plain mean, which is 0 when no
// sample is valid.
double thickness::get_average_data(const double *d, long n, double invalid, double start, double end,
                                   bool denser_than_before, bool next_denser) {
  const long s = std::clamp((long)std::floor(start + 0.5), 0L, n), t = std::clamp((long)std::floor(end + 0.5), 0L, n);
  auto mean = [&](long from, long to) {
    double sum = 0;
    long count = 0;
    for (long k = from; k < to; ++k)
      if (d[k] != invalid) sum += d[k], ++count;
    return count ? sum / count : 0.0;
  };
  if (denser_than_before != next_denser) {
    const bool peak = denser_than_before;
    double sum = 0;
    long count = 0;
    // Both ends of the rounded segment are left out, and a flat top or bottom counts once, at its
    // first sample.
    for (long k = std::max(s + 1, 1L); k <= t - 2 && k + 1 < n; ++k) {
      if (d[k] == invalid) continue;
      const bool extreme = peak ? d[k] > d[k - 1] && d[k] >= d[k + 1] : d[k] < d[k - 1] && d[k] <= d[k + 1];
      if (extreme) sum += d[k], ++count;
    }
    if (count) return sum / count;
  }
  return mean(s, t);
}

// Finds the edges twice: first at levels from the starting densities, then at levels from the
// densities measured between the edges of the first round. Returns 1, or 10 when either cortical
// edge is missing; a missing layer only drops that layer.
long thickness::threshold_estimate() {
  const thickness_settings &s = settings;
  const long n = num_samples;
  const double *d = profile.data();
  const double inv = settings.invalid;
  const crossings cr{d, n, inv};
  const long L = std::clamp((long)std::floor((n - 1) * point_fraction), 0L, n - 1);

  // Starting densities; a dark cortex swaps minimum and maximum.
  const bool dark = s.b != none && ((s.a != none && s.b < s.a) || (s.a == none && s.c != none && s.b < s.c));
  double lo_out = 1e300, hi_out = -1e300, lo_in = 1e300, hi_in = -1e300;
  for (long k = 0; k < n; ++k) {
    if (d[k] == inv) continue;
    if (k <= L) lo_out = std::min(lo_out, d[k]), hi_out = std::max(hi_out, d[k]);
    if (k >= L) lo_in = std::min(lo_in, d[k]), hi_in = std::max(hi_in, d[k]);
  }
  double a = dark ? hi_out : lo_out, ol = dark ? lo_out : hi_out;
  double b = dark ? lo_in : hi_in, c = dark ? hi_in : lo_in;
  if (s.a != none) a = s.a;
  if (s.b != none) b = ol = s.b;
  if (s.c != none) c = s.c;
  double il = b;
  // The far densities beyond the layers start from the level of their own side or of the opposite
  // one; the overrides at the end of each round must keep the same pairing.
  double far_o = s.de_from_ac ? a : c, far_i = s.de_from_ac ? c : a;

  // Absent layers are empty segments: 0 to 0 on the outer side, n to n on the inner one. The tests
  // further down rely on these exact values.
  double x0 = 0, x1 = 0, o0 = 0, o1 = 0, i0 = (double)n, i1 = (double)n;
  double lv_of = 0, lv_o = 0, lv_co = 0, lv_ci = 0, lv_i = 0, lv_if = 0;
  for (int round = 0; round < 2; ++round) {
    lv_of = (far_o + ol) / 2, lv_o = (ol + a) / 2, lv_co = (a + b) / 2;
    lv_ci = (b + c) / 2, lv_i = (il + c) / 2, lv_if = (il + far_i) / 2;
    x0 = NAN;
    // Tries L, L + 1, L - 1, L + 2 and so on, so the crossing nearest the expected point wins. The
    // search ends once either side runs out of pairs.
    for (long j = 0;; ++j) {
      const long k = j % 2 == 0 ? L - j / 2 : L + (j + 1) / 2;
      if (k < 0 || k + 1 >= n) break;
      x0 = cr.at(k, lv_co, a, b);
      if (!std::isnan(x0)) break;
    }
    if (std::isnan(x0)) return 10;
    // Starting one pair past the outer edge keeps x1 above x0.
    x1 = cr.scan((long)std::floor(x0) + 1, 1, lv_ci, b, c);
    if (std::isnan(x1)) return 10;
    o0 = o1 = 0;
    if (outer_layer) {
      // The scan runs outwards, but the densities are passed in profile order, layer first and
      // then the gap.
      o1 = cr.scan((long)std::floor(x0), -1, lv_o, ol, a);
      o0 = std::isnan(o1) ? NAN : cr.scan((long)std::floor(o1), -1, lv_of, far_o, ol);
      if (std::isnan(o0) || std::isnan(o1)) o0 = o1 = 0;
    }
    i0 = i1 = (double)n;
    if (inner_layer) {
      i0 = cr.scan((long)std::floor(x1) + 1, 1, lv_i, c, il);
      i1 = std::isnan(i0) ? NAN : cr.scan((long)std::floor(i0) + 1, 1, lv_if, il, far_i);
      if (std::isnan(i0) || std::isnan(i1)) i0 = i1 = (double)n;
    }
    // Segment densities, each marked by its contrast to its neighbours (an end
    // segment mirrors the one neighbour it has).
    auto avg = [&](double from, double to, double before, double self, double after) {
      return get_average_data(d, n, inv, from, to, self > before, after > self);
    };
    const bool outer_found = o0 > 0 && o1 > 0, inner_found = i0 < n && i1 < n;
    double na, nol, nfo, nb, nc, nil, nfi;
    if (outer_found) {
      nfo = avg(0, o0, 2 * far_o - ol, far_o, ol);
      nol = avg(o0, o1, far_o, ol, a);
      na = avg(o1, x0, ol, a, b);
    } else {
      // Mirroring makes the step into an end segment run the same way as the step out of it, so
      // the plain mean is taken: with a = 100 and b = 1000 the densities run -800, 100, 1000.
      na = avg(0, x0, 2 * a - b, a, b);
      nfo = na;
      nol = b;
    }
    nb = avg(x0, x1, a, b, c);
    if (inner_found) {
      nc = avg(x1, i0, b, c, il);
      nil = avg(i0, i1, c, il, far_i);
      nfi = avg(i1, (double)n, il, far_i, 2 * far_i - il);
    } else {
      nc = avg(x1, (double)n, b, c, 2 * c - b);
      nfi = nc;
      nil = b;
    }
    a = na, ol = nol, far_o = nfo, b = nb, c = nc, il = nil, far_i = nfi;
    if (!s.fwhm) {
      // Given densities replace the measured ones before the next round sets its levels; with fwhm
      // they only serve as the start.
      if (s.a != none) (s.de_from_ac ? far_o : far_i) = a = s.a;
      if (s.b != none) b = ol = il = s.b;
      if (s.c != none) (s.de_from_ac ? far_i : far_o) = c = s.c;
    }
  }

  // A level given (and not replaced by the profile's peak) is the user's.
  measured_a = s.a == none || s.fwhm;
  measured_b = s.b == none || s.fwhm;
  measured_c = s.c == none || s.fwhm;
  if (o0 == 0 && o1 == 0) outer_layer = false;
  if (i0 == n && i1 == n) inner_layer = false;
  const double sf = step_factor;
  double ss = 0, sum = 0;
  long count = 0;
  for (long i = 0; i < n; ++i) {
    const double seg = i < o0 ? far_o : i < o1 ? ol : i < x0 ? a : i < x1 ? b : i < i0 ? c : i < i1 ? il : far_i;
    ss += (d[i] - seg) * (d[i] - seg);
    if (i >= std::ceil(x0) && i < x1 && d[i] != inv) sum += d[i], ++count;
    // The model holds the threshold level used at each edge, not the densities, and changes
    // half-way between neighbouring edges.
    model[(size_t)i] = i < (o0 + o1) / 2   ? lv_of
                       : i < (o1 + x0) / 2 ? lv_o
                       : i < (x0 + x1) / 2 ? lv_co
                       : i < (x1 + i0) / 2 ? lv_ci
                       : i < (i0 + i1) / 2 ? lv_i
                                           : lv_if;
  }
  rms = std::sqrt(ss / n);
  mean_density = count ? sum / count : 0;
  thickness_error = density_b_error = density_c_error = held_fixed;
  if (outer_layer) outer_gap_error = held_fixed;
  if (inner_layer) inner_gap_error = held_fixed;
  blur = 0;
  endo_edge = 0;
  density_a = a, density_b = b, density_c = c;
  density_outer_far = far_o, density_outer_layer = ol, density_inner_layer = il, density_inner_far = far_i;
  // Positions change from samples to cm here: with 10 samples per cm, 12.5 becomes 1.25.
  outer_layer_start = o0 / sf, outer_layer_end = o1 / sf;
  outer_edge = x0 / sf, inner_edge = x1 / sf;
  inner_layer_start = i0 / sf, inner_layer_end = i1 / sf;
  return 1;
}

// Turns the lines' values into the share of lines above one threshold and reads the edges off that
// curve. It empties `per_line` and overwrites the profile; 10 means that no estimate was possible.
long thickness::binarised_estimate(std::vector<double> &per_line) {
  const thickness_settings &s = settings;
  const long n = num_samples, lines = num_lines;
  double *d = profile.data();
  const double inv = settings.invalid;
  const long L = std::clamp((long)std::floor((n - 1) * point_fraction), 0L, n - 1);
  inner_layer = outer_layer = false;
  double low = 1e300, high = -1e300;
  for (long k = 0; k <= std::min(L, n - 1); ++k)
    if (d[k] > inv) low = std::min(low, d[k]);
  for (long k = 0; k <= (n - 1 + L) / 2; ++k)
    if (d[k] > inv) high = std::max(high, d[k]);
  if (!s.fwhm) {
    if (s.a != none) low = s.a;
    if (s.b != none) high = s.b;
  }
  // This also catches a profile without valid samples, where the starting extremes remain.
  if (low > high) return 10;
  std::vector<double> v((size_t)n, 0.0);
  const double level = (low + high) / 2;
  for (long i = 0; i < n; ++i) {
    long valid = 0, above = 0;
    for (long k = 0; k < lines; ++k) {
      const double x = per_line[(size_t)(k * n + i)];
      if (x > inv) ++valid, above += x > level;
    }
    // With 16 of 20 lines valid, 12 of them above the level and a range of 800, the sample gets
    // 600. Without a majority of valid lines it stays 0.
    if (2 * valid > lines) v[(size_t)i] = (double)above / valid * (high - low);
  }
  per_line = std::vector<double>();

  const double g = *std::max_element(v.begin(), v.end());
  if (!(g > 0)) return 10;
  long i = 0;
  while (i < n && !(v[(size_t)i] > g / 2))
    ++i;
  double x0 = i == 0 ? 0 : (i - 1) + (g / 2 - v[(size_t)(i - 1)]) / (v[(size_t)i] - v[(size_t)(i - 1)]);
  density_a = low;
  density_b = high;
  density_b_error = held_fixed;
  measured_a = s.a == none || s.fwhm;
  measured_b = s.b == none || s.fwhm;
  long P = i;
  // The exact comparison is sound because g was copied from v, and the samples before i are too
  // low to hold it.
  while (P < n && v[(size_t)P] != g)
    ++P;
  long A = P + 1;
  while (A < n && !(v[(size_t)A] < g / 2))
    ++A;
  if (A >= n) return 10;
  double t = 0;
  long tc = 0;
  // Sample A itself qualifies, so the count is at least 1; later rises to half the peak or more
  // are left out.
  for (long k = A; k < n; ++k)
    if (v[(size_t)k] < g / 2) t += v[(size_t)k], ++tc;
  t /= tc;
  density_c = low + t;
  double h = (t + g) / 2;
  bool below = false;
  for (long k = P; k < n && !below; ++k)
    below = v[(size_t)k] < h;
  if (!below) return 10;
  // The cap acts when t is under a third of g: t = 100 and g = 800 give 200 instead of 450. With t
  // = 0 no sample falls below h and the estimate is refused further down.
  h = std::min(h, 2 * t);
  long k = A;
  while (k > 0 && !(v[(size_t)(k - 1)] > 0.98 * g))
    --k;
  if (k <= 0) return 10;
  // The inner edge is where the curve leaves 98% of its peak: with g = 1000, 1000 at k - 1 and 900
  // at k, it lies at k - 0.8.
  const double x1 = k - (0.98 * g - v[(size_t)k]) / (v[(size_t)(k - 1)] - v[(size_t)k]);
  thickness_error = density_c_error = held_fixed;
  long e = A;
  while (e < n && !(v[(size_t)e] < h))
    ++e;
  // Follows the fall to its first local minimum; a minimum on the last sample is refused, as
  // nothing shows the curve turning.
  while (e + 1 < n && v[(size_t)(e + 1)] < v[(size_t)e])
    ++e;
  if (e + 1 >= n) return 10;
  const double endo = (e + 1) - 0.5;
  endo_error = held_fixed;

  double sum = 0;
  long count = 0;
  for (long q = (long)std::ceil(x0); q < x1 && q < n; ++q)
    if (q >= 0) sum += v[(size_t)q], ++count;
  mean_density = count ? sum / count : 0;
  double ss = 0;
  for (long q = 0; q < n; ++q) {
    // Adding `low` puts the curve back on the density scale, so the residuals compare like with
    // like.
    d[q] = v[(size_t)q] + low;
    model[(size_t)q] = q < (x0 + x1) / 2 ? low + g / 2 : q < (x1 + endo) / 2 ? low + 0.98 * g : low + h;
    const double seg = q < x0 ? density_a : q < x1 ? density_b : density_c;
    ss += (d[q] - seg) * (d[q] - seg);
  }
  rms = std::sqrt(ss / n);
  const double sf = step_factor;
  outer_edge = x0 / sf;
  inner_edge = x1 / sf;
  endo_edge = endo / sf;
  return 1;
}
