// The range a per-vertex progress dialog shows for large counts.

#include "core/long_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(progress_divisor, brings_the_range_to_30000_or_below) {
  const long cases[][2] = {{0, 1},       {30000, 1},    {30001, 10},    {100000, 10},
                           {300009, 10}, {300010, 100}, {2999999, 100}, {3000100, 1000}};
  for (auto [n, d] : cases)
    EXPECT_EQ(progress_divisor(n), d) << n;
}

} // namespace
