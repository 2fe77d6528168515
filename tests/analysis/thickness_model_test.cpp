// The blurred layer model as the fit's residual, the weight window and the two
// blur formulas.

#include "analysis/thickness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr long n = 40;
constexpr double unset = -12345.5; // marks fvec entries the residual did not write

// A context over a profile of n samples with the given model switches.
struct model_case {
  std::vector<double> d, r, w;
  thickness_context &c = fit_context;
  explicit model_case(double fill = 100) : d(n, fill), r(n, 0), w(n, 1) {
    c = thickness_context();
    c.static_data = d.data();
    c.static_err = r.data();
    c.static_weight = w.data();
    c.static_values = n;
    c.static_gauss.assign(2 * n, 0);
    c.static_stepf.assign(2 * n, 0);
    c.ramp.assign(n, 0);
    c.static_invalid = -1000;
    c.static_nonmetal_last = n - 1;
    step_factor = 10;
  }
  // Evaluates at p (the fixed quantities set from it too); returns the fvec.
  std::vector<double> run(const layer_params &p, long *flag = nullptr) {
    c.static_thickness_gauss = p.sigma / step_factor;
    c.static_thickness_a = p.a, c.static_thickness_b = p.b, c.static_thickness_c = p.c;
    c.static_endo_thick = p.e;
    std::vector<double> x(16), f(n + 20, unset);
    long np = pack_params(c, p, x.data()), m = residual_count(c), fl = 1;
    solve_error(&m, &np, x.data(), f.data(), &fl);
    if (flag) *flag = fl;
    return f;
  }
  double model(long i) const { return d[(size_t)i] - r[(size_t)i]; }
};

layer_params model_cortex(double sigma) {
  layer_params p;
  p.sigma = sigma, p.a = 0, p.b = 1000, p.c = 200, p.x0 = 10.3, p.x1 = 25.5;
  return p;
}

TEST(thickness_model, a_nan_parameter_stops_the_driver_and_leaves_fvec) {
  model_case k;
  k.c.static_do_gauss = true;
  for (int slot = 0; slot < 3; ++slot) {
    std::vector<double> x = {2, 10, 20}, f(n + 20, unset);
    x[(size_t)slot] = NAN;
    long m = residual_count(k.c), np = 3, flag = 1;
    EXPECT_EQ(solve_error(&m, &np, x.data(), f.data(), &flag), 0);
    EXPECT_EQ(flag, -1);
    for (double v : f)
      EXPECT_EQ(v, unset);
  }
}

TEST(thickness_model, an_invalid_sample_has_residual_0_and_adds_nothing_to_the_ramp) {
  layer_params p = model_cortex(2);
  p.e = 8; // a ramp from x1 to x1 + 8
  std::vector<double> with(n);
  {
    model_case valid;
    valid.run(p);
    for (long i = 0; i < n; ++i)
      with[(size_t)i] = valid.model(i);
  }
  model_case invalid;
  invalid.d[28] = -2000;
  invalid.run(p);
  EXPECT_EQ(invalid.r[28], 0);
  for (long i = 0; i < 28; ++i)
    EXPECT_DOUBLE_EQ(invalid.model(i), with[(size_t)i]) << i;
  // Past the invalid sample the ramp lacks that one step, everywhere the same.
  const double step = invalid.model(29) - with[29];
  EXPECT_GT(std::fabs(step), 1);
  for (long i = 29; i < n; ++i)
    EXPECT_NEAR(invalid.model(i) - with[(size_t)i], step, 1e-9) << i;
}

TEST(thickness_model, sigma_0_gives_an_unblurred_step_and_so_does_an_underflowing_sigma) {
  for (double sigma : {0.0, 1e-3}) {
    model_case k;
    k.run(model_cortex(sigma));
    for (long i = 0; i < n; ++i) {
      const double want = i <= 9 ? 0 : i == 10 ? 700 : i <= 24 ? 1000 : i == 25 ? 1000 - 0.5 * 800 : 200;
      EXPECT_NEAR(k.model(i), want, 1e-9) << sigma << " " << i;
    }
  }
}

TEST(thickness_model, an_edge_far_outside_the_line_is_all_or_nothing) {
  model_case k;
  layer_params p = model_cortex(2);
  p.x0 = -5 * n, p.x1 = 5 * n;
  k.run(p);
  for (long i = 0; i < n; ++i)
    EXPECT_DOUBLE_EQ(k.model(i), 1000);
}

TEST(thickness_model, a_box_wider_than_the_profile_repeats_the_end_samples) {
  model_case k;
  for (long i = 0; i < n; ++i)
    k.d[(size_t)i] = 3 * i, k.w[(size_t)i] = 1 + 0.01 * i;
  k.c.static_thickness_width = n; // 2W + 1 = 81 samples
  const std::vector<double> f = k.run(model_cortex(2));
  for (long i : {0L, 17L, n - 1}) {
    double s = 0;
    for (long j = i - n; j <= i + n; ++j)
      s += k.r[(size_t)std::clamp(j, 0L, n - 1)];
    EXPECT_NEAR(f[(size_t)i], k.w[(size_t)i] * s / (2 * n + 1), 1e-9) << i;
  }
}

