/*
 * Checks the texts and update decisions for cortical thickness results. A single fit, an average
 * over a surface and the idle state each fill the same eight lines, whose wording tells a value
 * that was not measured from one not detected or not available. The last test covers which
 * follow-up actions a batch of changes calls for.
 */
#include "app/logic/thickness_page_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A fit in which everything was detected; the tests copy it and spoil one thing at a time. Edges
// and their errors are in cm and come out as mm, so the gap from 0.40 to 0.45 reads 0.50 mm. The
// fit direction is left at its default, which gives full lengths.
fit_summary good_fit() {
  fit_summary f;
  f.held = f.ok = true;
  f.gap_edge = 0.40, f.outer_edge = 0.45, f.inner_edge = 0.65, f.endo_edge = 0.75;
  f.blur_sigma = 0.02, f.blur_err = 0.001;
  f.cortical_density = 1234.5, f.density_err = 20.25;
  f.inner_density = 210.0, f.inner_density_err = 5.5;
  f.residual_rms = 33.3;
  f.thickness_err = 0.01, f.gap_err = 0.002, f.endo_err = 0.004;
  f.outer_layer_fitted = true;
  return f;
}

TEST(thickness_page_rules, a_successful_fit_reports_lengths_along_the_normal) {
  fit_summary endo = good_fit();
  fit_summary no_endo = good_fit();
  // An error of 1e10 marks a quantity as not detected. Without the endocortical layer the
  // thickness ends at the inner edge: (0.65 - 0.45) x 10 = 2.00 mm.
  no_endo.endo_err = 1e10;
  fit_summary slanted = good_fit();
  // The cosine of 60 degrees halves the lengths and their errors, so 2.50 +/- 0.10 becomes 1.25
  // +/- 0.05. The blur is not projected and stays at 0.47, which is 2.355 x 0.02 x 10.
  slanted.fit_direction = vertex3d(std::sin(M_PI / 3), 0, std::cos(M_PI / 3)); // 60 degrees off the normal
  fit_summary bare = good_fit();
  bare.blur_err = bare.density_err = bare.inner_density_err = 1e10;
  // The outer gap depends on this flag: gap_err keeps its good value here, yet the line must say
  // not detected.
  bare.outer_layer_fitted = false;
  const struct {
    const char *what;
    fit_summary fit;
    int line;
    const char *text;
  } cases[] = {
      {"endo", endo, 0, "Optimisation was successful"},
      // Half the endocortical layer counts to the cortex: ((0.65 + 0.75) / 2 - 0.45) x 10.
      {"endo", endo, 1, "Thickness is 2.50 +/- 0.10 mm"},
      {"endo", endo, 2, "FWHM blur is 0.47 +/- 0.02 mm"},
      {"endo", endo, 3, "Endo thickness is 1.00 +/- 0.04 mm"},
      {"endo", endo, 4, "Outer gap is 0.50 +/- 0.02 mm"},
      {"endo", endo, 5, "Density is 1234.5 +/- 20.2 HU"},
      {"endo", endo, 6, "Inner density is 210.0 +/- 5.5 HU"},
      {"endo", endo, 7, "Residual error is 33.3 HU"},
      {"no endo", no_endo, 1, "Thickness is 2.00 +/- 0.10 mm"},
      {"no endo", no_endo, 3, "Endo thickness not detected"},
      {"60 degrees", slanted, 1, "Thickness is 1.25 +/- 0.05 mm"},
      {"60 degrees", slanted, 2, "FWHM blur is 0.47 +/- 0.02 mm"},
      {"60 degrees", slanted, 3, "Endo thickness is 0.50 +/- 0.02 mm"},
      {"60 degrees", slanted, 4, "Outer gap is 0.25 +/- 0.01 mm"},
      {"bare", bare, 2, "FWHM blur not detected"},
      {"bare", bare, 4, "Outer gap not detected"},
      {"bare", bare, 5, "Density not detected"},
      {"bare", bare, 6, "Inner density not detected"},
  };
  // The density error of 20.25 is exact in binary and a tie, so printing one decimal rounds it to
  // the even digit, 20.2.
  for (const auto &c : cases)
    EXPECT_EQ(fit_lines(c.fit, "HU")[c.line], c.text) << c.what << " line " << c.line + 1;
}

TEST(thickness_page_rules, a_failed_fit_says_nothing_is_available) {
  fit_summary f = good_fit();
  f.ok = false;
  const result_lines expected = {"Optimisation failed",         "Thickness not available",
                                 "FWHM blur not available",     "Endo thickness not available",
                                 "Outer gap not available",     "Density not available",
                                 "Inner density not available", "Residual error not available"};
  EXPECT_EQ(fit_lines(f, "HU"), expected);
  const result_lines idle = {"No optimisation performed",   "Thickness not measured",     "FWHM blur not measured",
                             "Endo thickness not measured", "Outer gap not measured",     "Density not measured",
                             "Inner density not measured",  "Residual error not measured"};
  EXPECT_EQ(unmeasured_lines(), idle);
  // held outranks ok: with no fit held the lines return to the idle wording, although ok is still
  // false from the failed case above.
  f.held = false;
  EXPECT_EQ(fit_lines(f, "HU"), idle);
}

