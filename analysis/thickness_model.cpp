// The blurred layer model as the residual function of the fit: the step profile
// of outer density, cortex, inner density and the optional layers and ramp,
// blurred by a Gaussian (and a rectangle), compared with the sampled profile.

#include "analysis/thickness.h"

#include <algorithm>
#include <cmath>

// Writes the fitted parameters into x in slot order and returns how many there are. When index is
// given, each of its 13 slots receives the parameter's place in x, or -1 if it is held. With every
// optional flag off only x0 and x1 are fitted: index[4] is 0, index[5] is 1 and the result is 2.
// unpack_params reads x by position, so both functions must keep the same order and the same
// conditions.
long pack_params(const thickness_context &c, const layer_params &p, double *x, long *index) {
  long k = 0;
  auto put = [&](bool fitted, double v, int slot) {
    if (index) index[slot] = fitted ? k : -1;
    if (fitted) x[k++] = v;
  };
  put(c.static_do_gauss, p.sigma, 0);
  put(c.static_do_a, p.a, 1);
  put(c.static_do_b, p.b, 2);
  put(c.static_do_c, p.c, 3);
  put(true, p.x0, 4);
  put(true, p.x1, 5);
  put(c.static_do_endo, p.e, 6);
  put(c.static_edge_outer && !c.static_metal_outer, p.o0, 7);
  put(c.static_edge_outer && !c.static_hold_o1, p.o1, 8);
  put(c.static_edge_outer && c.static_metal_outer, p.rho_o, 9);
  put(c.static_edge_inner, p.i0, 10);
  put(c.static_edge_inner && !c.static_metal_inner, p.i1, 11);
  put(c.static_edge_inner && c.static_metal_inner, p.rho_i, 12);
  return k;
}

// Reverses pack_params: each fitted value is taken from x in turn, and each held one comes from
// the context. A held blur is multiplied by step_factor here, whereas a fitted one is already in
// samples.
layer_params unpack_params(const thickness_context &c, const double *x) {
  layer_params p;
  const double n = (double)c.static_values;
  long k = 0;
  p.sigma = c.static_do_gauss ? x[k++] : c.static_thickness_gauss * step_factor;
  p.a = c.static_do_a ? x[k++] : c.static_thickness_a;
  p.b = c.static_do_b ? x[k++] : c.static_thickness_b;
  p.c = c.static_do_c ? x[k++] : c.static_thickness_c;
  p.x0 = x[k++];
  p.x1 = x[k++];
  p.e = c.static_do_endo ? x[k++] : c.static_endo_thick;
  if (c.static_edge_outer) {
    if (c.static_metal_outer) {
      // With the outer edge at -n, edge() is asked for 2n + i or more and returns 1 for every
      // sample, so the profile begins inside the rho_o layer and o0 needs no fitting.
      p.o0 = -n;
      p.o1 = c.static_hold_o1 ? c.static_o1 : x[k++];
      p.rho_o = x[k++];
    } else {
      p.o0 = x[k++];
      p.o1 = c.static_hold_o1 ? c.static_o1 : x[k++];
    }
  }
  if (c.static_edge_inner) {
    if (c.static_metal_inner) {
      p.i0 = x[k++];
      p.rho_i = x[k++];
      // At 2n the far edge is looked up at i - n, which is negative for every sample, so edge()
      // returns 0 and the rho_i layer runs to the end of the profile.
      p.i1 = 2 * n;
    } else {
      p.i0 = x[k++];
      p.i1 = x[k++];
    }
  }
  return p;
}

// Chooses between residuals averaged over 2W+1 neighbouring samples and plain ones limited to the
// nonmetal range. An average would carry metal samples into their neighbours, so a metal layer
// rules it out, except an outer one flagged soft.
bool box_residuals(const thickness_context &c) {
  return c.static_thickness_width >= 1 && !(c.static_edge_outer && c.static_metal_outer && !c.static_soft_outer) &&
         !(c.static_edge_inner && c.static_metal_inner);
}

