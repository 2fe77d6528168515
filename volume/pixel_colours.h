#pragma once
// What every converter shares: the three shades of an index (its table colour,
// the highlight of a selected pixel, the shade beyond the anti threshold) and
// the edge measure that refines the threshold test.

#include "volume/colour_tables.h"

#include <cstdint>
#include <cstdlib>

// A fraction 0 to 1 as a byte, truncated; anything outside (a caller's slip)
// is held to the range rather than wrapped.
inline unsigned char unit_byte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return (unsigned char)(255 * v);
}

struct pixel_colours {
  unsigned char plain[256][3];
  unsigned char selected[256][3];
  unsigned char anti[256][3];
  const globcmap_t &tables;

  explicit pixel_colours(const globcmap_t &t) : tables(t) {
    for (int c = 0; c < 256; ++c) {
      const double r = t.red_table[c], g = t.green_table[c], b = t.blue_table[c];
      plain[c][0] = (unsigned char)r;
      plain[c][1] = (unsigned char)g;
      plain[c][2] = (unsigned char)b;
      selected[c][0] = (unsigned char)(0.6 * r + 102);
      selected[c][1] = (unsigned char)((0.6 * g + 102) * 0.2);
      selected[c][2] = (unsigned char)(0.6 * b + 102);
      anti[c][0] = (unsigned char)((0.6 * r + 102) * 0.8);
      anti[c][1] = 0;
      anti[c][2] = (unsigned char)(0.6 * b + 102);
    }
  }

  // The colour of index c; `test` is asked only when the anti shade does not
  // decide, since the edge measure behind it costs a neighbourhood.
  template <class Test> const unsigned char *colour(int c, Test test) const {
    if (tables.anti_flags[c]) return anti[c];
    return test() ? selected[c] : plain[c];
  }
};

// The edge measure of a pixel from its 3 x 3 neighbourhood (u: the row above,
// m: its own row, d: the row below; 0 left, 1 centre, 2 right). A slope that
// runs through the pixel counts, with the gentler of its two one-sided
// differences; a peak or trough counts nothing. `scale` turns each chosen
// difference into what is squared.
template <class ScaleX, class ScaleY>
int64_t edge_measure(int64_t ul, int64_t u, int64_t ur, int64_t l, int64_t c, int64_t r, int64_t dl, int64_t d,
                     int64_t dr, ScaleX scale_x, ScaleY scale_y) {
  const auto part = [](int64_t a1, int64_t a2, auto scale) -> int64_t {
    if (a1 * a2 < 0) return 0;
    const int64_t v = scale(std::llabs(a1) < std::llabs(a2) ? a1 : a2);
    return v * v;
  };
  const int64_t s = 2 * c + u + d;
  const int64_t t = 2 * c + l + r;
  return part(s - (ul + 2 * l + dl), (ur + 2 * r + dr) - s, scale_x) +
         part(t - (ul + 2 * u + ur), (dl + 2 * d + dr) - t, scale_y);
}
