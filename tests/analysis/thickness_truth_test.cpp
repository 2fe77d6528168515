// The layer-model fit on cortices of known thickness made by an independent
// script: the thickness error per band of true thickness.

#include "analysis/thickness.h"
#include "support/thickness_truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * (double)(v.size() - 1);
  const size_t i = (size_t)at;
  return i + 1 < v.size() ? v[i] + (at - i) * (v[i + 1] - v[i]) : v.back();
}

struct truth_case {
  const char *what;
  bool density_known; // RES_THICKNESS_B at the truth, blur fitted
  bool check;         // assert the limits (the other case only prints)
  double worst_mm;    // when above 0: every fit succeeds and none errs by more
};

class truth_test : public ::testing::TestWithParam<truth_case> {};

TEST_P(truth_test, thickness_error_per_band) {
  const truth_case k = GetParam();
  const truth_set set = read_truth_set(std::string(KEL_TEST_DATA) + "/thickness/profiles.txt");
  ASSERT_GT(set.profiles.size(), 100u);
  std::vector<thickness_band> bands = thickness_bands();
  thickness t;
  long wrong = 0;
  for (const truth_profile &p : set.profiles) {
    thickness_settings s; // catalogue defaults
    if (!k.density_known) {
      s.gauss = p.fwhm_mm / 2.3548 / 10;
      s.post_blur = false;
    }
    const long status = t.estimate(s, p.samples.data(), set.samples, set.length_cm(), set.point_fraction(),
                                   k.density_known ? p.b : 1e10);
    thickness_band *b = band_of(bands, p.thickness_mm);
    ASSERT_NE(b, nullptr);
    const double error = (t.inner_edge - t.outer_edge) * 10 - p.thickness_mm;
    if (status > 3)
      ++b->failed;
    else
      b->errors.push_back(error);
    wrong += status > 3 || std::fabs(error) > k.worst_mm;
  }
  // Noise in the flat background must not walk the edge search away from the
  // cortex, which leaves the fit in a wrong minimum or failing.
  if (k.worst_mm > 0) {
    EXPECT_EQ(wrong, 0) << "fits failed or off by more than " << k.worst_mm << " mm";
  }
  for (const thickness_band &b : bands) {
    std::vector<double> abs_err;
    for (double e : b.errors)
      abs_err.push_back(std::fabs(e));
    const double median = b.errors.empty() ? 1e9 : quantile(b.errors, 0.5);
    const double p95 = abs_err.empty() ? 1e9 : quantile(abs_err, 0.95);
    std::printf("%s, %.1f-%.0f mm: error %+.4f ± %.4f mm, median %+.4f, 95%% |error| %.4f, failed %ld of %ld\n", k.what,
                b.from, b.to, b.mean(), b.sd(), median, p95, b.failed, b.count());
    if (!k.check) continue;
    EXPECT_LE(std::fabs(median), 0.03) << b.from;
    EXPECT_LE(p95, 0.1) << b.from;
    EXPECT_LE(b.failed, 0.02 * b.count()) << b.from;
  }
}

INSTANTIATE_TEST_SUITE_P(thickness, truth_test,
                         ::testing::Values(truth_case{"density known", true, true, 0.15},
                                           truth_case{"point spread known", false, false, 0}));

} // namespace
