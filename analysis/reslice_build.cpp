// Building a reslice plane's image: every placed frame's slab is crossed with
// each slice of the plane, the samples inside its polygon are taken from the
// frame (bilinear or nearest pixel), the nearest frame wins (or the nearest
// on each side are blended), and the slices of a thick plane are compounded.

#include "analysis/reslice_internals.h"

#include "analysis/image_correlation.h"
#include "core/band_workers.h"
#include "core/usable_cpus.h"

#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "resources/volume_lines.h"
#include "surface/surface_interp.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/windowing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <span>
#include <thread>
#include <wx/log.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

unsigned reslice_internals::threads = 0;
bool reslice_internals::fail_frame_records = false;
bool reslice_internals::one_at_a_time = false;

namespace {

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
  bool wide;       // linear and bilinear on a processor with AVX2: samples taken by wide_rows
  int compounding; // 0 grey max, 1 grey min, 2 grey mean, 3 Doppler max, 4 Doppler min, 5 Doppler mean
  long bw, bh;     // frame size in pixels
  // 16-bit samples are data values less the window's centre (kept small, so
  // that float sums of many slices stay exact enough), windowed once averaged.
  double hum, add16;
  window_map window16;
};

} // namespace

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
  std::vector<frame_cut> cuts;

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

namespace {

using cell = reslice_internals::build_arrays::cell;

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

int flow(double q) { return q <= 127 ? 0 : q < 192 ? (int)(127 - q) : (int)(q - 192); }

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

// Samples columns c0 to c1 of the row, one at a time.
template <class T, side S>
void sample_run(const modes &m, const reslice_frame_t &f, const T *src, double ox, double oy, double oz, cell *row,
                long c0, long c1) {
  for (long c = c0; c <= c1; ++c)
    sample_one<T, S>(m, f, src, ox, oy, oz, row, c);
}

// Samples row r of a frame's polygon, columns c0 to c1, into the arrays.
template <class T, bool Linear>
void sample_columns(const modes &m, const frame_cut &cut, const T *src, long r, long c0, long c1, const grids &g) {
  const reslice_frame_t &f = *cut.frame;
  const double ox = cut.origin.x + (double)r * f.row_step.x, oy = cut.origin.y + (double)r * f.row_step.y,
               oz = cut.origin.z + (double)r * f.row_step.z;
  cell *row = g.cells + r * g.ws;
  if (!Linear) {
    sample_run<T, side::any>(m, f, src, ox, oy, oz, row, c0, c1);
    return;
  }
  // z = oz + c cz never turns back along the row, so the columns on the side
  // of c0 and those on the other side are two runs, each sampled without
  // asking which side it is on. The turn is estimated and then made exact.
  const double cz = f.column_step.z;
  auto in_front = [&](long c) { return oz + (double)c * cz > 0; };
  const bool first_front = in_front(c0);
  long turn = c1 + 1;
  if (cz != 0) {
    const double at = floor_of(-oz / cz) + 1;
    turn = at <= (double)c0 ? c0 + 1 : at > (double)c1 ? c1 + 1 : (long)at;
    while (turn > c0 + 1 && in_front(turn - 1) != first_front)
      --turn;
    while (turn <= c1 && in_front(turn) == first_front)
      ++turn;
  }
  if (first_front) {
    sample_run<T, side::front>(m, f, src, ox, oy, oz, row, c0, turn - 1);
    sample_run<T, side::back>(m, f, src, ox, oy, oz, row, turn, c1);
  } else {
    sample_run<T, side::back>(m, f, src, ox, oy, oz, row, c0, turn - 1);
    sample_run<T, side::front>(m, f, src, ox, oy, oz, row, turn, c1);
  }
}

// A frame's rows sampled one sample at a time.
template <class T> struct single_rows {
  const modes &m;
  const frame_cut &cut;
  const T *src;
  const grids &g;
  void operator()(long r, long c0, long c1) const {
    if (m.linear)
      sample_columns<T, true>(m, cut, src, r, c0, c1, g);
    else
      sample_columns<T, false>(m, cut, src, r, c0, c1, g);
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define KEL_WIDE [[gnu::target("avx2")]]
// A frame's rows of a linear, bilinear build, four columns at a time on a
// processor with AVX2: the samples sample_columns takes, every value the one
// sample_one forms, to the last bit (each lane does its operations in its
// order; none is fused). The four columns may lie on either side of the frame,
// each lane comparing with and keeping into its own side's distance; those
// taken are sampled together when they lie inside the frame's last row and
// column, else one at a time.
template <class T, bool SkipZero, bool Fetch> class wide_rows {
public:
  KEL_WIDE wide_rows(const modes &m, const frame_cut &cut, const T *src, const grids &g)
      : m(m), f(*cut.frame), src(src), g(g), origin(cut.origin), bw(m.bw), bh(m.bh),
        cx(_mm256_set1_pd(f.column_step.x)), cy(_mm256_set1_pd(f.column_step.y)), cz(_mm256_set1_pd(f.column_step.z)),
        last_x(_mm256_set1_pd((double)(bw - 1))), last_y(_mm256_set1_pd((double)(bh - 1))),
        ahead_x(_mm256_set1_pd(4 * f.row_step.x)), ahead_y(_mm256_set1_pd(4 * f.row_step.y)),
        fetch_y(_mm256_set1_pd((double)std::max(bh - 2, 0L))), inner_x(_mm_set1_epi32((int)(bw - 1))),
        inner_y(_mm_set1_epi32((int)(bh - 1))), width(_mm_set1_epi32((int)bw)) {}

  KEL_WIDE void operator()(long r, long c0, long c1) const {
    const double dr = (double)r;
    const double ox = origin.x + dr * f.row_step.x, oy = origin.y + dr * f.row_step.y,
                 oz = origin.z + dr * f.row_step.z;
    const lane_origin o{ox, oy, oz, _mm256_set1_pd(ox), _mm256_set1_pd(oy), _mm256_set1_pd(oz)};
    cell *row = g.cells + r * g.ws;
    __m256d dc = _mm256_add_pd(_mm256_set1_pd((double)c0), _mm256_set_pd(3, 2, 1, 0));
    long c = c0;
    for (; c + 3 <= c1; c += 4, dc = _mm256_add_pd(dc, _mm256_set1_pd(4)))
      four<true>(o, row, c, dc, 0xf);
    if (c <= c1) four<false>(o, row, c, dc, (1 << (c1 - c + 1)) - 1);
  }

private:
  // Where column 0 of a row lies in the frame, as numbers and as lanes.
  struct lane_origin {
    double x, y, z;
    __m256d x4, y4, z4;
  };

  // Columns c to c + 3 of a row (those of `valid` only), at dc.
  template <bool Full>
  [[gnu::always_inline]] KEL_WIDE void four(const lane_origin &o, cell *row, long c, __m256d dc, int valid) const {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d z = _mm256_add_pd(o.z4, _mm256_mul_pd(dc, cz));
    const __m256d x = _mm256_add_pd(o.x4, _mm256_mul_pd(dc, cx)), y = _mm256_add_pd(o.y4, _mm256_mul_pd(dc, cy));
    if (Fetch) {
      // The pixels of the samples four rows on.
      const __m128i i = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(zero, _mm256_add_pd(x, ahead_x)), last_x));
      const __m128i j = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(zero, _mm256_add_pd(y, ahead_y)), fetch_y));
      alignas(16) int ahead[4];
      _mm_store_si128((__m128i *)ahead, _mm_add_epi32(_mm_mullo_epi32(j, width), i));
      for (int k = 0; k < 4; ++k) {
        __builtin_prefetch(src + ahead[k]);
        __builtin_prefetch(src + ahead[k] + (bh > 1 ? bw : 0));
      }
    }
    // The four cells (none read past the columns of `valid`), and the
    // distance each keeps on its sample's side: in front of the frame (z > 0)
    // the nearest so far, behind it the nearest so far from behind.
    cell *at = row + c;
    auto kept = [&](int k) { return Full || valid >> k & 1 ? _mm_loadu_ps(&at[k].dist) : _mm_setzero_ps(); };
    const __m128 two0 = _mm_shuffle_ps(kept(0), kept(1), 0x88), two1 = _mm_shuffle_ps(kept(2), kept(3), 0x88);
    const __m128 front_dist = _mm_shuffle_ps(two0, two1, 0x88), back_dist = _mm_shuffle_ps(two0, two1, 0xdd);
    const __m256d front = _mm256_cmp_pd(z, zero, _CMP_GT_OQ);
    const __m256d near = _mm256_blendv_pd(_mm256_cmp_pd(z, _mm256_cvtps_pd(back_dist), _CMP_GT_OQ),
                                          _mm256_cmp_pd(z, _mm256_cvtps_pd(front_dist), _CMP_LT_OQ), front);
    int taken = valid & _mm256_movemask_pd(near);
    if (!taken) return;
    const int in_front = _mm256_movemask_pd(front);
    // max(v - 0.5, 0): a sample in a frame's first half pixel takes the edge
    // pixel. Truncating a coordinate of 0 or more brought below the last
    // column (row) in double is the same as bringing the truncated one there.
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d xin = _mm256_max_pd(zero, _mm256_sub_pd(x, half)), yin = _mm256_max_pd(zero, _mm256_sub_pd(y, half));
    const __m128i i = _mm256_cvttpd_epi32(_mm256_min_pd(xin, last_x));
    const __m128i j = _mm256_cvttpd_epi32(_mm256_min_pd(yin, last_y));
    // A sample on the last column or row takes one pixel: one at a time.
    const int inside =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_cmplt_epi32(i, inner_x), _mm_cmplt_epi32(j, inner_y))));
    if ((inside & taken) != taken) {
      singly(taken, in_front, o, row, c);
      return;
    }
    // Each lane's pixel and the next, and the two a row on; a lane not taken
    // reads the frame's first.
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    const __m128i lanes_taken = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(taken), bit), bit);
    alignas(16) unsigned offset[4];
    _mm_store_si128((__m128i *)offset, _mm_and_si128(_mm_add_epi32(_mm_mullo_epi32(j, width), i), lanes_taken));
    const __m128i top = _mm_setr_epi32(pair_at(src + offset[0]), pair_at(src + offset[1]), pair_at(src + offset[2]),
                                       pair_at(src + offset[3]));
    const __m128i bottom = _mm_setr_epi32(pair_at(src + bw + offset[0]), pair_at(src + bw + offset[1]),
                                          pair_at(src + bw + offset[2]), pair_at(src + bw + offset[3]));
    __m128i p00, p10, p01, p11;
    if constexpr (sizeof(T) == 1) {
      const __m128i byte = _mm_set1_epi32(0xff);
      p00 = _mm_and_si128(top, byte), p10 = _mm_srli_epi32(top, 8);
      p01 = _mm_and_si128(bottom, byte), p11 = _mm_srli_epi32(bottom, 8);
      if (SkipZero) {
        // A 0 pixel among a lane's four: sample_one takes the nearest pixel.
        const __m128i none = _mm_setzero_si128();
        const __m128i zeros = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(p00, none), _mm_cmpeq_epi32(p10, none)),
                                           _mm_or_si128(_mm_cmpeq_epi32(p01, none), _mm_cmpeq_epi32(p11, none)));
        if (_mm_movemask_ps(_mm_castsi128_ps(zeros)) & taken) {
          singly(taken, in_front, o, row, c);
          return;
        }
      }
    } else {
      const __m128i word = _mm_set1_epi32(0xffff);
      p00 = _mm_and_si128(top, word), p10 = _mm_srli_epi32(top, 16);
      p01 = _mm_and_si128(bottom, word), p11 = _mm_srli_epi32(bottom, 16);
    }
    const __m256d one = _mm256_set1_pd(1);
    const __m256d fx = _mm256_sub_pd(xin, _mm256_cvtepi32_pd(i)), fy = _mm256_sub_pd(yin, _mm256_cvtepi32_pd(j));
    const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
    const __m256d upper =
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(p00), gx), _mm256_mul_pd(_mm256_cvtepi32_pd(p10), fx));
    const __m256d lower =
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(p01), gx), _mm256_mul_pd(_mm256_cvtepi32_pd(p11), fx));
    __m256d v = _mm256_add_pd(_mm256_mul_pd(upper, gy), _mm256_mul_pd(lower, fy));
    if constexpr (sizeof(T) == 2) {
      v = _mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(m.hum)), _mm256_set1_pd(m.add16));
    } else {
      const __m256d nothing = _mm256_cmp_pd(v, zero, _CMP_LE_OQ);
      if (SkipZero)
        taken &= ~_mm256_movemask_pd(nothing);
      else
        v = _mm256_blendv_pd(v, _mm256_set1_pd(1e-4), nothing);
    }
    // Each taken lane's distance and value, as floats, into its side's two.
    const __m128 zf = _mm256_cvtpd_ps(z), vf = _mm256_cvtpd_ps(v);
    const __m128 lo = _mm_unpacklo_ps(zf, vf), hi = _mm_unpackhi_ps(zf, vf); // z, v of lanes 0, 1 and 2, 3
    auto slot = [&](int k) { return in_front >> k & 1 ? &at[k].dist : &at[k].back_dist; };
    if (taken & 1) _mm_storel_pi((__m64 *)slot(0), lo);
    if (taken & 2) _mm_storeh_pi((__m64 *)slot(1), lo);
    if (taken & 4) _mm_storel_pi((__m64 *)slot(2), hi);
    if (taken & 8) _mm_storeh_pi((__m64 *)slot(3), hi);
  }

  // The lanes `taken` of columns c to c + 3, one at a time.
  KEL_WIDE void singly(int taken, int in_front, const lane_origin &o, cell *row, long c) const {
    for (int k = 0; k < 4; ++k) {
      if (!(taken >> k & 1)) continue;
      if (in_front >> k & 1)
        sample_one<T, side::front>(m, f, src, o.x, o.y, o.z, row, c + k);
      else
        sample_one<T, side::back>(m, f, src, o.x, o.y, o.z, row, c + k);
    }
  }

  // A pixel and the next, as the low and high half of a 32-bit integer.
  [[gnu::always_inline]] static int pair_at(const T *q) {
    uint32_t w = 0;
    std::memcpy(&w, q, 2 * sizeof(T));
    return (int)w;
  }

  const modes &m;
  const reslice_frame_t &f;
  const T *src;
  const grids &g;
  const vertex3d origin;
  const long bw, bh;
  const __m256d cx, cy, cz, last_x, last_y, ahead_x, ahead_y, fetch_y;
  const __m128i inner_x, inner_y, width;
};

