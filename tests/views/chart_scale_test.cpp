// The chart's mapping from data to pixels and its ticks.

#include "views/logic/chart_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(chart_scale, fitting_spreads_the_data_over_the_area_inside_the_margins) {
  const std::vector<double> x1 = {0.5, 2.0}, y1 = {100, 1300}, x2 = {1.0, 4.5}, y2 = {1600, 400};
  const chart_scale s = fit_chart({{&x1, &y1}, {&x2, &y2}}, 800, 400, {30, 30, 50, 80});
  EXPECT_EQ(s.x_min, 0.5);
  EXPECT_EQ(s.x_max, 4.5);
  EXPECT_EQ(s.y_min, 100);
  EXPECT_EQ(s.y_max, 1600);
  const struct {
    double x, y, px, py;
  } cases[] = {
      {0.5, 100, 80, 350},  // the lowest corner at the bottom left inside the margins
      {4.5, 1600, 770, 30}, // the highest at the top right
      {2.5, 850, 425, 190}, // the middle
  };
  for (const auto &k : cases) {
    EXPECT_DOUBLE_EQ(s.pixel_x(k.x), k.px) << k.x;
    EXPECT_DOUBLE_EQ(s.pixel_y(k.y), k.py) << k.y;
  }
}

TEST(chart_scale, a_flat_or_empty_extent_still_maps_finitely) {
  const std::vector<double> x = {2, 2}, y = {1400, 1400}, none;
  const chart_scale flat = fit_chart({{&x, &y}}, 800, 400, {});
  EXPECT_LT(flat.x_min, 2);
  EXPECT_GT(flat.x_max, 2);
  EXPECT_DOUBLE_EQ(flat.pixel_y(1400), 200);
  const chart_scale empty = fit_chart({{&none, &none}}, 800, 400, {});
  EXPECT_EQ(empty.x_min, 0);
  EXPECT_EQ(empty.x_max, 1);
  // A point that is not finite does not stretch the view.
  const std::vector<double> xs = {1, std::numeric_limits<double>::quiet_NaN(), 3}, ys = {5, 6, 7};
  const chart_scale skip = fit_chart({{&xs, &ys}}, 100, 100, {});
  EXPECT_EQ(skip.x_max, 3);
  EXPECT_EQ(skip.y_min, 5);
}

TEST(chart_scale, ticks_fall_on_round_steps_inside_the_range) {
  const struct {
    double lo, hi;
    int most;
    std::vector<double> want;
  } cases[] = {
      {0, 10, 5, {0, 2, 4, 6, 8, 10}},
      {0.13, 0.9, 4, {0.2, 0.4, 0.6, 0.8}},
      {-250, 1020, 3, {0, 500, 1000}},
      {1, 1, 5, {}},
  };
  for (const auto &k : cases) {
    const std::vector<double> t = chart_ticks(k.lo, k.hi, k.most);
    ASSERT_EQ(t.size(), k.want.size()) << k.lo << " " << k.hi;
    for (size_t i = 0; i < t.size(); ++i)
      EXPECT_NEAR(t[i], k.want[i], 1e-12);
  }
}

TEST(chart_ticks, a_range_at_the_limit_of_precision_ends_with_rising_ticks) {
  // One unit in the last place above 1e20: the round step is far finer than the
  // values can hold.
  const std::vector<double> t = chart_ticks(1e20, std::nextafter(1e20, 2e20), 5);
  ASSERT_FALSE(t.empty());
  EXPECT_LE(t.size(), 6u);
  for (size_t i = 1; i < t.size(); ++i)
    EXPECT_GT(t[i], t[i - 1]);
}

} // namespace