// Each pair is a weighted sum and its total weight: the mean is their quotient and the error 1 /
// sqrt(weight), so a weight of 0.25 gives 2.0. Blur scales both from sigma to full width, 0.25 x
// 2.355 = 0.59. No pair at all reads as not measured, a weight of zero as not detected. Lengths
// are already in mm here, and the density line carries no error.
TEST(thickness_page_rules, surface_averages_show_the_weighted_mean_and_its_error) {
  surface_summary s;
  s.name = "Femur";
  s.sums[0] = {{2.5 * 4, 4.0}};   // mean 2.5, error 0.5
  s.sums[1] = {{0.2 * 16, 16.0}}; // sigma 0.2 +/- 0.25
  s.sums[2] = std::nullopt;
  s.sums[3] = {{0.0, 0.0}};
  s.sums[4] = {{800.0 * 4, 4.0}};
  s.sums[5] = {{150.0 * 0.25, 0.25}};
  const result_lines l = surface_lines(s, "GY");
  const result_lines expected = {"Averages for Femur:",
                                 "Thickness is 2.50 +/- 0.50 mm",
                                 "FWHM blur is 0.47 +/- 0.59 mm",
                                 "Endo thickness not measured",
                                 "Outer gap not detected",
                                 "Density is 800.0 GY",
                                 "Inner density is 150.0 +/- 2.0 GY",
                                 "Residual error not measured"};
  EXPECT_EQ(l, expected);
}

// HU sliders work in larger steps than GY ones, so the factor in the label changes with the unit:
// 100x against none for density, 1000x against 10x for mass.
TEST(thickness_page_rules, the_unit_text_names_the_density_sliders_and_items) {
  const auto gy = density_labels("GY");
  EXPECT_EQ(gy[0], "Density range (GY) :");
  EXPECT_EQ(gy[1], "Density offset (GY) :");
  EXPECT_EQ(gy[2], "Mass range(10x GYmm) :");
  const auto hu = density_labels("HU");
  EXPECT_EQ(hu[0], "Density range (100x HU) :");
  EXPECT_EQ(hu[1], "Density offset (100x HU) :");
  EXPECT_EQ(hu[2], "Mass range(1000x HUmm) :");
  const wxArrayString items = map_items("GY");
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0], "thickness (mm)");
  EXPECT_EQ(items[1], "mass (GYmm)");
  EXPECT_EQ(items[2], "density (GY)");
  EXPECT_EQ(items[5], "inner density (GY)");
  EXPECT_EQ(items[7], "outer density (GY)");
  EXPECT_EQ(items[9], "offset (mm)");
}

// Both structs are filled by position, so a field added or moved in either shifts the meaning of
// these rows. Each row sets one flag, to show what that change causes by itself. The frame count
// matters for unit and frame changes: the second action needs at least one frame, while the fourth
// happens even with none.
TEST(thickness_page_rules, a_batch_recolours_raises_relabels_and_rewrites_by_what_changed) {
  const struct {
    const char *what;
    thickness_batch b;
    long frames;
    thickness_actions a;
  } cases[] = {
      // display, scales, map/colour, smoothing, redisplay, units, frames, surfaces
      {"colour map", {false, false, true, false, false, false, false, false}, 5, {true, false, true, false}},
      {"max thickness", {false, true, false, false, false, false, false, false}, 5, {true, false, true, false}},
      {"smoothing", {false, false, false, true, false, false, false, false}, 5, {false, false, true, false}},
      {"curves", {true, false, false, false, false, false, false, false}, 5, {true, false, false, false}},
      {"redisplay", {false, false, false, false, true, false, false, false}, 5, {false, false, false, true}},
      {"units, frames", {false, false, false, false, false, true, false, false}, 5, {false, true, false, true}},
      {"units, no frames", {false, false, false, false, false, true, false, false}, 0, {false, false, false, true}},
      {"new frames", {false, false, false, false, false, false, true, false}, 3, {false, true, false, true}},
      {"frames closed", {false, false, false, false, false, false, true, false}, 0, {false, false, false, true}},
      // An undo that takes the current surface away, a redo that gives it back,
      // a rename of its object, another surface chosen.
      {"surfaces", {false, false, false, false, false, false, false, true}, 5, {false, false, false, true}},
  };
  for (const auto &c : cases) {
    // The fields are compared one by one so that a failure names the action as well as the case.
    const thickness_actions a = thickness_batch_actions(c.b, c.frames);
    EXPECT_EQ(a.raise_redisplay, c.a.raise_redisplay) << c.what;
    EXPECT_EQ(a.relabel, c.a.relabel) << c.what;
    EXPECT_EQ(a.recolour, c.a.recolour) << c.what;
    EXPECT_EQ(a.rewrite_lines, c.a.rewrite_lines) << c.what;
  }
}

} // namespace