// A frame's part of rows lo to hi - 1 by wide_rows: the whole scan in code
// for AVX2, as each passage between it and code for SSE with the upper halves
// of the registers in use costs far more than a sample.
template <class T, bool SkipZero, bool Fetch>
[[gnu::flatten]] KEL_WIDE void scan_wide(const modes &m, const frame_cut &cut, const T *src, long lo, long hi,
                                         const span_rows *spans, const grids &g) {
  scan_frame(cut, lo, hi, spans, g, wide_rows<T, SkipZero, Fetch>(m, cut, src, g));
}

// Whether this processor runs the four-column rows.
bool wide_rows_run() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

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

// A frame's part of rows lo to hi - 1 of a slice. `fetch`: the frame's pixels
// are asked of the cache ahead of the four-column samples, as no slice before
// this one in its group has brought them in.
template <class T>
void scan_frame(const modes &m, const frame_cut &cut, const T *src, long lo, long hi, const span_rows *spans,
                const grids &g, bool fetch) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (m.wide) {
    if (sizeof(T) == 1 && m.skip_zero) {
      if (fetch)
        scan_wide<T, true, true>(m, cut, src, lo, hi, spans, g);
      else
        scan_wide<T, true, false>(m, cut, src, lo, hi, spans, g);
    } else if (fetch) {
      scan_wide<T, false, true>(m, cut, src, lo, hi, spans, g);
    } else {
      scan_wide<T, false, false>(m, cut, src, lo, hi, spans, g);
    }
    return;
  }
