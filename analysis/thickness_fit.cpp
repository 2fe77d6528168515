// The layer-model fit: which quantities are fitted, starting values from an
// edge search along the profile (with the optional layers and metal), the fixed
// sequence of driver passes, the post-blur density correction, and the results
// with their uncertainties.

#include "analysis/thickness.h"

#include "core/dq_lmder.h"
#include "core/no_value.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {

using stored_values::none;
constexpr long no_edge = -1;
// Where a probe puts a layer of soft tissue, its level (HU): between fat's
// and muscle's.
constexpr double soft_tissue = -30;

enum slot { s_sigma, s_a, s_b, s_c, s_x0, s_x1, s_e, s_o0, s_o1, s_rho_o, s_i0, s_i1, s_rho_i, slot_count };

// The differences of the profile and its inflections.
struct profile_shape {
  std::vector<double> D1, D2;
  long n = 0;
  void make(const double *d, long count) {
    n = count;
    D1.assign((size_t)n, 0.0);
    D2.assign((size_t)n, 0.0);
    for (long k = 1; k + 1 < n; ++k) {
      D1[(size_t)k] = d[k + 1] - d[k - 1];
      D2[(size_t)k] = d[k - 1] + d[k + 1] - 2 * d[k];
    }
    if (n >= 3) {
      D1[0] = D1[1], D2[0] = D2[1];
      D1[(size_t)(n - 1)] = D1[(size_t)(n - 2)], D2[(size_t)(n - 1)] = D2[(size_t)(n - 2)];
    }
  }
  // Rising and falling inflections between samples k and k + 1.
  bool rising(long k) const { return D2[(size_t)k] > 0 && D2[(size_t)(k + 1)] <= 0; }
  bool falling(long k) const { return D2[(size_t)k] <= 0 && D2[(size_t)(k + 1)] > 0; }
  // D1 at a position, rounded and clamped to the profile.
  double at(double pos) const { return D1[(size_t)std::clamp((long)std::lround(pos), 0L, n - 1)]; }
};

// One fit's working state across the passes.
struct layer_fit {
  thickness &t;
  thickness_context &c;
  long n;
  layer_params p;
  double x[slot_count];
  long index[slot_count];
  long np = 0;
  std::vector<double> fvec, covar;

  layer_fit(thickness &rec) : t(rec), c(fit_context), n(rec.num_samples) {
    fvec.assign((size_t)(n + 14), 0.0);
    covar.assign(slot_count * slot_count, 0.0);
  }
  double var(int s) const { return index[s] < 0 ? 0 : covar[(size_t)(index[s] * (np + 1))]; }
  // One driver pass from p; a stop by the residual function counts as 5.
  long pass() {
    np = pack_params(c, p, x, index);
    long m = residual_count(c), info = 0;
    double tol = 1e-8;
    dq_lmdif(solve_error, &m, &np, x, fvec.data(), &tol, &info, covar.data());
    p = unpack_params(c, x);
    if (c.static_fwhm) p.b = c.static_thickness_b;
    return info < 0 ? 5 : info;
  }
  // One evaluation of the model at p (residuals into the record's array).
  void evaluate() {
    np = pack_params(c, p, x, index);
    long m = residual_count(c), flag = 1;
    solve_error(&m, &np, x, fvec.data(), &flag);
  }
};

