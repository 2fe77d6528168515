#pragma once
// The parts of a reslice build that its one-at-a-time and four-at-a-time code
// share: the frame records and their crossings with a slice, how the samples
// are taken and combined, the working cells, one sample, the scan of a
// frame's polygon.

#include "analysis/reslice_internals.h"
#include "volume/windowing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace reslice_slices {

struct reslice_frame_t {
  double slab = 1e-5;
  vertex3d column_step, row_step, slice_step, origin;
  bool placed = false;
};

// One frame's part in one slice: its clipped polygon and its pixels.
struct frame_cut {
  vertex2d points[100];
  int count = 0;
  int top = 0, bottom = 0;
  const unsigned char *pixels8 = nullptr;
  const unsigned short *pixels16 = nullptr;
  const reslice_frame_t *frame = nullptr;
  // Where the frame's part of this slice starts: a thick plane's slices are
  // built together, each from its own.
  vertex3d origin;
};

constexpr float far_front = 1e10f, far_back = -1e10f;

// How the samples are taken and combined, fixed for one build.
struct modes {
  bool bilinear, linear, skip_zero, direct16, doppler, thick;
  bool four;       // linear and bilinear, on a processor that takes four samples at a time
  int compounding; // 0 grey max, 1 grey min, 2 grey mean, 3 Doppler max, 4 Doppler min, 5 Doppler mean
  long bw, bh;     // frame size in pixels
  // 16-bit samples are data values less the window's centre (kept small, so
  // that float sums of many slices stay exact enough), windowed once averaged.
  double hum, add16;
  window_map window16;
};

} // namespace reslice_slices

// What one sample keeps while a slice is built: the nearest frame in front
// (or, in nearest mode, at any side) and behind, their distances and values.
// Kept together, as each frame's samples touch all four.
struct reslice_internals::build_arrays {
  struct cell {
    float dist, value, back_dist, back_value;
  };
  std::unique_ptr<cell[]> cells;
  std::unique_ptr<float[]> acc, counts;
  size_t cells_size = 0, acc_size = 0, counts_size = 0;
  // The frames crossing a slice, in frame order, at the front; large
  // entries, worked out in place and never dropped, so that a build neither
  // makes nor copies one.
  std::vector<reslice_slices::frame_cut> cuts;

  // The array of at least n entries, kept from an earlier build when it is
  // large enough; null when there is no memory for it.
  template <class T> static T *at_least(std::unique_ptr<T[]> &a, size_t &size, size_t n) {
    if (size < n) {
      a.reset(new (std::nothrow) T[n]);
      size = a ? n : 0;
    }
    return a.get();
  }
};