// Every mix of fitted blur, fitted ramp, layers and metal: the residual writes
// exactly the count the fit asks for, and that count is the data residuals plus
// 3, +2 for the blur, +1 for the ramp, +2 for each layer.
TEST(thickness_model, m_matches_for_every_mix) {
  for (int mix = 0; mix < 2 * 2 * 3 * 3 * 2; ++mix) {
    model_case k;
    const bool blur = mix & 1, ramp = (mix >> 1) & 1;
    const int outer = (mix >> 2) % 3, inner = (mix >> 2) / 3 % 3;
    const long W = mix / 36 ? 2 : 0;
    k.c.static_do_gauss = blur, k.c.static_do_endo = ramp;
    k.c.static_edge_outer = outer > 0, k.c.static_metal_outer = outer == 2;
    k.c.static_edge_inner = inner > 0, k.c.static_metal_inner = inner == 2;
    k.c.static_thickness_width = W;
    k.c.static_nonmetal_first = 3, k.c.static_nonmetal_last = n - 5;
    layer_params p = model_cortex(2);
    p.e = 2, p.o0 = 3, p.o1 = 6, p.i0 = 30, p.i1 = 33;
    const bool box = W >= 1 && outer != 2 && inner != 2;
    const long want = (box ? n : n - 7) + 3 + 2 * blur + ramp + 2 * (outer > 0) + 2 * (inner > 0);
    EXPECT_EQ(residual_count(k.c), want) << mix;
    const std::vector<double> f = k.run(p);
    for (long i = 0; i < (long)f.size(); ++i)
      EXPECT_EQ(f[(size_t)i] != unset, i < want) << mix << " " << i;
  }
}

TEST(thickness_weights, one_at_the_centre_a_twentieth_at_the_start_and_at_three_times_the_centre) {
  thickness t;
  t.num_samples = 100;
  t.weight.assign(100, 1);
  for (double c : {10.0, 20.0, 33.0}) {
    t.update_weighting_location(c, false);
    EXPECT_DOUBLE_EQ(fit_context.static_weighting_location, c);
    EXPECT_NEAR(t.weight[(size_t)c], 1, 1e-12);
    EXPECT_NEAR(t.weight[0], 1.0 / 20, 1e-12);
    EXPECT_NEAR(t.weight[(size_t)(3 * c)], 1.0 / 20, 1e-12);
  }
  // Multiplying applies the window once more.
  t.update_weighting_location(10, false);
  t.update_weighting_location(10, true);
  EXPECT_NEAR(t.weight[0], 1.0 / 400, 1e-12);
  // A centre at or below 0 (or past the end) is held one sample inside.
  for (double c : {0.0, -7.0, 500.0}) {
    t.update_weighting_location(c, false);
    EXPECT_DOUBLE_EQ(fit_context.static_weighting_location, c > 1 ? 98.0 : 1.0);
    for (double w : t.weight)
      EXPECT_TRUE(w > 0 && w <= 1) << c;
  }
}

TEST(thickness_blur, along_a_direction_and_from_many_measurements) {
  EXPECT_EQ(thickness::blur_along(0.6, 0.05, 1e10), 0.05);
  EXPECT_NEAR(thickness::blur_along(0.6, 0.05, 0.1), std::sqrt(0.36 * 0.01 + 0.64 * 0.0025), 1e-15);
  EXPECT_NEAR(thickness::blur_along(1, 0.05, 0.1), 0.1, 1e-15);

  struct row {
    double alpha, beta;
    std::vector<double> cosines;
    double in_plane, out_of_plane;
  };
  const row rows[] = {
      {0.0025, 0.0075, {0.5, 0.5, 0.5}, 0, 0},         // one direction: det 0
      {0.0025, 0.0075, {0, 0.3, 0.6, 0.9}, 0.05, 0.1}, // sigma^2 = alpha + beta c^2 recovered
      {0.0025, -0.0024, {0, 0.5, 1}, 0.05, 0.05 / 3},  // out of plane floored at a third
      {-0.001, 0.002, {0.2, 0.7}, 0, 0},               // alpha <= 0
  };
  for (const row &k : rows) {
    double U = 0, V = 0, T = 0, X = 0, Y = 0;
    for (size_t i = 0; i < k.cosines.size(); ++i) {
      const double c = k.cosines[i], w = 1 + 0.5 * (double)i, s2 = k.alpha + k.beta * c * c;
      U += w * c * c, V += w * s2, T += w, X += w * s2 * c * c, Y += w * c * c * c * c;
    }
    double in = -1, out = -1, only = -1;
    thickness::calc_blur(U, V, T, X, Y, &in, &out);
    thickness::calc_blur(U, V, T, X, Y, &only, nullptr);
    EXPECT_NEAR(in, k.in_plane, 1e-12) << k.alpha << " " << k.beta;
    EXPECT_NEAR(out, k.out_of_plane, 1e-12) << k.alpha << " " << k.beta;
    EXPECT_EQ(only, in);
  }
}

} // namespace