// How widely the noise lets the thickness spread where a pass ended (one
// standard deviation, cm, per unit of the samples' noise); none where the
// fit gives no number. From the fit linearised there: J the Jacobian of the weighted
// residuals, M how each weighted residual takes the samples (the fit's
// window, and the box of a bundle of lines), R the noise samples share. The
// estimate moves with the noise as A J' M R M' J A, A the inverse of J'J,
// and not as A, which would hold for residuals whose noise was independent
// and of one size: the window weighs most samples below the cortex's
// weight, and neighbouring samples share noise through the interpolation.
// The edges move together or apart as the other quantities allow: apart
// against the density of a cortex too thin for its blur to show it.
double spread_of(layer_fit &f, double sf) {
  thickness_context &c = f.c;
  const long m = residual_count(c);
  f.evaluate();
  const long np = f.np;
  const std::vector<double> base(f.fvec.begin(), f.fvec.begin() + m);
  Eigen::MatrixXd J(m, np);
  for (long j = 0; j < np; ++j) {
    double x[slot_count];
    std::copy(f.x, f.x + np, x);
    const double h = 1e-6 * std::max(1.0, std::fabs(x[j]));
    x[j] += h;
    long mm = m, nn = np, flag = 1;
    solve_error(&mm, &nn, x, f.fvec.data(), &flag);
    for (long i = 0; i < m; ++i)
      J(i, j) = (f.fvec[(size_t)i] - base[(size_t)i]) / h;
  }
  f.evaluate();
  // A g by the eigenvalues of J'J (g picks the thickness), those lost in
  // rounding taken as none (a quantity the samples do not touch, such as a
  // layer left on no sample); the residuals move by J A g as the noise
  // moves the thickness by g' A g.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(J.transpose() * J);
  if (eig.info() != Eigen::Success) return none;
  const Eigen::VectorXd &values = eig.eigenvalues();
  const double floor_value = 1e-12 * values.cwiseAbs().maxCoeff();
  Eigen::VectorXd g = Eigen::VectorXd::Zero(np);
  g(f.index[s_x1]) = 1;
  g(f.index[s_x0]) = -1;
  Eigen::VectorXd ug = eig.eigenvectors().transpose() * g;
  for (long j = 0; j < np; ++j)
    ug(j) = values(j) > floor_value ? ug(j) / values(j) : 0;
  const Eigen::VectorXd change = J * (eig.eigenvectors() * ug);
  const double moved = shared_noise(c, c.static_weight, change.data(), f.t.noise_correlation);
  return moved > 0 && std::isfinite(moved) ? std::sqrt(moved) / sf : none;
}

} // namespace

