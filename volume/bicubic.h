#pragma once
// The bicubic value of a frame between pixel centres: a separable
// Mitchell-Netravali cubic (B = C = 1/3) over the 4 x 4 pixels around a
// position, in double precision. The line sampler and the cortical thickness
// measurement both read frames through it.

#include <algorithm>
#include <limits>

// The four weights of a fraction f (0 <= f < 1) for the samples at offsets
// -1, 0, +1 and +2.
inline void mitchell_weights(double f, double w[4]) {
  const auto inner = [](double t) { return ((7.0 / 6.0) * t - 2) * t * t + 8.0 / 9.0; };
  const auto outer = [](double t) { return (((-7.0 / 18.0) * t + 2) * t - 10.0 / 3.0) * t + 16.0 / 9.0; };
  w[0] = outer(f + 1);
  w[1] = inner(f);
  w[2] = inner(1 - f);
  w[3] = outer(2 - f);
}

// The value at column + fx, row + fy of a w x h frame, as hum x stored + hub.
// Positions in the last column or row and beyond count as outside and give
// `outside`; neighbours past an edge repeat the edge pixel. With `padding`
// given, a position whose neighbourhood holds a stored value at or below it
// (a pixel outside the scanned field) counts as outside too: its value would
// blend the scan with what is no measurement.
template <class P>
double bicubic_value(const P *pixels, long w, long h, long column, long row, double fx, double fy, double hum,
                     double hub, double outside, const P *padding = nullptr) {
  if (column < 0 || row < 0 || column >= w - 1 || row >= h - 1) return outside;
  double wx[4], wy[4];
  mitchell_weights(fx, wx);
  mitchell_weights(fy, wy);
  double v = 0;
  P lowest = std::numeric_limits<P>::max();
  for (int j = 0; j < 4; ++j) {
    const P *line = pixels + std::clamp(row - 1 + j, 0L, h - 1) * w;
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      const P p = line[std::clamp(column - 1 + i, 0L, w - 1)];
      sum += wx[i] * (double)p;
      lowest = std::min(lowest, p);
    }
    v += wy[j] * sum;
  }
  if (padding && lowest <= *padding) return outside;
  return v * hum + hub;
}
