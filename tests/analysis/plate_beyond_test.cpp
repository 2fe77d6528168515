// A plate of bone beyond the layer inside the cortex (a skull's other table,
// a small bone's far wall) is judged by what the line shows of it: where the
// fit's model lacks a plate whose blur moves the thickness, the fit does not
// count; where the plate lies beyond the layer's reach, or the line runs on
// past it into tissue and air, right fits still count.

#include "analysis/thickness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr long samples = 73;
constexpr double length = 1.8; // cm: 0.25 mm between samples

struct layer {
  double to_mm, hu; // the layer ends this far along the line
};

// The layers as steps at their ends, blurred by a Gaussian, with white noise
// of its own seed.
std::vector<double> profile(const std::vector<layer> &layers, double sigma_mm, double noise, unsigned seed) {
  std::mt19937 draw(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  std::vector<double> d((size_t)samples);
  for (long i = 0; i < samples; ++i) {
    const double x = (double)i * length * 10 / (double)(samples - 1);
    double v = layers.front().hu;
    for (size_t k = 0; k + 1 < layers.size(); ++k)
      v += (layers[k + 1].hu - layers[k].hu) * 0.5 * std::erfc((layers[k].to_mm - x) / (sigma_mm * std::sqrt(2.0)));
    d[(size_t)i] = v + gauss(draw);
  }
  return d;
}

struct counted {
  long valid = 0, off = 0;
};

// Every seed's line mapped with the density given; a fit is off where it
// lies more than 0.3 mm from the truth.
counted count(const std::vector<layer> &layers, double truth_mm, double density, double sigma_mm, double noise) {
  counted c;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const std::vector<double> d = profile(layers, sigma_mm, noise, seed);
    thickness_settings s;
    s.xscale = s.yscale = 0.05;
    s.invalid = -3000;
    s.b = density;
    thickness t;
    if (t.estimate(s, d.data(), samples, length, 1.0 / 3) > 3 || t.refusal != fit_refusal::none) continue;
    ++c.valid;
    c.off += std::fabs((t.inner_edge - t.outer_edge) * 10 - truth_mm) > 0.3;
  }
  return c;
}

TEST(plate_beyond, counts_by_what_the_line_shows_of_it) {
  struct row {
    const char *what;
    std::vector<layer> layers; // from the line's start; the last runs to its end
    double truth_mm, density, sigma_mm, noise;
    long least_valid; // of 40
  };
  const row rows[] = {
      // A small bone's far wall, then 2 mm of tissue and air: the line
      // shows the wall's far side against the tissue, which the air's blur
      // reaches; the near cortex is measured as without them.
      {"far wall, tissue, air",
       {{6, 40}, {7.5, 1400}, {13, 100}, {14.5, 1400}, {16.5, 40}, {99, -950}},
       1.5,
       1400,
       0.7,
       40,
       36},
      {"far wall, tissue to the end",
       {{6, 40}, {7.5, 1400}, {13, 100}, {14.5, 1400}, {99, 40}},
       1.5,
       1400,
       0.7,
       40,
       36},
      // A skull's other table under both tables' blur: counted fits are
      // right (none need count).
      {"diploe under both tables' blur",
       {{6, 30}, {8.0, 1762}, {11.6, 209}, {12.6, 1762}, {99, 30}},
       2.0,
       1762,
       1.1,
       40,
       0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    const counted c = count(r.layers, r.truth_mm, r.density, r.sigma_mm, r.noise);
    std::printf("%-32s %2ld of 40 valid, %ld off\n", r.what, c.valid, c.off);
    EXPECT_GE(c.valid, r.least_valid);
    EXPECT_LE(c.off, c.valid / 20);
  }
}

} // namespace
