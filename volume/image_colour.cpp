// The threshold tests and the two unscaled converters.

#include "volume/colour_tables.h"
#include "volume/pixel_colours.h"

#include <cmath>

namespace {

int64_t unscaled(int64_t d) { return d; }

} // namespace

// The flag of the pixel's value decides first, then the edge limit may overrule it. A positive
// limit only drops selected pixels: at 20, one measuring 25 goes. A negative limit only adds
// unselected ones: at -20, one measuring 25 comes in.
bool globcmap_t::thresholded(const unsigned char *data, int x, int y, int w, int h) const {
  const bool m = threshold_flags[data[(int64_t)y * w + x]];
  const int64_t e = edge_threshold;
  if (e == 0) return m;
  // Only pixels whose selection the edge can change pay for the measure.
  if (e > 0 ? !m : m) return m;
  // Border pixels lack some of their eight neighbours and keep the flag, which also keeps the
  // reads below inside the image.
  if (x <= 0 || x >= w - 1 || y <= 0 || y >= h - 1) return m;
  const unsigned char *row = data + (int64_t)y * w + x;
  const unsigned char *up = row - w, *down = row + w;
  const int64_t g =
      edge_measure(up[-1], up[0], up[1], row[-1], row[0], row[1], down[-1], down[0], down[1], unscaled, unscaled) / 4;
  return e > 0 ? g <= e : g > -e;
}

bool globcmap_t::thresholded(const int *values, int x, int y, int w, int h, int sx, int sy, float fx, float fy) const {
  const int v = values[(int64_t)y * w + x];
  // A value outside 0 to 255 has no entry in the flags and counts as thresholded whatever the edge
  // limit.
  if (v < 0 || v > 255) return true;
  const bool m = threshold_flags[v];
  const int64_t e = edge_threshold;
  if (e == 0) return m;
  if (e > 0 ? !m : m) return m;
  // Neighbours are sx columns and sy rows away here, so the margin that keeps its flag is that
  // wide.
  if (x < sx || x >= w - sx || y < sy || y >= h - sy) return m;
  const auto at = [&](int dx, int dy) -> int64_t {
    const int n = values[(int64_t)(y + dy) * w + x + dx];
    // Neighbours without a table value all reach the measure as -1.
    return (n < 0 || n > 255) ? -1 : n;
  };
  // Brings a difference taken over sx pixels to the scale of fx: with sx 2 and fx 1, a difference
  // of 7 becomes 3.5 and rounds to 4, while -7 becomes -3, since the cast cuts towards zero.
  const float kx = fx / sx, ky = fy / sy;
  // The difference scaled in single precision, rounded in double, as the
  // measure has always been taken.
  const auto scale_x = [kx](int64_t d) -> int64_t { return (int64_t)((double)((float)d * kx) + 0.5); };
  const auto scale_y = [ky](int64_t d) -> int64_t { return (int64_t)((double)((float)d * ky) + 0.5); };
  const int64_t g = edge_measure(at(-sx, -sy), at(0, -sy), at(sx, -sy), at(-sx, 0), (int64_t)v, at(sx, 0), at(-sx, sy),
                                 at(0, sy), at(sx, sy), scale_x, scale_y) >>
                    2;
  return e > 0 ? g <= e : g > -e;
}

void globcmap_t::image_to_rgba(const unsigned char *data, long w, long h, unsigned char *out, long out_w, long out_h,
                               float r, float g, float b, float a, bool flip, bool zero_clear) const {
  if (!data || !out || w <= 0 || h <= 0 || out_w < w || out_h < h) return;
  const unsigned char opacity = unit_byte(a);
  // Padding turns fully transparent with zero_clear, like pixels of value 0; otherwise it has the
  // image's opacity.
  const unsigned char fill[4] = {unit_byte(r), unit_byte(g), unit_byte(b), zero_clear ? (unsigned char)0 : opacity};
  const pixel_colours shades(*this);
  for (long k = 0; k < out_h; ++k) {
    unsigned char *o = out + (int64_t)k * out_w * 4;
    long x = 0;
    if (k < h) {
      // Flipping reverses the source rows only, so the padding stays below and to the right: with
      // h 4, output row 0 reads source row 3.
      const long y = flip ? h - 1 - k : k;
      const unsigned char *src = data + (int64_t)y * w;
      for (; x < w; ++x, o += 4) {
        // The threshold test is handed over as a callable and costs nothing for a pixel unless
        // colour calls it.
        const unsigned char *c =
            shades.colour(src[x], [&] { return thresholded(data, (int)x, (int)y, (int)w, (int)h); });
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
        o[3] = (zero_clear && src[x] == 0) ? 0 : opacity;
      }
    }
    // Goes on from where the image row stopped, or from column 0 in rows past the image.
    for (; x < out_w; ++x, o += 4)
      for (int i = 0; i < 4; ++i)
        o[i] = fill[i];
  }
}

void globcmap_t::map_to_rgb(const unsigned char *data, int w, int h, unsigned char *out, int out_w, int out_h,
                            int step) const {
  if (!data || !out) return;
  if ((int64_t)out_w * step <= 0 || (int64_t)out_h * step <= 0) return;
  // The last sample has to lie inside the image: for w 10 and step 3, out_w 4 reads up to column 9
  // and passes, while 5 would read column 12 and writes nothing.
  if ((int64_t)(out_w - 1) * step >= w || (int64_t)(out_h - 1) * step >= h) return;
  const pixel_colours shades(*this);
  unsigned char *o = out;
  for (int j = 0; j < out_h; ++j) {
    const int y = j * step;
    for (int i = 0; i < out_w; ++i, o += 3) {
      const int x = i * step;
      const unsigned char *c = shades.colour(data[(int64_t)y * w + x], [&] { return thresholded(data, x, y, w, h); });
      o[0] = c[0];
      o[1] = c[1];
      o[2] = c[2];
    }
  }
}
