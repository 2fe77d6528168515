/*
 * Checks the arithmetic of windowing and smoothing on plain arrays. A slope, intercept, centre and
 * width become a linear map, which window_level applies to one value and window_pixels to an
 * array. The latter adds the padding rule: padding shows as 0, while data stays within 1..255. The
 * filter tests work out the expected averages from the kernel's weights. The filter takes its
 * padding value from the shared dicom_utility::dicom, so a guard sets it for each of those tests
 * and puts the old one back.
 */
#include "volume/dicom_utility.h"
#include "volume/windowing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// The map is 127 + 0.64 * (stored - 1040). Stored 0 would land near -539 and is held to 1; 65535
// is held to 255.
TEST(window_arith, levels_around_the_centre) {
  // slope 1, intercept -1000, centre 40, width 400
  window_map map = window_coefficients(1, -1000, 40, 400);
  struct {
    unsigned short stored;
    int level;
  } cases[] = {{1040, 127}, {1039, 126}, {1041, 128}, {840, 1}, {1240, 255}, {0, 1}, {65535, 255}};
  std::vector<unsigned short> src;
  for (auto &c : cases) {
    EXPECT_EQ(window_level(map, c.stored), c.level) << c.stored;
    src.push_back(c.stored);
  }
  // window_pixels agrees, and padding (here 0) alone shows as 0
  std::vector<unsigned char> out(src.size());
  window_pixels(src.data(), out.data(), (long)src.size(), map, 0);
  for (size_t i = 0; i < src.size(); ++i)
    EXPECT_EQ(out[i], src[i] == 0 ? 0 : window_level(map, src[i])) << i;
  // Now 1040 is the padding, so the first pixel shows as 0 although its level would be 127.
  window_pixels(src.data(), out.data(), (long)src.size(), map, 1040);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[5], 1); // stored 0 is data once the padding is another value
}

TEST(window_arith, halves_round_away_from_zero_and_bad_widths_count_as_one) {
  // k = 0.5, b = 127: stored 1 lies at 127.5 and rounds up
  window_map map = window_coefficients(1, 0, 0, 512);
  EXPECT_EQ(window_level(map, 1), 128);
  EXPECT_EQ(window_level(map, 3), 129); // 128.5
  // Each of these widths is replaced by 1, which gives k = 256 / 1. One step above the centre is
  // then 127 + 256 = 383, held to 255, and one below is -129, held to 1.
  for (double width : {0.0, -5.0, (double)NAN}) {
    window_map m = window_coefficients(1, 0, 100, width);
    EXPECT_EQ(m.k, 256.0) << width;
    EXPECT_EQ(window_level(m, 100), 127) << width;
    EXPECT_EQ(window_level(m, 101), 255) << width;
    EXPECT_EQ(window_level(m, 99), 1) << width;
  }
  EXPECT_EQ(window_level(window_coefficients(NAN, 0, 0, 1), 5), 1);
}

// Converting a NaN to an integer is undefined in C++, and comparisons with it are false, so the
// level 1 has to be chosen on purpose. Padding is matched on the stored value and still shows as
// 0.
TEST(window_arith, a_scaling_that_is_not_a_number_shows_data_as_level_one) {
  // Slope and intercept read as "nan": every level is not a number and shows as 1,
  // also on the first windowing a thread does.
  const window_map map = window_coefficients(std::nan(""), std::nan(""), 40, 400);
  const unsigned short src[3] = {0, 5, 1040};
  unsigned char out[3] = {9, 9, 9};
  std::thread([&] { window_pixels(src, out, 3, map, 0); }).join();
  EXPECT_EQ(out[0], 0); // padding
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 1);
}