#endif
  scan_frame(cut, lo, hi, spans, g, single_rows<T>{m, cut, src, g});
}

void compound(const modes &m, float &a, float v, int slice) {
  switch (m.compounding) {
  case 0:
    if (v > a) a = v;
    break;
  case 1:
    if (a <= 0 || (v > 0 && v < a)) a = v;
    break;
  case 3:
    if (a >= 192) {
      if ((v >= 192 && v > a) || (v < 192 && v - 128 > a - 192)) a = v;
    } else if ((v < 192 && v > a) || (v >= 192 && v - 192 > a - 128)) {
      a = v;
    }
    break;
  case 4:
    if (a <= 0) {
      a = v;
    } else if (v > 0) {
      if (a >= 192) {
        if ((v >= 192 && v < a) || (v < 192 && a - 192 > v - 128)) a = v;
      } else if ((v < 192 && v < a) || (v >= 192 && a - 128 > v - 192)) {
        a = v;
      }
    }
    break;
  default: {
    const double c = slice;
    if (a <= 127 && v <= 127) {
      a = (float)(a * (1 - 1 / (c + 1)) + v / (c + 1));
    } else {
      const double mean = (c * flow(a) + flow(v)) / (c + 1);
      a = (float)(mean < 0 ? 127 - mean : mean + 192);
    }
  }
  }
}

