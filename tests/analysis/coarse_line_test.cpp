// A thin plate read by data coarser than its edges' blur: falling across two
// slices, it reads as one two slices wide at half its density. With every
// level fitted, the line does not tell the two apart, whether the coarse
// spacing lies within a frame or between the frames a line crosses.

#include "analysis/thickness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr long samples = 73;
constexpr double length = 1.8; // cm: 0.25 mm between samples

// A plate 0.6 mm thick at 1000 HU from 6 mm along the line, 40 HU before it
// and 30 HU after, blurred by 0.3 mm; the scan holds it in slices 1 mm
// apart, each the mean over its width, and the line reads them linearly
// between. Each seed places the slices differently and draws its own noise.
std::vector<double> sliced_plate(unsigned seed) {
  std::mt19937 draw(seed);
  std::uniform_real_distribution<double> phase(0, 1);
  std::normal_distribution<double> noise(0, 6);
  const double sigma = 0.3, start = 6, end = 6.6, slice = 1;
  const auto level = [&](double x) {
    const auto step = [&](double at) { return 0.5 * std::erfc((at - x) / (sigma * std::sqrt(2.0))); };
    return 40 + (1000 - 40) * step(start) + (30 - 1000) * step(end);
  };
  const double first = -phase(draw) * slice;
  std::vector<double> centre, value;
  for (double c = first - slice; c < length * 10 + 2 * slice; c += slice) {
    double sum = 0;
    for (int k = 0; k < 40; ++k)
      sum += level(c - slice / 2 + (k + 0.5) * slice / 40);
    centre.push_back(c);
    value.push_back(sum / 40 + noise(draw));
  }
  std::vector<double> d((size_t)samples);
  for (long i = 0; i < samples; ++i) {
    const double x = (double)i * length * 10 / (double)(samples - 1);
    const size_t k = (size_t)std::floor((x - centre[0]) / slice);
    const double f = (x - centre[k]) / slice;
    d[(size_t)i] = value[k] * (1 - f) + value[k + 1] * f;
  }
  return d;
}

TEST(coarse_line, a_plate_between_slices_leaves_the_density_open) {
  long counted = 0, off = 0, across_counted = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    const std::vector<double> d = sliced_plate(seed);
    thickness_settings s;
    s.xscale = s.yscale = 0.05;
    s.zscale = 0.1;
    s.invalid = -3000;
    thickness t;
    // Read as if within a frame of 0.5 mm pixels, which it is not: the
    // samples look finer than they are, and a wrong fit now and then counts.
    if (t.estimate(s, d.data(), samples, length, 1.0 / 3) > 3 || t.refusal != fit_refusal::none) continue;
    ++counted;
    off += std::fabs((t.inner_edge - t.outer_edge) * 10 - 0.6) > 0.3;
    // The same line run through the frames along z, a slice apart.
    t.in_frame = false;
    t.normal = t.direction = vertex3d(0, 0, 1);
    across_counted += t.check_fit() == fit_refusal::none;
  }
  std::printf("within a frame %ld counted, %ld off; through the frames %ld counted\n", counted, off, across_counted);
  ASSERT_GT(counted, 0) << "no fit to judge";
  EXPECT_EQ(off, counted) << "the plate reads twice as wide: every fit that counts is off";
  EXPECT_EQ(across_counted, 0);
}

} // namespace