TEST(window_arith, checkerboard_has_dark_top_left) {
  unsigned char img[12];
  fill_checkerboard(img, 4, 3);
  const unsigned char expected[12] = {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(img[i], expected[i]) << i;
}

// Strength a gives 2a + 1 taps, and the tap at distance d weighs exp(-(2.15 * d / (a + 1))^2). For
// strength 1 the outer tap is exp(-1.075^2), about 0.315. The taps do not add up to 1, so a user
// must divide by the sum of weights.
TEST(smoothing_kernel, taps_follow_the_strength) {
  std::vector<double> k1 = smoothing_kernel(1);
  ASSERT_EQ(k1.size(), 3u);
  EXPECT_DOUBLE_EQ(k1[0], std::exp(-1.075 * 1.075));
  EXPECT_DOUBLE_EQ(k1[1], 1.0);
  EXPECT_DOUBLE_EQ(k1[2], k1[0]);
  std::vector<double> k2 = smoothing_kernel(2);
  ASSERT_EQ(k2.size(), 5u);
  double t = 2.15 * 2 / 3;
  EXPECT_NEAR(k2[0], std::exp(-t * t), 1e-12);
  EXPECT_NEAR(k2[1], std::exp(-t * t / 4), 1e-12);
  EXPECT_NEAR(k2[2], 1.0, 1e-12);
  EXPECT_NEAR(k2[4], k2[0], 1e-12);
}

struct padding_guard {
  // This initializer runs before the constructor body, so it saves the value from before the
  // change.
  unsigned short old = dicom_utility::dicom.padding;
  explicit padding_guard(unsigned short p) { dicom_utility::dicom.padding = p; }
  ~padding_guard() { dicom_utility::dicom.padding = old; }
};

TEST(image_filter, strength_zero_copies_and_uniform_stays_uniform) {
  padding_guard pad(0);
  std::vector<unsigned short> src(7 * 5), dst(7 * 5, 9);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = (unsigned short)(i * 37 % 1000 + 1);
  dicom_utility::filter(src.data(), 7, 5, 0, dst.data());
  EXPECT_EQ(dst, src);
  // Strength 100 reaches far beyond the 7 x 5 image. Dividing by only the weights that fall inside
  // keeps 1234 unchanged.
  for (long a : {1L, 2L, 6L, 100L}) {
    std::vector<unsigned short> flat(7 * 5, 1234);
    dicom_utility::filter(flat.data(), 7, 5, a, dst.data());
    EXPECT_EQ(dst, flat) << "strength " << a;
  }
}

TEST(image_filter, matches_the_separable_average) {
  padding_guard pad(0);
  const long w = 4, h = 3;
  std::vector<unsigned short> src = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  std::vector<unsigned short> dst(w * h);
  dicom_utility::filter(src.data(), w, h, 1, dst.data());
  const double e = std::exp(-1.075 * 1.075);
  // Averages along the row without rounding; the loop below averages these results down the column
  // and rounds once. For the top left pixel the rows give about 12.4 and 52.4, and the column
  // about 21.97, so 22.
  auto mid = [&](long x, long y) {
    double s = 0, ws = 0;
    for (long xx = std::max(0L, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
      double wt = xx == x ? 1 : e;
      s += src[y * w + xx] * wt;
      ws += wt;
    }
    return s / ws;
  };
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      double s = 0, ws = 0;
      for (long yy = std::max(0L, y - 1); yy <= std::min(h - 1, y + 1); ++yy) {
        double wt = yy == y ? 1 : e;
        s += mid(x, yy) * wt;
        ws += wt;
      }
      EXPECT_EQ(dst[y * w + x], (unsigned short)(s / ws + 0.5)) << x << "," << y;
    }
}

// The padding pixel is copied through, but its 7 still enters the averages around it. With the
// weights of strength 1, dst[0] comes to about 83 and dst[4] to about 86.
TEST(image_filter, padding_keeps_its_value_and_neighbours_average_with_it) {
  padding_guard pad(7);
  std::vector<unsigned short> src = {100, 7, 100, 100, 100, 100};
  std::vector<unsigned short> dst(6);
  dicom_utility::filter(src.data(), 3, 2, 1, dst.data());
  EXPECT_EQ(dst[1], 7);
  EXPECT_LT(dst[0], 100); // averaged with the padding value beside it
  EXPECT_LT(dst[4], 100); // below the padding pixel
}

} // namespace