// How a slice's value at a cell comes from its samples: the nearest frame's
// (nearest mode), or the blend of the nearest frames on either side.
enum class blend { none, grey, doppler };

// Whether a distance is the mark of no frame found: a float equals a number
// other than 0 only when its bits do, and bits compare without the checks for
// NaN that a float comparison makes.
inline bool unfound(float dist, float mark) { return std::bit_cast<uint32_t>(dist) == std::bit_cast<uint32_t>(mark); }

// The value of a slice at a cell; a blend needs both sides (0 without).
template <blend B> inline float slice_value(const cell &c) {
  if (B == blend::none) return c.value;
  if (unfound(c.dist, far_front) || unfound(c.back_dist, far_back)) return c.dist == c.back_dist ? c.value : 0;
  if (c.dist == c.back_dist) return c.value;
  const double u = (double)c.dist / ((double)c.dist - (double)c.back_dist);
  if (B == blend::doppler) {
    const long w = (long)(u * 256);
    return (float)(globcmap_t::InterpDoppler((long)c.back_value, (long)c.value, w * 256, (256 - w) * 256) & 0xff);
  }
  return (float)((1 - u) * c.value + u * c.back_value);
}

// A thick plane's slice added into the compounded values of cells a to b - 1,
// by add(index, cell, slice value), each cell then left as the next slice
// starts it: one pass over the cells a slice, rather than one to blend, one to
// compound and one to reset.
template <blend B, class Add> void add_slice(const grids &g, size_t a, size_t b, Add add) {
  cell *cells = g.cells;
  for (size_t i = a; i < b; ++i) {
    cell &c = cells[i];
    add(i, c, slice_value<B>(c));
    c = cell{far_front, 0, far_back, 0};
  }
}

// How a grey slice is added into the compounded values.
enum class adding { maximum, minimum, mean, data_mean };

#if defined(__x86_64__) && defined(__GNUC__)
// add_slice's blend of the two sides and compounding for cells a on, four at a
// time with AVX2, each lane doing slice_value's and the adding's operations in
// their order; the first cell left for add_slice.
template <adding A> KEL_WIDE size_t add_slice_wide(const grids &g, size_t a, size_t b) {
  const __m128i front_mark = _mm_set1_epi32(std::bit_cast<int>(far_front));
  const __m128i back_mark = _mm_set1_epi32(std::bit_cast<int>(far_back));
  const __m256 reset = _mm256_setr_ps(far_front, 0, far_back, 0, far_front, 0, far_back, 0);
  const __m128 none = _mm_setzero_ps();
  for (; a + 4 <= b; a += 4) {
    float *at = &g.cells[a].dist; // four cells of four floats
    __m128 dist = _mm_loadu_ps(at), value = _mm_loadu_ps(at + 4), back_dist = _mm_loadu_ps(at + 8),
           back_value = _mm_loadu_ps(at + 12);
    _MM_TRANSPOSE4_PS(dist, value, back_dist, back_value);
    const __m128 unfound = _mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(_mm_castps_si128(dist), front_mark),
                                                         _mm_cmpeq_epi32(_mm_castps_si128(back_dist), back_mark)));
    const __m256d d = _mm256_cvtps_pd(dist), u = _mm256_div_pd(d, _mm256_sub_pd(d, _mm256_cvtps_pd(back_dist)));
    const __m128 blended =
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1), u), _mm256_cvtps_pd(value)),
                                      _mm256_mul_pd(u, _mm256_cvtps_pd(back_value))));
    const __m128 v = _mm_blendv_ps(_mm_blendv_ps(blended, none, unfound), value, _mm_cmpeq_ps(dist, back_dist));
    const __m128 kept = _mm_loadu_ps(g.acc + a);
    if constexpr (A == adding::maximum) {
      _mm_storeu_ps(g.acc + a, _mm_max_ps(v, kept));
    } else if constexpr (A == adding::minimum) {
      const __m128 lower =
          _mm_or_ps(_mm_cmple_ps(kept, none), _mm_and_ps(_mm_cmpgt_ps(v, none), _mm_cmplt_ps(v, kept)));
      _mm_storeu_ps(g.acc + a, _mm_blendv_ps(kept, v, lower));
    } else {
      const __m128 taken = A == adding::mean ? _mm_cmpgt_ps(v, none) : _mm_xor_ps(unfound, _mm_cmpeq_ps(none, none));
      const __m128 count = _mm_loadu_ps(g.counts + a);
      _mm_storeu_ps(g.acc + a, _mm_blendv_ps(kept, _mm_add_ps(kept, v), taken));
      _mm_storeu_ps(g.counts + a, _mm_blendv_ps(count, _mm_add_ps(count, _mm_set1_ps(1)), taken));
    }
    _mm256_storeu_ps(at, reset);
    _mm256_storeu_ps(at + 8, reset);
  }
  return a;
}
#endif

