// The global density fit on a histogram drawn with numpy from the model of
// peak density against true thickness (tests/data/make/make_density_histogram.py),
// and its residual function's edge cases.

#include "analysis/density_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

namespace {

// Fits a histogram drawn from known numbers and checks that the fit recovers them, then calls the
// residual function directly on three hand-made bins. The code under test takes its weighted sums
// and bin count from shared statics, so a test points those at its own vectors first, and the
// vectors must outlive the call. The fit returns a status and writes its results through pointers.
struct histogram {
  double a = 0, c = 0, s = 0;
  std::vector<double> wd, w, wdd;
};

histogram read_histogram() {
  histogram h;
  std::ifstream in(std::string(KEL_SOURCE_DIR) + "/tests/data/density_histogram.txt");
  in >> h.a >> h.c >> h.s;
  double x, y, z;
  while (in >> x >> y >> z)
    h.wd.push_back(x), h.w.push_back(y), h.wdd.push_back(z);
  return h;
}

struct results {
  // Each result starts at -1, so that a cell the fit left alone can be told from one it wrote.
  double density = -1, density_var = -1, background = -1, background_var = -1, blur = -1, blur_var = -1, quality = -1;
  density_results cells() { return {&density, &density_var, &background, &background_var, &blur, &blur_var, &quality}; }
};

void describe(histogram &h) {
  static_wd = h.wd.data();
  static_wdd = h.wdd.data();
  static_max_bin = 0;
  // Ends one past the last bin with data: with only bins 0 to 2 filled, static_max_bin is 3.
  for (long k = 0; k < density_bins; ++k)
    if (h.wd[(size_t)k] > 0) static_max_bin = (double)(k + 1);
}

TEST(density_estimate, recovers_density_background_and_blur_from_a_drawn_histogram) {
  histogram h = read_histogram();
  ASSERT_EQ(h.wd.size(), (size_t)density_bins);
  describe(h);
  results r;
  const long status = fit_global_density(h.w.data(), r.cells());
  EXPECT_LE(status, 3);
  EXPECT_GE(status, 0);
  // The file's a is the rise above the background c, so the density is their sum.
  EXPECT_NEAR(r.density, h.a + h.c, 0.01 * (h.a + h.c));
  EXPECT_NEAR(r.background, h.c, 0.01 * h.c);
  EXPECT_NEAR(r.blur, h.s, 0.01 * h.s);
  EXPECT_GT(r.density_var, 0);
  EXPECT_GT(r.quality, 0);
  EXPECT_TRUE(std::isfinite(r.quality));
  // Some bins were rejected on the way, none of those without data.
  long rejected = 0;
  for (long k = 0; k < density_bins; ++k) {
    if (h.w[(size_t)k] == 0) EXPECT_EQ(static_w[(size_t)k], 0);
    rejected += h.w[(size_t)k] != 0 && static_w[(size_t)k] == 0;
  }
  EXPECT_GT(rejected, 0);
}

TEST(density_estimate, too_few_bins_give_no_estimate_and_leave_the_results) {
  histogram h = read_histogram();
  for (size_t k = 3; k < h.wd.size(); ++k)
    h.wd[k] = h.w[k] = h.wdd[k] = 0;
  describe(h);
  ASSERT_EQ(static_max_bin, 3);
  results r;
  EXPECT_EQ(fit_global_density(h.w.data(), r.cells()), 4);
  EXPECT_EQ(r.quality, 0);
  EXPECT_EQ(r.density, -1);
  EXPECT_EQ(r.blur, -1);
}

TEST(density_estimate, residuals_of_bin_zero_thick_bins_rejected_bins_and_no_numbers) {
  std::vector<double> wd(density_bins, 0.0);
  // Each entry is weight times mean. Bin 2 has a sum but no weight in static_w below, so its 1500
  // must not reach the residuals.
  wd[0] = 2 * 300, wd[1] = 2 * 700, wd[2] = 3 * 500;
  static_wd = wd.data();
  static_max_bin = 3;
  static_w.fill(0);
  static_w[0] = 2, static_w[1] = 2;
  // a = 1000, c = 100, s = 0.01 mm: bin 1's true thickness is 15 blur widths.
  double x[3] = {1000, 100, 0.01}, fvec[6];
  long m = 6, n = 3, iflag = 1;
  density_error(&m, &n, x, fvec, &iflag);
  EXPECT_EQ(iflag, 1);
  EXPECT_DOUBLE_EQ(fvec[0], (300 - 100) * 2.0); // bin 0: the background alone
  EXPECT_DOUBLE_EQ(fvec[1], (700 - 1000 - 100) * 2.0);
  EXPECT_EQ(fvec[2], 0); // a rejected bin
  EXPECT_DOUBLE_EQ(fvec[3], std::pow(10.0, -1000));
  EXPECT_DOUBLE_EQ(fvec[5], std::pow(10.0, -0.1));
  const double before = fvec[0];
  // A parameter that is not a number must be reported through iflag, with fvec left as the
  // previous call filled it.
  x[2] = NAN;
  density_error(&m, &n, x, fvec, &iflag);
  EXPECT_EQ(iflag, -1);
  EXPECT_EQ(fvec[0], before);
  EXPECT_NEAR(peak_blur_table()[100], 0.842701, 1e-12);
  EXPECT_EQ(peak_blur_table()[0], 0);
}

} // namespace
