// One line's noise estimate wanders; pooled over the points around it, the
// middle of their estimates is what each point's fit is judged in.

#include "analysis/noise_pooling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Points every millimetre along x, in cm as a surface holds them.
std::vector<vertex3d> row_of(long count) {
  std::vector<vertex3d> p;
  for (long i = 0; i < count; ++i)
    p.emplace_back(0.1 * (double)i, 0.0, 0.0);
  return p;
}

} // namespace

TEST(noise_pooling, each_point_takes_the_middle_of_its_neighbours_estimates) {
  const std::vector<vertex3d> p = row_of(11);
  // Estimates that wander about 30, one far off (an edge crossing the lines
  // unevenly) and two lines that showed none.
  const std::vector<double> noise{20, 40, 30, 25, 35, 300, 28, 0, 32, 0, 31};
  struct {
    double radius;
    size_t at;
    double expected;
  } cases[] = {
      {0.25, 0, 30},  // 20, 40, 30: the point at the row's end has fewer
      {0.35, 5, 32},  // 30 25 35 300 28 32: the far one does not pull it up
      {0.15, 7, 32},  // 28, 32 around a point that showed none: the upper one
      {0.05, 9, 0},   // nothing within reach holds one
      {0.05, 10, 31}, // only itself
      {10, 3, 31},    // every estimate: 20 25 28 30 31 32 35 40 300
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", point " << c.at);
    const std::vector<double> pooled = pool_noise(p, noise, c.radius);
    ASSERT_EQ(pooled.size(), p.size());
    EXPECT_DOUBLE_EQ(pooled[c.at], c.expected);
  }
}

TEST(noise_pooling, reaches_across_cells_in_every_direction) {
  // A cube of points 1 mm apart round the origin, the radius just over the
  // diagonal: every point reaches the centre and the centre reaches all.
  std::vector<vertex3d> p;
  std::vector<double> noise;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z) {
        p.emplace_back(0.1 * x, 0.1 * y, 0.1 * z);
        noise.push_back(x == 0 && y == 0 && z == 0 ? 1000 : 10.0 + (double)((x + 1) * 9 + (y + 1) * 3 + z + 1));
      }
  const std::vector<double> pooled = pool_noise(p, noise, 0.1 * std::sqrt(3.0) + 1e-9);
  // 26 values 10..36 without 23 (the centre's slot) and 1000: the middle of 27.
  EXPECT_DOUBLE_EQ(pooled[13], 24);
  EXPECT_TRUE(pool_noise(p, noise, 0)[0] == 0);
}

TEST(noise_pooling, one_thread_and_many_pool_alike) {
  // A surface's worth of points, dense enough that each sees hundreds.
  std::mt19937 draw(7);
  std::uniform_real_distribution<double> along(0, 2), level(10, 50);
  std::vector<vertex3d> p;
  std::vector<double> noise;
  for (int i = 0; i < 5000; ++i) {
    p.emplace_back(along(draw), along(draw), 0.0);
    noise.push_back(i % 10 == 0 ? 0.0 : level(draw));
  }
  const std::vector<double> one = pool_noise(p, noise, 0.3, 1);
  for (unsigned threads : {2u, 7u, 64u})
    EXPECT_EQ(pool_noise(p, noise, 0.3, threads), one) << threads << " threads";
  EXPECT_GT(one[0], 10);
  EXPECT_LT(one[0], 50);
}

TEST(noise_pooling, a_point_with_no_finite_place_pools_nothing) {
  std::vector<vertex3d> p = row_of(5);
  const std::vector<double> noise{30, 30, 30, 30, 1000};
  p[4] = vertex3d(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
  p[3] = vertex3d(1e300, 0.0, 0.0);
  const std::vector<double> pooled = pool_noise(p, noise, 0.25, 2);
  EXPECT_EQ(pooled[4], 0);
  EXPECT_EQ(pooled[3], 0);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(pooled[i], 30) << i; // the 1000 of the point with no place reaches none
}