template <blend B> void add_slice(const modes &m, const grids &g, size_t a, size_t b, int counter) {
  float *acc = g.acc, *counts = g.counts;
  const adding how = counts               ? (m.direct16 ? adding::data_mean : adding::mean)
                     : m.compounding == 1 ? adding::minimum
                                          : adding::maximum;
#if defined(__x86_64__) && defined(__GNUC__)
  if (B == blend::grey && m.wide && (counts || m.compounding <= 1)) {
    static constexpr size_t (*wide[])(const grids &, size_t,
                                      size_t) = {add_slice_wide<adding::maximum>, add_slice_wide<adding::minimum>,
                                                 add_slice_wide<adding::mean>, add_slice_wide<adding::data_mean>};
    a = wide[(int)how](g, a, b);
  }
#endif
  if (how == adding::data_mean) {
    // A 16-bit sample may be any value: it was taken when a frame was found
    // (on both sides, for a linear one).
    add_slice<B>(g, a, b, [=](size_t i, const cell &c, float v) {
      if (!unfound(c.dist, far_front) && (B == blend::none || !unfound(c.back_dist, far_back)))
        acc[i] += v, counts[i] += 1;
    });
  } else if (how == adding::mean) {
    // An average is that of the slab's samples: slices without data there
    // add nothing.
    add_slice<B>(g, a, b, [=](size_t i, const cell &, float v) {
      if (v > 0) acc[i] += v, counts[i] += 1;
    });
  } else if (m.compounding == 0) {
    add_slice<B>(g, a, b, [=](size_t i, const cell &, float v) {
      if (v > acc[i]) acc[i] = v;
    });
  } else if (m.compounding == 1) {
    add_slice<B>(g, a, b, [=](size_t i, const cell &, float v) {
      if (acc[i] <= 0 || (v > 0 && v < acc[i])) acc[i] = v;
    });
  } else {
    add_slice<B>(g, a, b, [&](size_t i, const cell &, float v) { compound(m, acc[i], v, counter); });
  }
}

// Rows lo to hi - 1 of the sample grid for one slice: every frame in index
// order, the blend of the two sides and, for a thick plane, the compounding.
// A thick plane's cells are reset before its first slice and after each;
// `fetch` as for sample.
void slice_rows(const modes &m, std::span<const frame_cut> cuts, const span_rows *spans, const grids &g, long lo,
                long hi, bool first, int counter, bool fetch) {
  cell *cells = g.cells;
  const size_t a = (size_t)(lo * g.ws), b = (size_t)(hi * g.ws);
  if (first || !m.thick) {
    // A thin plane's values are its result: they start at 0 once.
    for (size_t i = a; i < b; ++i) {
      cell &c = cells[i];
      c.dist = far_front;
      c.back_dist = far_back;
      if (first) c.value = c.back_value = 0;
    }
  }
  if (first && m.thick) std::fill(g.acc + a, g.acc + b, 0.0f);
  if (first && g.counts) std::fill(g.counts + a, g.counts + b, 0.0f);
  for (const frame_cut &cut : cuts) {
    if (cut.pixels16)
      scan_frame(m, cut, cut.pixels16, lo, hi, spans, g, fetch);
    else
      scan_frame(m, cut, cut.pixels8, lo, hi, spans, g, fetch);
  }
  if (!m.linear) {
    if (m.thick) add_slice<blend::none>(m, g, a, b, counter);
  } else if (m.doppler) {
    if (m.thick)
      add_slice<blend::doppler>(m, g, a, b, counter);
    else
      for (size_t i = a; i < b; ++i)
        cells[i].value = slice_value<blend::doppler>(cells[i]);
  } else if (m.thick) {
    add_slice<blend::grey>(m, g, a, b, counter);
  } else {
    for (size_t i = a; i < b; ++i)
      cells[i].value = slice_value<blend::grey>(cells[i]);
  }
}

// Sample rows lo to hi - 1 into the image, each sample filling the columns
// of its block.
void convert_rows(const modes &m, const grids &g, long lo, long hi, int step, long w, unsigned char *image) {
  for (long r = lo; r < hi; ++r) {
    unsigned char *out = image + r * step * w;
    for (long c = 0; c < g.ws; ++c) {
      const size_t i = (size_t)(r * g.ws + c);
      const double a = g.result(i);
      unsigned char q;
      if (m.direct16) {
        // The mean windowed as the frames are windowed.
        q = g.counts[i] > 0 ? window_level_of(m.window16, a) : 0;
      } else if (a <= 0) {
        q = 0;
      } else {
        q = a < 0.5 ? 1 : a >= 255.5 ? 255 : (unsigned char)(long)(a + 0.5);
      }
      out[c * step] = q;
    }
    if (step == 1) continue;
    for (long x = 0; x < w; ++x)
      out[x] = out[x - x % step];
  }
}

unsigned thread_count() {
  if (reslice_internals::threads > 0) return reslice_internals::threads;
  return usable_cpus();
}

// Row bounds of `count` bands, each a run of whole rows with about the same
// work: every row costs its cells' resetting, blending and converting, and
// each frame's polygon its area spread evenly over the rows it spans.
std::vector<long> balanced_bands(std::span<const frame_cut> cuts, long rows, long columns, long count) {
  std::vector<double> cost((size_t)rows + 1, 0.0);
  for (const frame_cut &cut : cuts) {
    double area = 0, top = cut.points[0].y, bottom = top;
    for (int i = 0; i < cut.count; ++i) {
      const vertex2d &a = cut.points[i], &b = cut.points[(i + 1) % cut.count];
      area += a.x * b.y - b.x * a.y;
      top = std::min(top, a.y), bottom = std::max(bottom, a.y);
    }
    const long r0 = std::max(0L, (long)std::ceil(top)), r1 = std::min(rows - 1, (long)std::floor(bottom));
    if (r1 < r0) continue;
    const double per_row = std::fabs(area) / 2 / (double)(r1 - r0 + 1);
    cost[(size_t)r0] += per_row;
    cost[(size_t)r1 + 1] -= per_row;
  }
  double total = 0, spread = 0;
  for (long r = 0; r < rows; ++r) {
    spread += cost[(size_t)r];
    cost[(size_t)r] = total;
    total += std::max(spread, 0.0) + 0.5 * (double)columns;
  }
  cost[(size_t)rows] = total;
  // cost now holds the work before each row.
  std::vector<long> bounds{0};
  long r = 0;
  for (long k = 1; k < count; ++k) {
    const double goal = total * (double)k / (double)count;
    while (r < rows && cost[(size_t)r] < goal)
      ++r;
    bounds.push_back(std::max(r, bounds.back()));
  }
  bounds.push_back(rows);
  return bounds;
}