long thickness::fit_layers() {
  thickness_context &c = fit_context;
  const thickness_settings &s = settings;
  const long n = num_samples;
  const double *d = profile.data();
  const double dn = direction.dot(normal);
  const double sf = step_factor;
  layer_fit f(*this);
  layer_params &p = f.p;

  // Settings.
  c.static_do_endo = false;
  c.static_endo_thick = 0;
  c.static_edge_outer = outer_layer;
  c.static_edge_inner = inner_layer;
  c.static_edge_rect = slice_blur * sf * 0.5;
  c.static_thickness_width = s.width;
  c.static_do_gauss = s.gauss == none;
  c.static_post_blur = s.post_blur && !c.static_do_gauss;
  blur_given = none;
  if (!c.static_do_gauss) {
    if (c.static_post_blur || s.endo_model) {
      // The blur the user gave is fitted all the same (an endocortical ramp
      // needs its own; the post-blur correction judges the density by the
      // given one afterwards): the validity test holds the fit to it.
      c.static_do_gauss = true;
      blur_given = in_frame ? std::sqrt(std::pow(s.gauss / dn, 2) + std::pow(slice_blur / 2.3548, 2))
                            : blur_along(normal.z, s.gauss, s.rect) / dn;
    } else {
      c.static_thickness_gauss = blur_along(normal.z, s.gauss, s.rect) / dn;
    }
  }
  c.static_do_a = s.a == none;
  c.static_thickness_a = s.a;
  c.static_do_c = s.c == none;
  c.static_thickness_c = s.c;
  const bool b_given = c.static_thickness_b != none;
  c.static_do_b = !b_given;
  c.static_de_from_ac = s.de_from_ac;
  c.static_fwhm = s.fwhm && c.static_do_b;
  bool free_later = false;
  if (c.static_fwhm) c.static_do_b = false;
  if (c.static_do_b && c.static_do_gauss && !s.fwhm) {
    c.static_fwhm = true;
    c.static_do_b = false;
    free_later = true;
  }
  c.static_metal = s.metal;
  c.static_metal_outer = c.static_metal_inner = c.static_soft_outer = c.static_hold_o1 = false;
  c.static_hold_far_inner = false;
  p.sigma = 1;
  p.a = p.c = *std::min_element(d, d + n);
  p.b = *std::max_element(d, d + n);
  if (!c.static_do_a) p.a = s.a;
  if (!c.static_do_c) p.c = s.c;
  if (b_given) p.b = c.static_thickness_b;
  if (c.static_fwhm) c.static_thickness_b = p.b;
  c.static_nonmetal_first = 0;
  c.static_nonmetal_last = n - 1;
  metal_found = false;

  // Edge search.
  profile_shape sh;
  sh.make(d, n);
  const std::vector<double> &D1 = sh.D1;
  long x0 = no_edge, x1 = no_edge, o0 = no_edge, o1 = no_edge, i0 = no_edge, i1 = no_edge;
  long r = n - 1, q = 0;
  if (outer_layer || inner_layer || c.static_metal) {
    const long from = std::clamp((long)std::floor(n * point_fraction), 0L, n - 1);
    if (c.static_metal) {
      for (long k = from; k < n; ++k)
        if (d[k] >= 3000) {
          metal_found = true;
          c.static_nonmetal_last = k - 1;
          long j = k;
          while (j > 0 && D1[(size_t)j] >= 0)
            --j;
          r = j;
          break;
        }
      for (long k = from; k >= 0; --k)
        if (d[k] >= 3000) {
          metal_found = true;
          c.static_nonmetal_first = k + 1;
          long j = k;
          while (j < n - 1 && D1[(size_t)j] <= 0)
            ++j;
          q = j;
          break;
        }
    }
    double cs = 0;
    for (long k = q + 1; k < r; ++k)
      cs = std::max(cs, std::fabs(D1[(size_t)k]));
    double T = 0.1 * 2 * cs;

    // The cortex, scanning inwards and outwards from the surface point in turn.
    const long L = std::clamp((long)std::floor(c.static_weighting_location), 1L, n - 2);
    bool rise_inwards = false;
    for (long in = L, out = L; (x0 == no_edge || x1 == no_edge) && (in < n - 1 || out > 0); ++in, --out) {
      if (in < n - 1) {
        if (sh.rising(in) && D1[(size_t)in] >= T && x0 == no_edge && !rise_inwards) {
          x0 = in;
          x1 = no_edge;
          rise_inwards = true;
        } else if (sh.falling(in) && -D1[(size_t)in] >= T && x1 == no_edge) {
          x1 = in;
        }
      }
      if (out > 0 && (x0 == no_edge || x1 == no_edge)) {
        if (sh.falling(out - 1) && -D1[(size_t)out] >= T && x0 == no_edge && x1 == no_edge) {
          x1 = out;
        } else if (sh.rising(out - 1) && D1[(size_t)out] >= T && x0 == no_edge) {
          if (x1 != no_edge && x1 < L && D1[(size_t)out] - D1[(size_t)x1] < T)
            x1 = no_edge;
          else
            x0 = out;
        }
      }
    }
    if (x0 == no_edge || x1 == no_edge || x1 <= x0) {
      c.static_edge_outer = c.static_edge_inner = false;
    } else {
      T = std::max(T, 0.25 * (D1[(size_t)x0] - D1[(size_t)x1]));
      if (c.static_edge_inner) {
        for (long k = x1 + 1; k <= n - 2 && i1 == no_edge; ++k) {
          if (k + 1 < n && sh.rising(k)) {
            if (i0 == no_edge || D1[(size_t)k] > D1[(size_t)i0]) i0 = k;
          } else if (k + 1 < n && sh.falling(k)) {
            // Without a candidate only the edge-moving rule applies. An edge
            // moves only to a fall that reaches the threshold: the turning
            // points of noise in a flat background would walk it to the line end.
            if (i0 != no_edge && D1[(size_t)i0] - D1[(size_t)k] >= T) {
              i1 = k;
            } else if (-D1[(size_t)k] >= T && (i0 == no_edge || D1[(size_t)i0] - D1[(size_t)x1] < T)) {
              i0 = no_edge;
              x1 = k;
            }
          }
        }
      }
      if (c.static_edge_outer && x0 >= 2) {
        for (long k = x0 - 1; k >= 1 && o0 == no_edge; --k) {
          if (sh.falling(k - 1)) {
            if (o1 == no_edge || D1[(size_t)k] < D1[(size_t)o1]) o1 = k;
          } else if (sh.rising(k - 1)) {
            // As inwards: the edge moves only to a rise that reaches the threshold.
            if (o1 != no_edge && D1[(size_t)k] - D1[(size_t)o1] >= T) {
              o0 = k;
            } else if (D1[(size_t)k] >= T && (o1 == no_edge || D1[(size_t)x0] - D1[(size_t)o1] < T)) {
              o1 = no_edge;
              x0 = k;
            }
          }
        }
      }
      if (o0 == no_edge) c.static_edge_outer = false;
      if (!(i0 != no_edge && i1 != no_edge && D1[(size_t)i0] - D1[(size_t)i1] >= T)) c.static_edge_inner = false;
    }
    if (c.static_metal) {
      if (r < n - 1 && metal_found && i0 != no_edge && r < i0) {
        c.static_edge_inner = c.static_metal_inner = true;
        p.i0 = (double)c.static_nonmetal_last;
        p.rho_i = 8000;
        if (d[r] > s.c_average) {
          c.static_do_c = false;
          c.static_thickness_c = p.c = s.c_average;
        }
      } else {
        c.static_nonmetal_last = r;
      }
      if (q > 0 && (o1 == no_edge || q > o1)) {
        c.static_edge_outer = c.static_metal_outer = true;
        p.o1 = (double)c.static_nonmetal_first;
        p.rho_o = 8000;
        if (d[q] > s.a_average) {
          c.static_do_a = false;
          c.static_thickness_a = p.a = s.a_average;
        }
      } else {
        c.static_nonmetal_first = q;
      }
      const long dens =
          (c.static_do_gauss ? 1 : 0) + (c.static_do_a ? 1 : 0) + (c.static_do_b ? 1 : 0) + (c.static_do_c ? 1 : 0);
      if (dens >= c.static_nonmetal_last - c.static_nonmetal_first) {
        inner_layer = outer_layer = false;
        return 10;
      }
    }
  }
  const bool layered = x0 != no_edge && x1 != no_edge && x1 > x0;
  const double sx0 = layered ? x0 + 0.5 : (n - 1) / 6.0, sx1 = layered ? x1 + 0.5 : 5.0 * (n - 1) / 6.0;
  p.x0 = sx0;
  p.x1 = sx1;
  if (c.static_edge_outer && !c.static_metal_outer) p.o0 = o0 + 0.5, p.o1 = o1 + 0.5;
  if (c.static_edge_inner && !c.static_metal_inner) p.i0 = i0 + 0.5, p.i1 = i1 + 0.5;
  const layer_params outer_start = p, inner_start = p;
  fit_start = p;

  // The passes.
  long status = f.pass();
  if (status <= 3) {
    update_weighting_location(p.x0, false);
    status = f.pass();
  }
  auto drop_check = [&](bool inner) {
    const double D1x0 = sh.at(p.x0), D1x1 = sh.at(p.x1);
    if (inner) {
      const double end = c.static_metal_inner ? p.rho_i : p.i1;
      return status > 3 || end < p.i0 || 0.25 * (D1x0 - sh.at(end)) > sh.at(p.i0) - D1x1 || p.x0 > p.x1;
    }
    const double start = c.static_metal_outer ? p.o1 : p.o0, end = c.static_metal_outer ? p.rho_o : p.o1;
    return status > 3 || end < start || 0.25 * (sh.at(start) - D1x1) > D1x0 - sh.at(end) || p.x0 > p.x1;
  };
  if (c.static_edge_inner && drop_check(true)) {
    c.static_edge_inner = c.static_metal_inner = false;
    c.static_nonmetal_last = r;
    p.x0 = sx0, p.x1 = sx1;
    if (c.static_edge_outer) p.o0 = outer_start.o0, p.o1 = outer_start.o1, p.rho_o = outer_start.rho_o;
    status = f.pass();
  }
  if (c.static_edge_outer && drop_check(false)) {
    c.static_edge_outer = c.static_metal_outer = false;
    c.static_nonmetal_first = q;
    p.x0 = sx0, p.x1 = sx1;
    if (c.static_edge_inner) p.i0 = inner_start.i0, p.i1 = inner_start.i1, p.rho_i = inner_start.rho_i;
    status = f.pass();
  }

  double endo_var = 0;
  // Fixes the fitted ramp length: e leaves the parameters, its variance (with
  // x1's) is kept, and the covariance loses e's row and column.
  auto fix_ramp = [&] {
    c.static_endo_thick = p.e;
    endo_var = f.var(s_x1) + f.var(s_e);
    const long ke = f.index[s_e], np = f.np;
    std::vector<double> reduced;
    for (long col = 0; col < np; ++col)
      for (long row = 0; row < np; ++row)
        if (row != ke && col != ke) reduced.push_back(f.covar[(size_t)(row + np * col)]);
    std::copy(reduced.begin(), reduced.end(), f.covar.begin());
    for (int sl = s_e + 1; sl < slot_count; ++sl)
      if (f.index[sl] > ke) --f.index[sl];
    f.index[s_e] = -1;
    f.np = np - 1;
    c.static_do_endo = false;
  };
  // A ramp shorter than a step between samples (a plain cortex's comes out
  // a few hundredths of one) is none the samples can show: the edge and the
  // ramp trade freely, the covariance leaves the edge no variance, and the
  // estimate would fail as finding no cortex. The fit without a ramp holds.
  const auto ramp_placed = [&] { return p.e >= 1 && (p.x1 + p.e) / sf <= line_length; };
  if (s.endo_model && status <= 3) {
    const layer_params before = p;
    c.static_do_endo = true;
    update_weighting_location(p.x1, true);
    p.e = 1.8 * (p.x1 - p.x0);
    p.x1 -= 0.9 * (before.x1 - before.x0);
    status = f.pass();
    const bool ok = status <= 3 && ramp_placed();
    if (ok) {
      fix_ramp();
    } else {
      status = 10;
      p.e = 0;
      c.static_endo_thick = 0;
    }
    c.static_do_endo = false;
    update_weighting_location(p.x0, false);
    if (!ok) status = f.pass();
  }

  double e_now = c.static_endo_thick;
  // The density the post-blur correction replaced by one the line's own
  // peak gave, if it did.
  density_given = none;
  if (s.gauss != none && c.static_do_gauss && c.static_post_blur && b_given && status <= 3) {
    const double sigma_k = blur_given;
    const double a = p.a, b = p.b, cc = p.c;
    outer_edge = p.x0 / sf;
    inner_edge = (p.x1 + e_now / 2) / sf;
    c.static_do_gauss = false;
    c.static_thickness_gauss = sigma_k;
    f.evaluate();
    // The data's peak over the cortex, and the known-blur model's over the same samples.
    long lo = std::clamp((long)std::floor(p.x0), 0L, n - 1),
         hi = std::clamp((long)std::ceil(p.x1 + e_now / 2), 0L, n - 1);
    double Pd = -1e10;
    for (long k = lo; k <= hi; ++k)
      Pd = std::max(Pd, d[k]);
    if (Pd == d[lo])
      while (lo > 0 && d[lo - 1] > Pd)
        Pd = d[--lo];
    if (Pd == d[hi])
      while (hi < n - 1 && d[hi + 1] > Pd)
        Pd = d[++hi];
    double Pm = -1e10;
    for (long k = lo; k <= hi; ++k)
      Pm = std::max(Pm, d[k] - residual[(size_t)k]);
    c.static_do_gauss = true;
    f.evaluate();
    const double base = std::max(a, cc);
    const double b2 = base < Pm ? base + (Pd - base) * (b - base) / (Pm - base) : b;
    if (b2 < 2 * b && ((p.x1 + e_now / 2 - p.x0) / sf > sigma_k * std::sqrt(2.0) * 0.5 || b > b2)) {
      density_given = p.b;
      c.static_thickness_b = p.b = b2;
      status = f.pass();
    }
  }
  if (free_later && status <= 3) {
    c.static_fwhm = false;
    c.static_do_b = true;
    p.b = c.static_thickness_b;
    for (double &w : weight)
      w *= 10;
    // A ramp fitted against the peak density is fitted again with it.
    c.static_do_endo = e_now > 0;
    status = f.pass();
    if (c.static_do_endo) {
      if (status <= 3 && ramp_placed()) {
        fix_ramp();
      } else if (status <= 3 && p.e < 1) {
        // No ramp the samples show.
        p.e = c.static_endo_thick = 0;
        c.static_do_endo = false;
        status = f.pass();
      } else {
        status = 10;
      }
      e_now = c.static_endo_thick;
      c.static_do_endo = false;
    }
  }
  auto failed = [&] {
    rms = thickness_error = outer_gap_error = inner_gap_error = blur_error = endo_error = density_b_error =
        density_c_error = thickness_spread = none;
    return 10L;
  };
  if (status > 3) return failed();

  // Results.
  double ss = 0;
  for (long i = 0; i < n; ++i) {
    model[(size_t)i] = d[i] - residual[(size_t)i];
    ss += residual[(size_t)i] * residual[(size_t)i];
  }
  rms = std::sqrt(ss / n);
  if (c.static_do_gauss) {
    blur = std::fabs(p.sigma) * dn / sf;
    const double v = f.var(s_sigma);
    blur_error = v > 0 ? 2 * std::sqrt(v) * dn / sf : none;
  } else {
    blur = c.static_thickness_gauss * dn;
    blur_error = held_fixed;
  }
  density_a = p.a;
  density_b = p.b;
  density_c = p.c;
  auto error_of = [&](int sl) {
    if (f.index[sl] < 0) return held_fixed;
    const double v = f.var(sl);
    return v > 0 ? 2 * std::sqrt(v) : none;
  };
  density_b_error = error_of(s_b);
  density_c_error = error_of(s_c);
  density_inner_layer = density_outer_layer = p.b;
  {
    const long lo = std::clamp((long)std::floor(p.x0), 0L, n - 1), hi = std::clamp((long)std::floor(p.x1), 0L, n - 1);
    double sum = 0;
    long count = 0;
    for (long k = lo; k <= hi; ++k)
      if (d[k] > c.static_invalid) sum += d[k], ++count;
    mean_density = count ? sum / count : 0;
  }
  const double v0 = f.var(s_x0), v1 = f.var(s_x1);
  thickness_error = v0 > 0 && v1 > 0 ? 2 * std::sqrt(v0 + v1) / sf : none;
  if (e_now > 0) {
    // The ramp left the parameters by dropping its row and column, which
    // leaves the edges free to trade against its length. The thickness the
    // mapping stores runs to the ramp's middle, which holds still as they
    // trade: its spread is the edges' with the ramp held, from one more pass
    // on the side.
    const std::vector<double> kept(residual);
    layer_fit held(*this);
    held.p = p;
    thickness_spread = held.pass() <= 3 ? spread_of(held, sf) : none;
    std::copy(kept.begin(), kept.end(), residual.begin());
  } else {
    thickness_spread = spread_of(f, sf);
  }
  outer_edge = p.x0 / sf;
  inner_edge = p.x1 / sf;
  if (e_now > 0) {
    endo_edge = (p.x1 + e_now) / sf;
    endo_error = endo_var > 0 ? 2 * std::sqrt(endo_var) / sf : none;
  } else {
    endo_edge = 0;
    endo_error = none;
  }
  auto no_outer = [&] {
    outer_layer = false;
    outer_layer_start = outer_layer_end = 0;
    outer_gap_error = none;
  };
  auto no_inner = [&] {
    inner_layer = false;
    inner_layer_start = inner_layer_end = (n - 1) / sf;
    inner_gap_error = none;
  };
  if (outer_layer || c.static_metal_outer) {
    density_outer_far = c.static_de_from_ac ? p.a : p.c;
    if (c.static_edge_outer) {
      outer_layer_start = c.static_metal_outer ? -n / sf : p.o0 / sf;
      if (c.static_metal_outer) outer_layer = true, density_outer_layer = p.rho_o;
      outer_layer_end = p.o1 / sf;
      const double va = f.var(s_o1), vb = v0;
      outer_gap_error = va > 0 && vb > 0 ? 2 * std::sqrt(va + vb) / sf : none;
    } else {
      no_outer();
    }
  }
  if (inner_layer || c.static_metal_inner) {
    density_inner_far = c.static_de_from_ac ? p.c : p.a;
    if (c.static_edge_inner) {
      inner_layer_start = p.i0 / sf;
      inner_layer_end = c.static_metal_inner ? 2 * n / sf : p.i1 / sf;
      if (c.static_metal_inner) inner_layer = true, density_inner_layer = p.rho_i;
      const double va = f.var(s_i0), vb = v1;
      inner_gap_error = va > 0 && vb > 0 ? 2 * std::sqrt(va + vb) / sf : none;
    } else {
      no_inner();
    }
  }
  if (endo_edge != 0 && inner_edge <= outer_edge && endo_edge > inner_edge) inner_edge = outer_edge + 0.01 / sf;
  const bool valid = !std::isnan(v0) && !std::isnan(v1) && p.a < p.b && p.c < p.b && inner_edge > outer_edge &&
                     thickness_error != none && !(c.static_do_gauss && blur >= line_length / 4) && outer_edge >= 0 &&
                     outer_edge <= line_length && inner_edge >= 0 && inner_edge <= line_length;
  if (!valid) return failed();
  // What the validity test of every technique needs to know of this one.
  measured_a = c.static_do_a;
  measured_b = !b_given;
  measured_c = c.static_do_c;
  if (!box_residuals(c)) fitted_first = c.static_nonmetal_first, fitted_last = c.static_nonmetal_last;
  if (endo_edge != 0 && (endo_edge <= inner_edge || endo_edge < 0 || (inner_layer && endo_edge >= inner_layer_start))) {
    endo_edge = 0;
    endo_error = none;
  }
  if (outer_layer && outer_gap_error != none && (outer_layer_end >= outer_edge || outer_layer_end < 0)) no_outer();
  if (inner_layer && inner_gap_error != none && (inner_layer_start <= inner_edge || inner_layer_start > line_length))
    no_inner();
  fit_end = p;
  layer_model = true;
  return status;
}