namespace reslice_slices {

using cell = reslice_internals::build_arrays::cell;

// A cell that no frame has reached.
constexpr cell no_sample{far_front, 0, far_back, 0};

// The working arrays of a build, one entry per sample (Ws x Hs): the slice's
// cells and, for a thick plane, the compounded values; for a grey mean, the
// sum of the slices' samples with data and their count.
struct grids {
  long ws = 0, hs = 0;
  cell *cells = nullptr;
  float *acc = nullptr, *counts = nullptr;
  // The value converted into the image.
  double result(size_t i) const {
    if (counts) return counts[i] > 0 ? (double)acc[i] / (double)counts[i] : 0.0;
    return acc ? acc[i] : cells[i].value;
  }
};

// floor(v) without a call into the maths library, which at this build's
// instruction set makes the compiler save every live register around it in
// the loops over rows.
inline double floor_of(double v) {
  if (!(std::fabs(v) < 0x1p52)) return std::floor(v);
  const double t = (double)(long long)v;
  return t > v ? t - 1 : t;
}

// v brought within lo to hi, by value: std::clamp answers with a reference,
// which in the sampling loops sends its bounds through the stack.
inline long within(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }

// Asks the cache for the frame pixels a sample at (x, y) would read: two rows
// for a linear sample, one for a nearest one. Kept inline: GCC counts a call
// to a function that only prefetches as having no effect and drops it,
// prefetches and all.
template <class T, bool Linear>
[[gnu::always_inline]] inline void fetch(const T *src, long bw, long bh, double x, double y) {
  const long i = within((long)x, 0, bw - 1), j = within((long)y, 0, std::max(bh - (Linear ? 2 : 1), 0L));
  const T *at = src + j * bw + i;
  __builtin_prefetch(at);
  if (Linear && bh > 1) __builtin_prefetch(at + bw);
}

// Which samples of a frame a run of columns takes: in nearest mode those
// nearer than the kept one on either side; in linear mode those in front of
// the frame (z > 0) or those behind it.
enum class side { any, front, back };

// Samples column c of a row whose first column (c = 0) lies at (ox, oy, oz)
// in the frame, into its cell.
template <class T, side S>
[[gnu::always_inline]] inline void sample_one(const modes &m, const reslice_frame_t &f, const T *src, double ox,
                                              double oy, double oz, cell *row, long c) {
  constexpr bool linear = S != side::any;
  const double cx = f.column_step.x, cy = f.column_step.y, cz = f.column_step.z;
  const long bw = m.bw, bh = m.bh;
  // A frame's samples in one row are few, and the next rows read the frame's
  // pixels along a slanting line that the hardware does not foresee: the
  // pixels a sample a few rows on reads are fetched while this row is worked.
  constexpr double ahead = 4;
  fetch<T, linear>(src, bw, bh, ox + (double)c * cx + ahead * f.row_step.x, oy + (double)c * cy + ahead * f.row_step.y);
  // The distance first: a frame no nearer than the one kept is not sampled.
  const double z = oz + (double)c * cz;
  cell &at = row[c];
  const double d = linear ? z : std::fabs(z);
  if (S == side::back ? !(d > at.back_dist) : !(d < at.dist)) return;
  double x = ox + (double)c * cx, y = oy + (double)c * cy;
  if (linear) {
    // A sample in a frame's first half pixel takes the edge pixel.
    x = std::max(x - 0.5, 0.0);
    y = std::max(y - 0.5, 0.0);
  }
  long i = within((long)x, 0, bw - 1), j = within((long)y, 0, bh - 1);
  double v;
  if (linear && m.bilinear && j < bh - 1 && i < bw - 1) {
    const double fx = x - (double)i, fy = y - (double)j;
    const T *p = src + j * bw + i;
    const double p00 = p[0], p10 = p[1], p01 = p[bw], p11 = p[bw + 1];
    if (sizeof(T) == 1 && m.skip_zero && (p00 == 0 || p10 == 0 || p01 == 0 || p11 == 0))
      v = fy < 0.5 ? (fx < 0.5 ? p00 : p10) : (fx < 0.5 ? p01 : p11);
    else
      v = (p00 * (1 - fx) + p10 * fx) * (1 - fy) + (p01 * (1 - fx) + p11 * fx) * fy;
  } else {
    v = src[j * bw + i];
  }
  if (sizeof(T) == 2) {
    // Every 16-bit value is data, however far below the window: whether a
    // sample was taken is told by its distance, never by its value.
    v = v * m.hum + m.add16;
  } else if (v <= 0) {
    if (m.skip_zero) return;
    v = 1e-4;
  }
  if (S == side::back) {
    at.back_dist = (float)d;
    at.back_value = (float)v;
  } else {
    at.dist = (float)d;
    at.value = (float)v;
  }
}

// The polygon's rows from lo to hi - 1 (sample rows), scan-converted along
// its two chains from the top vertex, each row's columns sampled by rows(r,
// c0, c1).
template <class Rows>
[[gnu::always_inline]] inline void scan_frame(const frame_cut &cut, long lo, long hi, const span_rows *spans,
                                              const grids &g, const Rows &rows) {
  const vertex2d *p = cut.points;
  const int n = cut.count;
  const double ytop = p[cut.top].y, ybot = p[cut.bottom].y;
  long r = std::max(lo, std::max(0L, (long)std::floor(ytop) + 1));
  int left = cut.top, right = cut.top;
  auto next_left = [&](int i) { return i + 1 == n ? 0 : i + 1; };
  auto next_right = [&](int i) { return i == 0 ? n - 1 : i - 1; };
  auto x_at = [&](int a, int b, double y) {
    const vertex2d &pa = p[a], &pb = p[b];
    if (a == cut.bottom || pb.y == pa.y) return pa.x;
    return pa.x + (y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y);
  };
  for (; r < hi && (double)r < ybot && r < g.hs; ++r) {
    const double y = (double)r;
    while (left != cut.bottom && y >= p[next_left(left)].y)
      left = next_left(left);
    while (right != cut.bottom && y >= p[next_right(right)].y)
      right = next_right(right);
    const double xa = x_at(left, next_left(left), y), xb = x_at(right, next_right(right), y);
    long c0 = (long)floor_of(std::min(xa, xb)) + 1, c1 = (long)floor_of(std::max(xa, xb));
    if (c1 < 0 || c0 >= g.ws) continue;
    c0 = std::max(c0, 0L);
    c1 = std::min(c1, g.ws - 1);
    if (!spans) {
      if (c0 <= c1) rows(r, c0, c1);
      continue;
    }
    if ((size_t)r >= spans->size()) continue;
    const std::vector<int32_t> &row = (*spans)[(size_t)r];
    for (size_t k = 0; k + 1 < row.size(); k += 2) {
      const long a = std::max<long>(c0, row[k]), b = std::min<long>(c1, row[k + 1]);
      if (a <= b) rows(r, a, b);
    }
  }
}

// How a grey slice is added into the compounded values.
enum class adding { maximum, minimum, mean, data_mean };

// Four at a time (reslice_four.cpp).
// Whether this processor takes samples and cells four at a time.
bool four_at_a_time();
// A frame's part of rows lo to hi - 1 of a slice, for a linear, bilinear
// build; `fetch`: the frame's pixels are asked of the cache ahead of the
// samples, as no slice before this one in its group has brought them in.
void scan_four(const modes &m, const frame_cut &cut, const unsigned char *src, long lo, long hi, const span_rows *spans,
               const grids &g, bool fetch);
void scan_four(const modes &m, const frame_cut &cut, const unsigned short *src, long lo, long hi,
               const span_rows *spans, const grids &g, bool fetch);
// A grey linear slice's blend and its adding `how` for cells a on, each then
// reset for the next slice; the first cell left to be done one at a time.
size_t add_slice_four(adding how, const grids &g, size_t a, size_t b);

} // namespace reslice_slices