// Shares rows 0 to rows - 1 out over the kept threads, in bands of equal
// work taken in turn; each band is a block of whole rows that no other
// thread writes.
template <class Work> void in_bands(std::span<const frame_cut> cuts, const grids &g, Work work) {
  const unsigned t = thread_count();
  // A band's cells stay in the core's own cache from their reset through
  // every frame's samples to their conversion: a whole large plane's do not.
  constexpr long band_bytes = 128 * 1024;
  const long rows_per_band = std::max(1L, band_bytes / (g.ws * (long)sizeof(cell)));
  if (t == 1 || g.hs < 2) {
    for (long lo = 0; lo < g.hs; lo += rows_per_band)
      work(lo, std::min(g.hs, lo + rows_per_band));
    return;
  }
  // Several bands a thread, so that a thread the system holds up leaves its
  // later bands to the others.
  const long count = std::max((long)t * 4, (g.hs + rows_per_band - 1) / rows_per_band);
  const std::vector<long> bounds = balanced_bands(cuts, g.hs, g.ws, std::min<long>(g.hs, count));
  // The threads are kept from build to build: a plane that is dragged is
  // built many times a second.
  band_workers::kept(t).run((long)bounds.size() - 1, [&](long k) {
    if (bounds[(size_t)k] < bounds[(size_t)k + 1]) work(bounds[(size_t)k], bounds[(size_t)k + 1]);
  });
}

std::unique_ptr<span_rows> crop_spans(const surface_interp *s, reslice_info *plane, int step, double offset) {
  return s->intersection(-2, plane, step, offset);
}

void log_no_frame_records() {
  wxLogger(wxLOG_Error, __FILE__, __LINE__, "build_reslice", wxLOG_COMPONENT)
      .Log("Failed to allocate buffer for image rasterisation information.");
}

} // namespace