model_refit thickness::refit(const refit_request &ask) {
  model_refit out;
  if (!layer_model) return out;
  thickness_context &c = fit_context;
  const long n = num_samples;
  const thickness_context kept_context = c;
  const std::vector<double> kept_weight(weight), kept_residual(residual);
  layer_fit f(*this);
  // The weights' scale where the window peaks, so that even weights weigh a
  // sample as the window weighs the cortex's.
  const double peak = *std::max_element(weight.begin(), weight.end());
  for (long k = 0; k < n; ++k)
    weight[(size_t)k] = k < ask.from || k > ask.to ? 0 : ask.even ? peak : weight[(size_t)k];
  f.p = fit_end;
  if (ask.without_outer) c.static_edge_outer = c.static_metal_outer = false;
  if (ask.without_inner) c.static_edge_inner = c.static_metal_inner = c.static_hold_far_inner = false;
  if (ask.tissue_width > 0) {
    c.static_edge_outer = c.static_metal_outer = c.static_soft_outer = c.static_hold_o1 = true;
    f.p.rho_o = f.p.a;
    const double width = ask.tissue_width * step_factor;
    f.p.o1 = c.static_o1 = f.p.x0 - (1 - ask.tissue_inwards) * width;
    f.p.x0 = std::min(f.p.o1 + width, f.p.x1 - 1);
    f.p.a = c.static_thickness_a = soft_tissue;
    c.static_do_a = false;
  }
  if (ask.tissue_from) {
    c.static_edge_outer = c.static_metal_outer = c.static_soft_outer = c.static_do_a = true;
    c.static_hold_o1 = false;
    f.p = *ask.tissue_from;
  }
  if (ask.own_gap) {
    c.static_hold_far_inner = true;
    c.static_far_inner = c.static_de_from_ac ? f.p.c : f.p.a;
    c.static_do_c = !ask.hold_gap;
    f.p.c = c.static_thickness_c = ask.gap_level;
    if (ask.gap_edge > 0) f.p.x1 = ask.gap_edge;
    // An endocortical ramp runs down to that level: its length is free again.
    c.static_do_endo = c.static_endo_thick > 0;
  }
  if (ask.table_to > 0) {
    c.static_edge_inner = true;
    c.static_metal_inner = false;
    c.static_hold_far_inner = true;
    c.static_far_inner = ask.table_beyond;
    f.p.i0 = ask.table_from, f.p.i1 = ask.table_to;
  }
  if (ask.split_at > 0) {
    c.static_edge_inner = true;
    c.static_metal_inner = false;
    c.static_hold_far_inner = true;
    c.static_far_inner = f.p.c;
    c.static_do_c = false;
    c.static_thickness_c = ask.split_level;
    f.p.i1 = f.p.x1;
    f.p.x1 = ask.split_at;
    f.p.i0 = ask.split_at + ask.split_gap;
    f.p.c = ask.split_level;
  }
  if (ask.blur > 0) {
    c.static_do_gauss = false;
    f.p.sigma = ask.blur;
    c.static_thickness_gauss = ask.blur / step_factor;
  }
  if (ask.density != none) {
    c.static_do_b = c.static_fwhm = false;
    // The cortex keeps its mass over the levels beside it.
    const double base = (f.p.a + f.p.c) / 2, rise = f.p.b - base, new_rise = ask.density - base;
    if (rise > 0 && new_rise > 0) {
      const double middle = (f.p.x0 + f.p.x1) / 2, half = (f.p.x1 - f.p.x0) / 2 * rise / new_rise;
      f.p.x0 = middle - half, f.p.x1 = middle + half;
    }
    f.p.b = c.static_thickness_b = ask.density;
  }
  long status = 0;
  if (ask.fit)
    status = f.pass();
  else
    f.evaluate();
  out.converged = status <= 3 && std::isfinite(f.p.x0) && std::isfinite(f.p.x1);
  if (out.converged && ask.noise) out.spread = spread_of(f, step_factor);
  out.thickness = (f.p.x1 - f.p.x0) / step_factor;
  const long m = residual_count(c);
  for (long i = 0; i < m; ++i)
    out.squares += f.fvec[(size_t)i] * f.fvec[(size_t)i];
  out.residual = residual;
  out.end = f.p;
  std::copy(kept_weight.begin(), kept_weight.end(), weight.begin());
  std::copy(kept_residual.begin(), kept_residual.end(), residual.begin());
  c = kept_context;
  return out;
}
