// Noise-free profiles made by the layer model itself are recovered by the fit,
// and the threshold estimates find the cortex of blurred profiles.

#include "analysis/thickness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr long recovery_n = 73;
constexpr double length = 1.8; // cm: 40 samples a centimetre

// The model's own profile for p with the given layers in the context.
std::vector<double> model_profile(const layer_params &p, bool outer, bool inner, bool metal_outer) {
  std::vector<double> zero(recovery_n, 0.0), r(recovery_n), w(recovery_n, 1.0);
  thickness_context &c = fit_context;
  c = thickness_context();
  c.static_data = zero.data(), c.static_err = r.data(), c.static_weight = w.data();
  c.static_values = recovery_n;
  c.static_gauss.assign(2 * recovery_n, 0), c.static_stepf.assign(2 * recovery_n, 0), c.ramp.assign(recovery_n, 0);
  c.static_invalid = -1e9;
  c.static_nonmetal_last = recovery_n - 1;
  c.static_edge_outer = outer, c.static_edge_inner = inner, c.static_metal_outer = metal_outer;
  step_factor = (recovery_n - 1) / length;
  c.static_thickness_gauss = p.sigma / step_factor;
  c.static_thickness_a = p.a, c.static_thickness_b = p.b, c.static_thickness_c = p.c;
  c.static_endo_thick = p.e;
  double x[16];
  long np = pack_params(c, p, x), m = residual_count(c), flag = 1;
  std::vector<double> f((size_t)m);
  solve_error(&m, &np, x, f.data(), &flag);
  for (double &v : r)
    v = -v;
  return r;
}

struct recovery_case {
  const char *what;
  bool outer, inner, metal, ramp;
  layer_params p;
};

layer_params params(double sigma, double x0, double x1) {
  layer_params p;
  p.sigma = sigma, p.a = 50, p.b = 1200, p.c = 250, p.x0 = x0, p.x1 = x1;
  return p;
}

TEST(thickness_recovery, noise_free_model_profiles_are_recovered) {
  layer_params layered = params(2.2, 24.6, 31.3);
  layered.o0 = 8.4, layered.o1 = 14.2, layered.i0 = 44.6, layered.i1 = 52.1;
  layer_params metal = params(2.5, 25.4, 33.8);
  metal.o1 = 12.5, metal.rho_o = 8000;
  layer_params ramp = params(2.0, 23.7, 28.2);
  ramp.e = 7.5;
  const recovery_case cases[] = {
      {"plain", false, false, false, false, params(2.5, 22.3, 33.7)},
      {"both layers", true, true, false, false, layered},
      {"metal outside", false, false, true, false, metal},
      {"ramp", false, false, false, true, ramp},
  };
  for (const recovery_case &k : cases) {
    const std::vector<double> d = model_profile(k.p, k.outer || k.metal, k.inner, k.metal);
    thickness_settings s;
    s.inner_layer = k.inner;
    s.outer_layer = k.outer;
    s.metal = k.metal;
    s.endo_model = k.ramp;
    thickness t;
    const long status = t.estimate(s, d.data(), recovery_n, length, 1.0 / 3);
    ASSERT_LE(status, 3) << k.what;
    const double sf = step_factor;
    EXPECT_NEAR(t.outer_edge * sf, k.p.x0, 1e-3) << k.what;
    EXPECT_NEAR(t.inner_edge * sf, k.p.x1, 1e-3) << k.what;
    EXPECT_NEAR(t.density_b, 1200, 1) << k.what;
    EXPECT_NEAR(t.blur * sf, k.p.sigma, 1e-3) << k.what;
    if (k.inner) EXPECT_NEAR(t.inner_layer_start * sf, k.p.i0, 1e-3) << k.what;
    if (k.outer) EXPECT_NEAR(t.outer_layer_start * sf, k.p.o0, 1e-3) << k.what;
    if (k.outer || k.metal) EXPECT_NEAR(t.outer_layer_end * sf, k.p.o1, 1e-3) << k.what;
    if (k.ramp) EXPECT_NEAR(t.endo_edge * sf, k.p.x1 + k.p.e, 1e-3) << k.what;
  }
}

// A cortex of thickness T mm blurred by a Gaussian of the given FWHM, 0.25 mm samples.
std::vector<double> blurred_cortex(double T, double fwhm, double x0_mm = 6.2, double ramp_mm = 0) {
  std::vector<double> d(recovery_n);
  const double s = fwhm / 2.3548;
  for (long i = 0; i < recovery_n; ++i) {
    const double x = i * 0.25;
    auto phi = [&](double u) { return 0.5 * std::erfc(-u / (s * std::sqrt(2.0))); };
    double v = 50 + (1200 - 50) * phi(x - x0_mm);
    if (ramp_mm > 0) {
      // A linear fall from 1200 to 250 over ramp_mm, blurred by integrating the edge.
      double sum = 0;
      const int steps = 200;
      for (int k = 0; k < steps; ++k)
        sum += phi(x - x0_mm - T - (k + 0.5) * ramp_mm / steps);
      v += (250 - 1200) * sum / steps;
    } else {
      v += (250 - 1200) * phi(x - x0_mm - T);
    }
    d[(size_t)i] = v;
  }
  return d;
}

TEST(thickness_threshold, thick_cortex_within_2_percent_and_thin_at_the_fwhm) {
  thickness_settings s;
  s.threshold = true;
  thickness t;
  std::vector<double> d = blurred_cortex(3, 1.18);
  ASSERT_EQ(t.estimate(s, d.data(), recovery_n, length, 1.0 / 3), 1);
  EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.06);
  EXPECT_EQ(t.thickness_error, 1e-4);
  d = blurred_cortex(0.5, 1.18);
  ASSERT_EQ(t.estimate(s, d.data(), recovery_n, length, 1.0 / 3), 1);
  EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 1.18, 0.15);
}

TEST(thickness_threshold, fixed_mode_uses_it_with_the_point_mid_line) {
  thickness_settings s; // the layer model would run outside fixed mode
  thickness t;
  const std::vector<double> d = blurred_cortex(3, 1.18, 8.0);
  ASSERT_EQ(t.estimate(s, d.data(), recovery_n, length, 0.5, 1e10, true), 1);
  EXPECT_EQ(t.blur, 0);
  EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.06);
}

TEST(thickness_threshold, a_segment_of_one_sample_is_its_mean_and_an_empty_one_0) {
  const double d[] = {10, 30, 20, 50, 40, 45, 10, 5};
  const double inv = -1000;
  EXPECT_EQ(thickness::get_average_data(d, 8, inv, 2, 3, true, false), 20);
  EXPECT_EQ(thickness::get_average_data(d, 8, inv, 4, 4, true, false), 0);
  // A peak: samples 1..6 inner 2..5 with a higher left and not lower right: 50 and 45.
  EXPECT_EQ(thickness::get_average_data(d, 8, inv, 1, 7, true, false), 47.5);
  // A trough: lower than the left, not higher than the right: 20 and 40.
  EXPECT_EQ(thickness::get_average_data(d, 8, inv, 1, 7, false, true), 30);
  // Agreeing flags: the plain mean of 1..6.
  EXPECT_EQ(thickness::get_average_data(d, 8, inv, 1, 7, true, true), (30 + 20 + 50 + 40 + 45 + 10) / 6.0);
}

} // namespace