namespace {

// Each data residual solve_error writes as a sum over samples:
// take(residual, sample, weight of the sample in it).
template <class Take> void each_term(const thickness_context &c, const double *weight, Take take) {
  const long n = c.static_values;
  if (box_residuals(c)) {
    const long W = c.static_thickness_width;
    for (long k = 0; k < n; ++k)
      for (long j = k - W; j <= k + W; ++j)
        take(k, std::clamp(j, 0L, n - 1), weight[k] / (double)(2 * W + 1));
  } else {
    for (long k = c.static_nonmetal_first; k <= c.static_nonmetal_last; ++k)
      take(k - c.static_nonmetal_first, k, weight[k]);
  }
}

long data_residuals(const thickness_context &c) {
  return box_residuals(c) ? c.static_values : c.static_nonmetal_last - c.static_nonmetal_first + 1;
}

} // namespace

// Puts any per-sample quantity through the weighting and averaging of the fit, giving one value
// per data residual; the penalty terms have no place in the result.
std::vector<double> weighted_residuals(const thickness_context &c, const double *weight, const double *per_sample) {
  std::vector<double> out((size_t)data_residuals(c), 0.0);
  each_term(c, weight, [&](long k, long j, double w) { out[(size_t)k] += w * per_sample[j]; });
  return out;
}

// Computes the quadratic form of change under noise correlated between samples. Change is first
// carried back from residuals to samples as z, then each pair of held samples is counted once with
// a factor 2. For z = {1, 2} and a correlation of 0.5 at lag 1 the sum is 1 + 4 + 2 * 0.5 * 2 = 7.
// Entry 0 of correlation is never read and counts as 1.
double shared_noise(const thickness_context &c, const double *weight, const double *change,
                    const std::vector<double> &correlation) {
  const long n = c.static_values;
  std::vector<double> z((size_t)n, 0.0);
  each_term(c, weight, [&](long k, long j, double w) { z[(size_t)j] += w * change[k]; });
  const auto held = [&](long j) { return c.static_data[j] > c.static_invalid; };
  double sum = 0;
  for (long j = 0; j < n; ++j) {
    if (!held(j)) continue;
    double near = z[(size_t)j];
    for (long lag = 1; lag < (long)correlation.size() && j + lag < n; ++lag)
      if (held(j + lag)) near += 2 * correlation[(size_t)lag] * z[(size_t)(j + lag)];
    sum += z[(size_t)j] * near;
  }
  return sum;
}

// Must match the number of values solve_error writes to fvec, since that function does not check
// m. The constant 3 covers the two density penalties and the one on the order of x0 and x1, which
// the endo ramp splits into two.
long residual_count(const thickness_context &c) {
  long m = data_residuals(c);
  m += 3;
  if (c.static_do_endo) m += 1;
  if (c.static_do_gauss) m += 2;
  if (c.static_edge_outer) m += 2;
  if (c.static_edge_inner) m += 2;
  return m;
}