bool reslice_internals::build_once() {
  const bool labels = res->RES_CMAP_LABELS->value, doppler = res->RES_BUF_DOPPLER->value;
  const double h = info->slice_half_thickness;
  modes m{};
  m.bilinear = !doppler && !labels;
  m.linear = info->linear && !labels;
  m.skip_zero = labels || res->RES_MASKED_DATA->value > 0;
  m.doppler = doppler;
  m.wide = false;
#if defined(__x86_64__) && defined(__GNUC__)
  // Offsets into a frame are 32-bit in the four-column rows.
  m.wide = m.linear && m.bilinear && !one_at_a_time && wide_rows_run() &&
           res->RES_BUF_WIDTH->value * res->RES_BUF_HEIGHT->value < (1L << 30);
#endif
  if (!info->located) return false;

  busy = true;
  delete[] image;
  image = nullptr;
  built_width = built_height = 0;
  struct unbusy {
    bool &b;
    ~unbusy() { b = false; }
  } clear_busy{busy};
  const long n_frames = res->RES_BUF_FRAMES->value;
  if (n_frames <= 0 || !bufp) return false;
  const long w = info->width, hgt = info->height;
  // The sampling steps divide by width - 1 and height - 1.
  if (w < 2 || hgt < 2 || w > max_reslice_side || hgt > max_reslice_side) return false;
  const int step = std::max(xy_res, 1);
  m.bw = res->RES_BUF_WIDTH->value;
  m.bh = res->RES_BUF_HEIGHT->value;
  if (m.bw < 1 || m.bh < 1) return false;

  std::unique_ptr<reslice_frame_t[]> frames(fail_frame_records ? nullptr
                                                               : new (std::nothrow) reslice_frame_t[(size_t)n_frames]);
  if (!frames) {
    log_no_frame_records();
    return false;
  }
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[(size_t)(w * hgt)]);
  if (!arrays) arrays = std::make_shared<build_arrays>();
  build_arrays &kept = *arrays;
  grids g;
  g.ws = (w - 1) / step + 1;
  g.hs = (hgt - 1) / step + 1;
  const size_t cells = (size_t)(g.ws * g.hs);
  g.cells = build_arrays::at_least(kept.cells, kept.cells_size, cells);
  if (!out || !g.cells) return false;

  // Slices.
  long k_half = 0;
  double spacing = 0;
  if (h > 0) {
    const long n = (long)(h / (std::max(z_res, 1) * xscale));
    if (n + 1 > 0) {
      k_half = n + 1;
      spacing = h / (double)k_half;
    }
  }
  m.thick = k_half > 0;
  if (m.thick) {
    g.acc = build_arrays::at_least(kept.acc, kept.acc_size, cells);
    if (!g.acc) return false;
    const bool ave = info->compound == RESLICE_AVERAGE;
    const int c = info->compound == RESLICE_MINIMUM ? 1 : 0;
    m.compounding = doppler ? (ave ? 5 : 3 + c) : (ave && !labels ? 2 : c);
    if (m.compounding == 2) {
      g.counts = build_arrays::at_least(kept.counts, kept.counts_size, cells);
      if (!g.counts) return false;
    }
  }
  // Only a grey mean averages 16-bit data values; every other plane, Doppler
  // frames among them, compounds the levels the frames show.
  m.direct16 = m.thick && m.compounding == 2 && res->RES_BUF_DICOM->value && !dicom_utility::dicom.eight_bit;
  m.hum = res->RES_DICOM_HUM->value;
  m.add16 = res->RES_DICOM_HUB->value - res->RES_DICOM_WIN_CENTRE->value;
  m.window16 = window_coefficients(1, 0, 0, res->RES_DICOM_WIN_WIDTH->value);

  // Plane corners and the frame records. Sample (c, r) stands for the block
  // of step x step pixels from pixel (c step, r step) on, and is taken at the
  // block's centre: the pixels it fills, and the coarse grid that readers
  // such as the resliced export take from every step-th pixel, are where the
  // sample lies.
  const double x0 = step / 2.0;
  vertex3d p0, px, py, pz;
  info->reslice_to_world(x0, x0, 0, &p0);
  info->reslice_to_world((double)(w - 1) + x0, x0, 0, &px);
  info->reslice_to_world(x0, (double)(hgt - 1) + x0, 0, &py);
  info->reslice_to_world(x0, x0, spacing, &pz);
  const long poses = (long)bufp->positions.size();
  // With the correction switched on, a pending correction's poses and, when it
  // covers pressure, its de-squashed frames stand for the recorded ones.
  image_correlation *correction = pressure ? res->RES_CORRELATION->value : nullptr;
  const bool corrected_frames = correction && correction->correct_pressure && !m.direct16;
  const vertex3d corners[4] = {vertex3d(0, 0, 0), vertex3d(0, (double)m.bh * yscale, 0),
                               vertex3d((double)m.bw * xscale, (double)m.bh * yscale, 0),
                               vertex3d((double)m.bw * xscale, 0, 0)};
  vertex3d previous[4];
  reslice_frame_t *last_placed = nullptr;
  for (long f = 0; f < n_frames; ++f) {
    reslice_frame_t &r = frames[(size_t)f];
    const counted_array_ptr<float> held = f >= poses   ? counted_array_ptr<float>()
                                          : correction ? correction->corrected_pos(f)
                                                       : bufp->positions[(size_t)f];
    const float *pose = held.get();
    if (!pose) continue;
    r.placed = true;
    matrix16d to_frame;
    to_frame.inverse(pose);
    to_frame = inverse_calibration * to_frame;
    auto in_frame = [&](const vertex3d &p) {
      const vertex3d q = to_frame * p;
      return vertex3d(q.x / xscale, q.y / yscale, q.z);
    };
    const vertex3d a = in_frame(p0);
    r.column_step = (in_frame(px) - a) * ((double)step / (double)(w - 1));
    r.row_step = (in_frame(py) - a) * ((double)step / (double)(hgt - 1));
    r.slice_step = in_frame(pz) - a;
    r.origin = a - r.slice_step * (double)k_half;
    // The slab reaches the larger gap to a neighbour (half of it for the
    // nearest frame), but never across a jump of more than an eighth of the
    // frame's width.
    matrix16d to_world;
    to_world.forward(pose);
    to_world = to_world * calibration;
    vertex3d here[4];
    for (int i = 0; i < 4; ++i)
      here[i] = to_world * corners[i];
    if (last_placed) {
      const vertex3d z = to_world.get_z();
      double gap = 0;
      for (int i = 0; i < 4; ++i)
        gap = std::max(gap, std::fabs((here[i] - previous[i]).dot(z)));
      double slab = 1e-5;
      if (gap >= 1e-5) slab = (m.linear ? gap : gap / 2) + 1e-5;
      if (slab > 0.125 * (here[3] - here[0]).length()) slab = 1e-5;
      r.slab = slab;
      last_placed->slab = std::max(last_placed->slab, slab);
    }
    std::copy(here, here + 4, previous);
    last_placed = &r;
  }

  // 16-bit frames windowed once, before the slices; a cancel keeps the frames so far.
  const long images = (long)bufp->images.size();
  long last_frame = n_frames - 1;
  if (!m.direct16 && res->RES_DICOM_FILTER_Z->value == 0) {
    long_progress progress(
        "Windowing 16-bit data",
        [](long i, long n) { return wxString::Format("Currently windowing/filtering frame %i of %li.\n", (int)i, n); },
        n_frames, true, false);
    for (long f = 0; f < n_frames; ++f) {
      if (!frames[(size_t)f].placed) continue;
      if (f < images) bufp->images[(size_t)f].update();
      if (!progress.step(f)) {
        last_frame = f;
        break;
      }
    }
  }

  const vertex2d clip[4] = {vertex2d(-1e-5, -1e-5), vertex2d((double)(w - 1) / step + 1e-5, -1e-5),
                            vertex2d((double)(w - 1) / step + 1e-5, (double)(hgt - 1) / step + 1e-5),
                            vertex2d(-1e-5, (double)(hgt - 1) / step + 1e-5)};
  const long slices = 2 * k_half + 1;
  int64_t clock = long_progress::clock_us();
  bool dialog = false;
  // A thick plane's slices are built a group at a time: each band takes every
  // slice of the group in turn while its cells stay in the core's cache, and
  // the threads are shared out once a group rather than once a slice. A group
  // keeps each slice's crossing frames, within a budget of memory; progress and
  // cancel are seen between groups.
  const size_t cuts_per_slice = (size_t)std::max(1L, n_frames);
  const long budget = std::max(1L, (long)((8u << 20) / (cuts_per_slice * sizeof(frame_cut))));
  const long group = std::min(budget, std::min(slices, 8L));
  // A few slices left after the last whole group join it: the first slice of
  // a group reads its frames' pixels from memory, the others mostly from the
  // cache, and a slab of 2K + 1 slices would often end in a group of one.
  const long rest = slices % group;
  const bool joined = slices > group && rest > 0 && rest < (group + 1) / 2 && group + rest <= budget;
  const long longest = joined ? group + rest : group;
  std::vector<frame_cut> &cuts = kept.cuts;
  if (cuts.size() < cuts_per_slice * (size_t)longest) cuts.resize(cuts_per_slice * (size_t)longest);
  std::vector<std::unique_ptr<span_rows>> spans((size_t)longest);
  std::vector<size_t> listed((size_t)longest);
  // Corrected frames, made once each when a slice first crosses them.
  std::vector<std::unique_ptr<unsigned char[]>> corrected((size_t)(corrected_frames ? n_frames : 0));
  // The crop spans of slice k.
  auto slice_spans = [&](long k) {
    std::unique_ptr<span_rows> spans;
    const int crop = info->surface;
    surface_interp **surfaces = res->RES_SURFACE->value;
    if (surfaces && crop >= 0 && crop < res_object_count && surfaces[crop]) {
      spans = crop_spans(surfaces[crop], info, step, (double)k * spacing);
    } else if (surfaces && crop == -2) {
      for (long o = 0; o < base_res_t::max_objects && o < res_object_count; ++o) {
        if (!surfaces[o]) continue;
        std::unique_ptr<span_rows> more = crop_spans(surfaces[o], info, step, (double)k * spacing);
        if (!spans)
          spans = std::move(more);
        else
          add_intersections(spans, more);
      }
    }
    if (spans && info->invert_crop) invert_intersections(spans);
    if (spans) spans->resize((size_t)g.hs);
    return spans;
  };
  // Each frame's polygon and pixels at the frames' present origins, here on the
  // calling thread, in the next free entry from `into`, which only a crossing
  // frame keeps; how many were listed, or -1 without memory for a frame.
  auto list_crossing = [&](frame_cut *into) -> long {
    long n_listed = 0;
    for (long f = 0; f <= last_frame && f < n_frames; ++f) {
      reslice_frame_t &r = frames[(size_t)f];
      if (!r.placed || f >= images) continue;
      frame_cut &cut = into[n_listed];
      int crossing[12];
      std::fill(crossing, crossing + 12, -1);
      int n = find_intersections(&r.origin, &r.column_step, &r.row_step, cut.points, crossing, r.slab);
      order_intersections(cut.points, crossing, n);
      n = clip_intersection_to_poly(cut.points, n, clip, 4);
      if (n < 3) continue;
      cut.count = n;
      find_end_intersections(cut.points, n, &cut.top, &cut.bottom);
      cut.frame = &r;
      cut.origin = r.origin;
      cut.pixels8 = nullptr;
      cut.pixels16 = nullptr;
      const cip_t &im = bufp->images[(size_t)f];
      if (!im.ptr) continue;
      if (corrected_frames) {
        std::unique_ptr<unsigned char[]> &own = corrected[(size_t)f];
        if (!own) {
          own.reset(new (std::nothrow) unsigned char[(size_t)(m.bw * m.bh)]);
          if (!own) return -1;
          correction->corrected_frame(f, own.get());
        }
        cut.pixels8 = own.get();
      } else if (m.direct16 && im.ptr->pixels16) {
        cut.pixels16 = im.ptr->pixels16;
      } else {
        if (im.ptr->pixels16) im.update();
        cut.pixels8 = im.ptr->pixels;
      }
      if (!cut.pixels8 && !cut.pixels16) continue;
      ++n_listed;
    }
    return n_listed;
  };
  long done = 0;
  for (long c0 = 0, c1; c0 < slices; c0 = c1) {
    c1 = std::min(slices, c0 + group);
    if (joined && c1 == slices - rest) c1 = slices;
    if (m.thick) {
      const int64_t now = long_progress::clock_us();
      bool update = false;
      if (dialog) {
        update = now - clock > 100999;
      } else if (now - clock > 250999 && c0 - k_half < -(k_half / 2)) {
        ui().progress_begin("Calculating thick reslice",
                            wxString::Format("Currently processing slice %i of %i.\n", 0, (int)(2 * k_half)),
                            (int)slices, true);
        dialog = update = true;
      }
      if (update) {
        if (!ui().progress_update((int)c0,
                                  wxString::Format("Currently processing slice %i of %i.", (int)c0, (int)(2 * k_half))))
          break;
        clock = long_progress::clock_us();
      }
    }
    for (long c = c0; c < c1; ++c) {
      const size_t i = (size_t)(c - c0);
      spans[i] = slice_spans(c - k_half);
      const long n = list_crossing(cuts.data() + i * cuts_per_slice);
      if (n < 0) {
        if (dialog) ui().progress_end();
        return false;
      }
      listed[i] = (size_t)n;
      if (c < slices - 1)
        for (long f = 0; f < n_frames; ++f)
          frames[(size_t)f].origin += frames[(size_t)f].slice_step;
    }
    in_bands(std::span<const frame_cut>(cuts.data(), listed[0]), g, [&](long lo, long hi) {
      for (long c = c0; c < c1; ++c) {
        const size_t i = (size_t)(c - c0);
        slice_rows(m, std::span<const frame_cut>(cuts.data() + i * cuts_per_slice, listed[i]), spans[i].get(), g, lo,
                   hi, c == 0, (int)c, c == c0);
        if (c == slices - 1) convert_rows(m, g, lo, hi, step, w, out.get());
      }
    });
    done = c1;
  }
  if (dialog) ui().progress_end();
  // A cancelled thick build shows the slices compounded so far.
  if (done == 0 && g.acc) std::fill(g.acc, g.acc + cells, 0.0f);
  if (done == 0 && g.counts) std::fill(g.counts, g.counts + cells, 0.0f);
  if (done < slices) in_bands({}, g, [&](long lo, long hi) { convert_rows(m, g, lo, hi, step, w, out.get()); });
  // Rows between sample rows copy the sample row of their block.
  for (long y = 0; y < hgt; ++y) {
    const long from = y - y % step;
    if (from != y) std::copy(out.get() + from * w, out.get() + (from + 1) * w, out.get() + y * w);
  }
  image = out.release();
  built_width = w;
  built_height = hgt;
  return true;
}
