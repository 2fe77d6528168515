// The one rule that picks how the 16-bit store holds a reader's values: values
// on a common grid exactly when 65536 steps of it span them, others in 65535
// equal steps, always with a step above 0, and a preferred scale kept whenever
// it holds them as exactly.

#include "volume/value_scale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each range lists its lowest value, highest value, grid step (0 for no grid) and grid offset. The
// preferred scale counts only when with_preferred is set; otherwise the test passes null and
// leaves the field unread.
struct scale_case {
  const char *what;
  std::vector<value_range> ranges;
  bool with_preferred;
  value_scale preferred;
  value_scale want;
  bool exact;
};

const scale_case scale_cases[] = {
    {"whole samples in the plain offset form keep it", {{-1500, 264, 1, 0}}, true, {1, -32768}, {1, -32768}, true},
    {"whole samples without a preference start at the lowest", {{-1500, 264, 1, 0}}, false, {}, {1, -1500}, true},
    {"whole samples beyond the plain form", {{0, 60000, 1, 0}}, true, {1, -32768}, {1, 0}, true},
    {"slopes 1, 2, 0.5, 1.5 share the step 0.5",
     {{3, 2699, 1, 0}, {6, 5398, 2, 0}, {1.5, 1349.5, 0.5, 0}, {4.5, 4048.5, 1.5, 0}},
     false,
     {},
     {0.5, 1.5},
     true},
    {"intercepts a whole number of steps apart",
     {{-97, 2602, 1, -100}, {3, 2702, 1, 0}, {253, 2952, 1, 250}},
     false,
     {},
     {1, -97},
     true},
    {"a negative slope gives a rising store", {{-32767, 32768, -1, 0}}, false, {}, {1, -32767}, true},
    {"slopes on no common grid spread over 65535 steps",
     {{0, 100, 1, 0}, {0, 37, 0.37, 0}},
     false,
     {},
     {100.0 / 65535, 0},
     false},
    {"whole samples wider than 16 bits spread", {{-92080, 62396, 1, 0}}, false, {}, {154476.0 / 65535, -92080}, false},
    {"values on no grid spread", {{0, 0.003, 0, 0}}, false, {}, {0.003 / 65535, 0}, false},
    {"a coarser preference is not taken", {{0, 0.003, 0, 0}}, true, {1, -32768}, {0.003 / 65535, 0}, false},
    {"a preference as fine that holds them is taken",
     {{0, 0.003, 0, 0}},
     true,
     {0.003 / 65535, -1e-12},
     {0.003 / 65535, -1e-12},
     false},
    {"a preference off the grid is not taken", {{0.25, 10.25, 0.5, 0.25}}, true, {0.5, -1}, {0.5, 0.25}, true},
    {"a preference on a finer grid is taken", {{0, 10, 2, 0}}, true, {1, -32768}, {1, -32768}, true},
    {"a preference that does not reach the values is not taken",
     {{0, 70000, 1, 0}},
     true,
     {1, 0},
     {70000.0 / 65535, 0},
     false},
    {"one value on no grid", {{0.3, 0.3, 0, 0}}, true, {1, -32768}, {1, 0.3}, true},
    {"one value on the preference's grid", {{7, 7, 0, 0}}, true, {1, -32768}, {1, -32768}, true},
    {"a preference whose step is not above 0 is not taken", {{0, 10, 1, 0}}, true, {-1, 10}, {1, 0}, true},
};

TEST(value_scale, picks_the_scale_that_holds_every_value) {
  for (const scale_case &c : scale_cases) {
    SCOPED_TRACE(c.what);
    // Starts as the opposite of the expected answer, so a call that never sets it fails the check
    // below.
    bool exact = !c.exact;
    const value_scale got = scale_holding(c.ranges, c.with_preferred ? &c.preferred : nullptr, &exact);
    // The tolerance is relative because steps go down to 0.003 / 65535, where a fixed one could
    // hide a wrong step.
    EXPECT_NEAR(got.step, c.want.step, 1e-12 * c.want.step);
    EXPECT_NEAR(got.base, c.want.base, 1e-9 * std::max(1.0, std::fabs(c.want.base)));
    EXPECT_EQ(exact, c.exact);
    EXPECT_GT(got.step, 0);
    // Every value of every range comes back from the store: exactly on a
    // grid, else within half a step.
    for (const value_range &r : c.ranges) {
      // The absolute value matters for slope -1: a negative increment would move v away from hi
      // and the loop would not end. A range without a grid is sampled in 997 parts, and a single
      // value gives 0, which stops the loop after one pass.
      const double step = r.grid_step != 0 ? std::fabs(r.grid_step) : (r.hi - r.lo) / 997;
      // The slack above hi keeps rounding in the repeated additions from dropping the last value.
      for (double v = r.lo; v <= r.hi * (1 + 1e-12) + 1e-12; v += step > 0 ? step : 1) {
        const double back = got.step * stored_value_nearest(v, got) + got.base;
        EXPECT_LE(std::fabs(back - v), exact ? 1e-9 * std::max(1.0, std::fabs(v)) : got.step / 2 * (1 + 1e-9))
            << v << " comes back as " << back;
        if (step <= 0) break;
      }
    }
  }
}

TEST(value_scale, stored_values_are_held_within_the_store) {
  // Codes 0 to 65535 cover -100 to 130970 here; values outside are clamped to the nearer end.
  const value_scale s{2, -100};
  EXPECT_EQ(stored_value_nearest(-100, s), 0);
  EXPECT_EQ(stored_value_nearest(-101, s), 0);
  // 0.4 steps above the base rounds down to 0, while -98.8 on the next line is 0.6 steps and
  // rounds up to 1.
  EXPECT_EQ(stored_value_nearest(-99.2, s), 0);
  EXPECT_EQ(stored_value_nearest(-98.8, s), 1);
  EXPECT_EQ(stored_value_nearest(1e30, s), 65535);
  // NaN has no nearest code and must still give a defined one, 0.
  EXPECT_EQ(stored_value_nearest(NAN, s), 0);
  // No ranges at all yields the default scale.
  EXPECT_EQ(scale_holding({}), value_scale());
}

} // namespace
