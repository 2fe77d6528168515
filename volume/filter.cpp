/*
 * Smooths one 16-bit image in two passes with the same one-dimensional kernel: along the rows into
 * doubles, then along the columns into dst. Strength 0 or less copies the image unchanged, and an
 * empty image leaves dst untouched.
 */
#include "volume/dicom_utility.h"
#include "volume/windowing.h"

#include <algorithm>
#include <vector>

void dicom_utility::filter(unsigned short *src, long width, long height, long a, unsigned short *dst) {
  if (width <= 0 || height <= 0) return;
  const long n = width * height;
  if (a <= 0) {
    std::copy(src, src + n, dst);
    return;
  }
  // Capped before the kernel is built, because the same a then serves as the offset of the
  // kernel's centre.
  a = std::min(a, max_filter_strength);
  const std::vector<double> w = smoothing_kernel(a);
  const unsigned short pad = dicom.padding;
  std::vector<double> mid(n);

  // Along rows: padding stays padding, other pixels average their neighbours
  // (padding included) with the kernel cut at the edge and renormalised.
  for (long y = 0; y < height; ++y) {
    const unsigned short *row = src + y * width;
    double *out = mid.data() + y * width;
    for (long x = 0; x < width; ++x) {
      if (row[x] == pad) {
        out[x] = pad;
        continue;
      }
      // With width 10, a = 3 and x = 1, columns 0 to 4 take part, with weights 2 to 6.
      long lo = std::max(0L, x - a), hi = std::min(width - 1, x + a);
      double sum = 0, weight = 0;
      for (long xx = lo; xx <= hi; ++xx) {
        sum += row[xx] * w[xx - x + a];
        weight += w[xx - x + a];
      }
      out[x] = sum / weight;
    }
  }
  // Along columns, accumulating whole rows so memory is read in order.
  std::vector<double> sum(width);
  for (long y = 0; y < height; ++y) {
    long lo = std::max(0L, y - a), hi = std::min(height - 1, y + a);
    std::fill(sum.begin(), sum.end(), 0.0);
    double wsum = 0;
    for (long yy = lo; yy <= hi; ++yy) {
      const double wy = w[yy - y + a];
      const double *row = mid.data() + yy * width;
      for (long x = 0; x < width; ++x)
        sum[x] += row[x] * wy;
      wsum += wy;
    }
    // The row pass kept the padding value exactly, so an exact comparison finds it again.
    const double *centre = mid.data() + y * width;
    unsigned short *out = dst + y * width;
    for (long x = 0; x < width; ++x)
      out[x] = centre[x] == (double)pad ? pad : (unsigned short)(sum[x] / wsum + 0.5);
  }
}
