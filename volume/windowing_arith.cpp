#include "volume/windowing.h"

#include <cmath>
#include <cstring>

window_map window_coefficients(double m, double c_b, double centre, double width) {
  if (!(width > 0)) width = 1;
  window_map map;
  map.k = (256.0 * m) / width;
  map.b = ((c_b - centre) * 256.0) / width + 127.0;
  return map;
}

unsigned char window_level(const window_map &map, unsigned short v) { return window_level_of(map, (double)v); }

unsigned char window_level_of(const window_map &map, double v) {
  double t = std::round(v * map.k + map.b);
  if (!(t >= 1)) return 1; // also a level that is not a number
  if (t > 255) return 255;
  return (unsigned char)t;
}

namespace {

// A 16-bit value has 65536 possible levels: one table per window serves every
// frame windowed with it, so the per-pixel work is a single look-up. One table
// per thread, so frames may be windowed in parallel.
struct level_table {
  bool filled = false; // no map compares equal to the empty table's, not even a NaN one
  window_map map;
  unsigned short padding = 0;
  unsigned char level[65536];
};

const level_table &table_for(const window_map &map, unsigned short padding) {
  static thread_local level_table table;
  bool same = table.filled && std::memcmp(&table.map.k, &map.k, sizeof map.k) == 0 &&
              std::memcmp(&table.map.b, &map.b, sizeof map.b) == 0 && table.padding == padding;
  if (!same) {
    for (long v = 0; v < 65536; ++v)
      table.level[v] = window_level(map, (unsigned short)v);
    table.level[padding] = 0;
    table.map = map;
    table.padding = padding;
    table.filled = true;
  }
  return table;
}

} // namespace

void window_pixels(const unsigned short *src, unsigned char *dst, long n, const window_map &map,
                   unsigned short padding) {
  const unsigned char *level = table_for(map, padding).level;
  for (long i = 0; i < n; ++i)
    dst[i] = level[src[i]];
}

void fill_checkerboard(unsigned char *dst, long width, long height) {
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x)
      dst[y * width + x] = ((x + y) & 1) ? 255 : 0;
}

std::vector<double> smoothing_kernel(long a) {
  if (a < 1) return {1.0};
  std::vector<double> w(2 * a + 1);
  double s = 2.15 / (a + 1);
  double t = s - 2.15;
  for (long j = 0; j <= 2 * a; ++j) {
    w[j] = std::exp(-t * t);
    t += s;
  }
  return w;
}