namespace {

// The peak of d over [floor(start), ceil(end)] (clamped), followed outwards
// while the neighbours keep rising; raises *peak.
void raise_peak(const double *d, long n, double start, double end, double *peak) {
  const long lo = std::clamp((long)std::floor(start), 0L, n - 1);
  const long hi = std::clamp((long)std::ceil(end), 0L, n - 1);
  for (long k = lo; k <= hi; ++k)
    *peak = std::max(*peak, d[k]);
  // A peak equal to the value at an end of the range may still be climbing outside it. For d = {1,
  // 5, 4, 3} searched from 2 to 3, the peak starts at 4, moves out to 5 and stops before 1.
  if (*peak == d[lo])
    for (long k = lo - 1; k >= 0 && d[k] > *peak; --k)
      *peak = d[k];
  if (*peak == d[hi])
    for (long k = hi + 1; k < n && d[k] > *peak; ++k)
      *peak = d[k];
}

// The edge tables for blur sigma (samples) and rectangle half width H.
void build_tables(thickness_context &c, double sigma) {
  const long n = c.static_values, len = 2 * n;
  double *G = c.static_gauss.data(), *S = c.static_stepf.data();
  const double H = std::fabs(c.static_edge_rect);
  // Summing shifts the centre by half a sample. A kernel centred on n + 0.5 has equal values at n
  // and n + 1, so its running sum is half complete at n. The rectangle adds a second summation and
  // so needs a whole sample.
  const double delta = H == 0 ? 0.5 : 1.0;
  auto impulse = [&] {
    std::fill(G, G + len, 0.0);
    G[n] = 1;
  };
  if (sigma == 0) {
    impulse();
  } else {
    const double k2 = 1 / (2 * sigma * sigma);
    for (long k = 0; k < len; ++k) {
      const double u = k - n - delta;
      G[k] = std::exp(-u * u * k2);
    }
  }
  auto fill = [&] {
    if (H == 0) {
      double s = 0;
      for (long k = 0; k < len; ++k)
        S[k] = s += G[k];
    } else {
      auto g = [&](double u) {
        const double f = std::floor(u);
        if (f < 0) return G[0];
        if (f >= len - 1) return G[len - 1];
        const long i = (long)f;
        return G[i] + (u - f) * (G[i + 1] - G[i]);
      };
      double s1 = 0, s2 = 0;
      for (long k = 0; k < len; ++k) {
        // s1 is the kernel summed over a window 2H wide, updated by what enters and what leaves;
        // s2 accumulates it into the step. Interpolating in g allows H to be fractional.
        s1 += g(k + H) - g(k - H);
        S[k] = s2 += s1;
      }
    }
  };
  fill();
  // A blur so narrow that every kernel value underflows is the unblurred step.
  if (!(S[len - 1] > 0) && sigma != 0) {
    impulse();
    fill();
  }
  const double last = S[len - 1];
  if (last != 0)
    for (long k = 0; k < len; ++k)
      S[k] /= last;
}

// Reads the step table at u, interpolating between entries; callers pass n plus the distance from
// the edge in samples.
inline double edge(const thickness_context &c, double u) {
  const long len = 2 * c.static_values;
  const double f = std::floor(u);
  if (f < 0) return 0;
  if (f >= len - 1) return 1;
  const long i = (long)f;
  const double *S = c.static_stepf.data();
  return S[i] + (u - f) * (S[i + 1] - S[i]);
}

} // namespace

