// What the cortical density estimate shows: its result text and question,
// the plotted series from the histogram, and where the chart is saved.

#include "analysis/density_estimate.h"
#include "analysis/density_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A histogram of 400 bins with a few filled: (bin, weight, mean, spread).
struct plot_histogram {
  std::vector<double> W = std::vector<double>(density_bins), S = std::vector<double>(density_bins),
                      Q = std::vector<double>(density_bins);
  void fill(long i, double w, double mean, double spread) {
    W[(size_t)i] = w;
    S[(size_t)i] = std::fabs(w) * mean;
    Q[(size_t)i] = std::fabs(w) * (spread * spread + mean * mean);
  }
};

double erf6(int j) { return std::round(std::erf(j / 100.0) * 1e6) / 1e6; }

TEST(density_plot, the_result_text_and_its_question_as_formatted) {
  density_estimate_result r;
  r.density = 1850.4, r.density_var = 100, r.background = 120.6, r.background_var = 25;
  r.blur = 0.5, r.blur_in = 0.6, r.blur_out = 1.2;
  EXPECT_EQ(density_result_text(r, "HU"),
            "Estimated real cortical density is 1850+/-20 HU (background 121+/-10 HU). \nEstimated FWHM blur is 1.18 "
            "(modelled) or 1.41 mm (in), 2.83 mm (out).");
  const wxString show = "\n\nShow graphical results?",
                 warn = "\n\nThese results are unlikely to be accurate.\nConfirm using the graphical results?";
  const struct {
    double density, variance, background;
    wxString question;
  } cases[] = {
      {1500, 1600, 0, show},   // a standard deviation of 40.0 exactly
      {1500, 1600.1, 0, warn}, // just above
      {5100, 0, 100, show},    // a contrast of 5000 exactly
      {5100.5, 0, 100, warn},  // just above
      {1500, 0, -3600, warn},  // a background far below
  };
  for (const auto &k : cases) {
    density_estimate_result q;
    q.density = k.density, q.density_var = k.variance, q.background = k.background;
    EXPECT_EQ(density_question(q), k.question) << k.density << " " << k.variance << " " << k.background;
  }
}

TEST(density_plot, the_theoretical_curve_follows_the_blur_table_from_background_to_density) {
  const std::array<double, 300> &P = peak_blur_table();
  EXPECT_EQ(P[0], 0);
  EXPECT_EQ(P[1], 0.011283);
  const double rho = 1600, beta = 100, sigma = 0.4;
  const double unit = std::sqrt(2.0) * sigma * 0.02; // x per step of a
  const struct {
    double a, want;
  } cases[] = {
      {0, beta},
      {1.5, beta + (rho - beta) * (0.5 * erf6(1) + 0.5 * erf6(2))},
      {150.25, beta + (rho - beta) * (0.75 * erf6(150) + 0.25 * erf6(151))},
      {298.5, beta + (rho - beta) * (0.5 * erf6(298) + 0.5 * erf6(299))},
      {299.001, rho}, // a of 299 or more: the density itself
      {420, rho},
      {-0.5, beta},
  };
  for (const auto &k : cases)
    EXPECT_NEAR(theoretical_peak(k.a * unit, rho, beta, sigma), k.want, 1e-9) << k.a;
}

TEST(density_plot, used_and_rejected_bins_go_to_their_own_series) {
  plot_histogram h;
  h.fill(0, 2, 150, 10);
  h.fill(3, -1.5, 900, 0); // rejected, no spread
  h.fill(7, 4, 1100, 30);
  h.fill(12, 1, 1300, 20);
  density_estimate_result r;
  r.density = 1600, r.background = 100, r.blur = 0.3;
  const long last = last_filled_bin(h.W.data(), density_bins);
  EXPECT_EQ(last, 12);
  const density_plot_series s = estimate_series(h.W.data(), h.S.data(), h.Q.data(), last, r);
  auto thickness = [](double bin) { return 150.0 * bin / 1500; }; // real thickness, mm
  EXPECT_EQ(s.used.x, (std::vector<double>{0, thickness(7), thickness(12)}));
  ASSERT_EQ(s.used.y.size(), 3u);
  EXPECT_NEAR(s.used.y[1], 1100, 1e-9);
  EXPECT_EQ(s.outlier.x, (std::vector<double>{thickness(3)}));
  EXPECT_NEAR(s.outlier.y[0], 900, 1e-9);
  ASSERT_EQ(s.lower.x.size(), 4u);
  EXPECT_NEAR(s.lower.y[0], 140, 1e-6);
  EXPECT_NEAR(s.upper.y[2], 1130, 1e-6);
  EXPECT_NEAR(s.lower.y[1], 900, 1e-6); // no spread: both bounds on the mean
  EXPECT_NEAR(s.upper.y[1], 900, 1e-6);
  EXPECT_EQ(s.presumed.y, std::vector<double>(4, 1600.0));
  ASSERT_EQ(s.theoretical.y.size(), 4u);
  EXPECT_EQ(s.theoretical.y[0], 100);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(s.theoretical.y[i], theoretical_peak(s.theoretical.x[i], 1600, 100, 0.3));
    EXPECT_GE(s.theoretical.y[i], s.theoretical.y[i - 1]);
  }

  // The raw data plot places every filled bin at 0.15 mm a bin.
  const raw_plot_series raw = raw_series(h.W.data(), h.S.data(), h.Q.data(), last);
  EXPECT_EQ(raw.measurement.x, (std::vector<double>{0, 0.45, 1.05, 1.8}));
  EXPECT_NEAR(raw.measurement.y[1], 900, 1e-9);
  EXPECT_NEAR(raw.upper.y[3], 1320, 1e-6);

  std::vector<double> empty(density_bins);
  EXPECT_EQ(last_filled_bin(empty.data(), density_bins), 0);
  empty[5] = -1; // a rejected bin is no data for the last bin
  EXPECT_EQ(last_filled_bin(empty.data(), density_bins), 0);
}

TEST(density_plot, the_image_lies_beside_the_data_named_after_it_and_the_object) {
  const struct {
    wxString object;
    bool one;
    wxString want;
  } cases[] = {
      {"Left femur", true, "/data/knee/scan_Left femur_density.png"},
      {"", false, "/data/knee/scan_density.png"},
      {"../../etc/x", true, "/data/knee/scan_" + wxString('_', 6) + "etc_x_density.png"},
  };
  for (const auto &k : cases)
    EXPECT_EQ(density_image_path("/data/knee/scan.dq", k.object, k.one), k.want);
}

} // namespace
