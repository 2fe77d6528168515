// Points binned into cubes a radius wide, so that each point looks at the 27
// cubes around its own rather than at every point of a large surface.

#include "analysis/noise_pooling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <unordered_map>

std::vector<double> pool_noise(const std::vector<vertex3d> &position, const std::vector<double> &noise, double radius,
                               unsigned threads) {
  const size_t count = std::min(position.size(), noise.size());
  std::vector<double> pooled(count, 0.0);
  if (!(radius > 0)) return pooled;
  const auto cell = [&](double v) { return (int64_t)std::floor(v / radius); };
  // A point no cube can hold (not finite, or so far off that its cube's
  // number overflows) pools nothing and is pooled into nothing.
  const auto placed = [&](const vertex3d &q) {
    constexpr double far = 1e15;
    return std::fabs(q.x / radius) < far && std::fabs(q.y / radius) < far && std::fabs(q.z / radius) < far;
  };
  const auto key = [](int64_t x, int64_t y, int64_t z) {
    return (uint64_t)(x & 0x1fffff) | (uint64_t)(y & 0x1fffff) << 21 | (uint64_t)(z & 0x1fffff) << 42;
  };
  std::unordered_map<uint64_t, std::vector<size_t>> cubes;
  for (size_t i = 0; i < count; ++i)
    if (noise[i] > 0 && std::isfinite(noise[i]) && placed(position[i]))
      cubes[key(cell(position[i].x), cell(position[i].y), cell(position[i].z))].push_back(i);
  const double r2 = radius * radius;
  // Each point's middle on its own: a dense surface holds thousands of
  // points within the radius of each.
  const auto pool_range = [&](size_t first, size_t end) {
    std::vector<double> near;
    for (size_t i = first; i < end; ++i) {
      const vertex3d &p = position[i];
      if (!placed(p)) continue;
      const int64_t cx = cell(p.x), cy = cell(p.y), cz = cell(p.z);
      near.clear();
      for (int64_t x = cx - 1; x <= cx + 1; ++x)
        for (int64_t y = cy - 1; y <= cy + 1; ++y)
          for (int64_t z = cz - 1; z <= cz + 1; ++z) {
            const auto found = cubes.find(key(x, y, z));
            if (found == cubes.end()) continue;
            for (const size_t j : found->second) {
              const vertex3d d = position[j] - p;
              if (d.x * d.x + d.y * d.y + d.z * d.z <= r2) near.push_back(noise[j]);
            }
          }
      if (near.empty()) continue;
      const auto middle = near.begin() + (long)near.size() / 2;
      std::nth_element(near.begin(), middle, near.end());
      pooled[i] = *middle;
    }
  };
  const size_t shares = std::clamp<size_t>(threads, 1, std::max<size_t>(count / 256, 1));
  std::vector<std::thread> workers;
  for (size_t k = 1; k < shares; ++k)
    workers.emplace_back(pool_range, count * k / shares, count * (k + 1) / shares);
  pool_range(0, count / shares);
  for (std::thread &w : workers)
    w.join();
  return pooled;
}
