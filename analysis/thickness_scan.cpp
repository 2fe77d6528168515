// What the loaded scan itself holds, padding aside, for the test every
// measurement passes: the lowest and the highest value and the noise.

#include "analysis/thickness.h"

#include "core/dynabuf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The noise is measured in small tiles of a frame: most tiles of a scan hold
// no edge, and a low one of the tiles' figures is the noise of the even
// parts of the scan, which the edges elsewhere do not raise.
constexpr long tile = 8;
// Tiles looked at, at most: enough for a steady figure, few enough that a
// large scan is looked through in a moment.
constexpr long most_tiles = 20000;

// The pixels of whole frames as the measurement reads them, tallied.
struct scan_tally {
  long lowest = std::numeric_limits<long>::max(), highest = std::numeric_limits<long>::min();
  // Per tile, the standard deviation of its pixels' noise in stored units, from
  // the middle difference between neighbours along a row.
  std::vector<double> tile_noise;

  template <class P> void add(const P *p, long w, long h, long tile_step, long &tile_count, P padding) {
    const auto padded = [&](P v) { return v <= padding; };
    for (long r = 0; r < h; ++r) {
      const P *line = p + (int64_t)r * w;
      for (long c = 0; c < w; ++c)
        if (!padded(line[c])) lowest = std::min<long>(lowest, line[c]), highest = std::max<long>(highest, line[c]);
    }
    std::vector<long> diff;
    for (long ty = 0; ty + tile <= h; ty += tile)
      for (long tx = 0; tx + tile <= w; tx += tile) {
        if (tile_count++ % tile_step) continue;
        diff.clear();
        for (long r = ty; r < ty + tile; ++r) {
          const P *line = p + (int64_t)r * w + tx;
          for (long c = 0; c + 1 < tile; ++c)
            if (!padded(line[c]) && !padded(line[c + 1])) diff.push_back(std::abs((long)line[c + 1] - (long)line[c]));
        }
        // A tile mostly outside the scanned field says little of its noise.
        if ((long)diff.size() < tile * (tile - 1) / 2) continue;
        std::nth_element(diff.begin(), diff.begin() + (long)diff.size() / 2, diff.end());
        tile_noise.push_back(1.4826 * (double)diff[diff.size() / 2] / std::sqrt(2.0));
      }
  }
  double noise() {
    if (tile_noise.empty()) return 0;
    const auto quarter = tile_noise.begin() + (long)tile_noise.size() / 4;
    std::nth_element(tile_noise.begin(), quarter, tile_noise.end());
    return *quarter;
  }
};

} // namespace

void read_scan_values(thickness_settings &s) {
  if (!bufp) return;
  const long frames = std::min<long>(s.buf_frames, (long)bufp->images.size());
  const long w = s.buf_width, h = s.buf_height;
  if (frames <= 0 || w <= 0 || h <= 0) return;
  const int64_t count = (int64_t)w * h;
  const long tile_step = (long)std::max<int64_t>(1, (count / (tile * tile)) * frames / most_tiles);
  long tile_count = 0;
  scan_tally t;
  for (long f = 0; f < frames; ++f) {
    const shared_image *im = bufp->images[(size_t)f].ptr;
    if (!im) continue;
    // Pixels at or below the padding value (0 included, when the data mark
    // none) give samples that do not count, and are no values of the scan.
    if (im->pixels16 && !s.eight_bit)
      t.add(im->pixels16, w, h, tile_step, tile_count, s.padding);
    else if (im->pixels && im->size >= count)
      t.add<unsigned char>(im->pixels, w, h, tile_step, tile_count, 0);
  }
  if (t.highest < t.lowest) return;
  const double a = t.lowest * s.hum + s.hub, b = t.highest * s.hum + s.hub;
  s.data_low = std::min(a, b);
  s.data_high = std::max(a, b);
  s.noise = t.noise() * std::fabs(s.hum);
}