int solve_error(long *m, long *np, double *x, double *fvec, long *iflag) {
  // A NaN parameter sets iflag to -1 and leaves fvec unwritten.
  for (long i = 0; i < *np; ++i)
    if (std::isnan(x[i])) {
      *iflag = -1;
      return 0;
    }
  thickness_context &c = fit_context;
  const long n = c.static_values;
  const double *d = c.static_data;
  double *r = c.static_err;
  const double inv = c.static_invalid;
  layer_params p = unpack_params(c, x);
  const double x1e = p.x1 + p.e;
  const double fo = c.static_de_from_ac ? p.a : p.c;
  const double fi = c.static_hold_far_inner ? c.static_far_inner : c.static_de_from_ac ? p.c : p.a;
  const double rho_o = c.static_metal_outer ? p.rho_o : p.b;
  const double rho_i = c.static_metal_inner ? p.rho_i : p.b;
  double a = p.a, b = p.b, cc = p.c;
  // In this mode the cortex density is the peak of the data between the current edges, not p.b,
  // and the densities either side are capped at it.
  if (c.static_fwhm) {
    double M = -1e10;
    raise_peak(d, n, p.x0, p.x1, &M);
    if (c.static_edge_outer && !c.static_metal_outer) raise_peak(d, n, p.o0, p.o1, &M);
    if (c.static_edge_inner && !c.static_metal_inner) raise_peak(d, n, p.i0, p.i1, &M);
    b = M;
    c.static_thickness_b = M;
    cc = std::min(cc, M);
    a = std::min(a, M);
  }
  build_tables(c, p.sigma);
  const double N = (double)n;

  const bool ramp = x1e > p.x1;
  if (ramp) {
    // The ramp is the running sum of a blurred box from x1 to x1e times the slope. From 1000 down
    // to 200 over 8 samples the slope is -100 per sample, adding -800 in all.
    const double s = (cc - b) / (x1e - p.x1);
    double sum = 0;
    for (long j = 0; j < n; ++j) {
      if (d[j] > inv) sum += s * (edge(c, N + j - p.x1 - 0.5) - edge(c, N + j - x1e - 0.5));
      c.ramp[(size_t)j] = sum;
    }
  }
  for (long i = 0; i < n; ++i) {
    if (d[i] <= inv) {
      r[i] = 0;
      continue;
    }
    double v = a + (b - a) * edge(c, N + i - p.x0);
    v += ramp ? c.ramp[(size_t)i] : (cc - b) * edge(c, N + i - p.x1);
    // These steps replace a ahead of the cortex: fo up to o0, rho_o up to o1, then a again. With
    // fo 50, rho_o 900 and a 100 the terms give 50, then +850, then -800. The inner layer works
    // likewise with cc, rho_i and fi.
    if (c.static_edge_outer) v += (fo - a) + (rho_o - fo) * edge(c, N + i - p.o0) + (a - rho_o) * edge(c, N + i - p.o1);
    if (c.static_edge_inner) v += (rho_i - cc) * edge(c, N + i - p.i0) + (fi - rho_i) * edge(c, N + i - p.i1);
    r[i] = d[i] - v;
  }

  const double *w = c.static_weight;
  const long W = c.static_thickness_width;
  long L;
  if (box_residuals(c)) {
    const double scale = 1.0 / (2 * W + 1);
    for (long k = 0; k < n; ++k) {
      double s = 0;
      for (long j = k - W; j <= k + W; ++j)
        s += r[std::clamp(j, 0L, n - 1)];
      fvec[k] = w[k] * scale * s;
    }
    L = n;
  } else {
    for (long k = c.static_nonmetal_first; k <= c.static_nonmetal_last; ++k)
      fvec[k - c.static_nonmetal_first] = w[k] * r[k];
    L = c.static_nonmetal_last - c.static_nonmetal_first + 1;
  }
  // The penalties follow the data residuals. Each power of ten is negligible while its constraint
  // holds, 1 at the limit and steep beyond it: a below b, cc below b, x0 before x1.
  double *f = fvec + L;
  *f++ = std::pow(10.0, a - b);
  *f++ = std::pow(10.0, cc - b);
  if (c.static_do_endo) {
    *f++ = 100 * std::pow(10.0, p.x0 - p.x1);
    *f++ = std::pow(10.0, -100 * p.e);
  } else {
    *f++ = std::pow(10.0, 100 * (p.x0 - p.x1));
  }
  // Keeps a fitted blur between 1 sample and a quarter of the profile; at sigma 2 the lower
  // penalty is already 1e-100.
  if (c.static_do_gauss) {
    *f++ = std::pow(10.0, 100 * (p.sigma - N / 4));
    *f++ = std::pow(10.0, 100 * (1 - p.sigma));
  }
  if (c.static_edge_outer) {
    *f++ = c.static_soft_outer    ? std::pow(10.0, 100 * (p.rho_o - a))
           : c.static_metal_outer ? std::pow(10.0, 100 * (3000 - p.rho_o))
                                  : std::pow(10.0, 100 * (p.o0 - p.o1));
    *f++ = std::pow(10.0, 100 * (p.o1 - p.x0));
  }
  // The inner layer must start beyond the cortex, or beyond the ramp if one is fitted.
  if (c.static_edge_inner) {
    *f++ = c.static_metal_inner ? std::pow(10.0, 100 * (3000 - p.rho_i)) : std::pow(10.0, 100 * (p.i0 - p.i1));
    *f++ = std::pow(10.0, 100 * ((c.static_do_endo ? x1e : p.x1) - p.i0));
  }
  (void)m;
  return 0;
}
