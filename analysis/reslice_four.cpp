// Taking a linear plane's samples, and blending and compounding a thick
// plane's slices, four at a time on a processor with AVX2. Each lane does the
// one-at-a-time code's operations in its order, and none is fused (no FMA),
// so that every value is the same to the last bit.

#include "analysis/reslice_slices.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#define KEL_AVX2 [[gnu::target("avx2")]]

namespace reslice_slices {
namespace {

// A frame's rows of a linear, bilinear build, four columns at a time on a
// processor with AVX2: the samples sample_columns takes, every value the one
// sample_one forms, to the last bit (each lane does its operations in its
// order; none is fused). The four columns may lie on either side of the frame,
// each lane comparing with and keeping into its own side's distance; those
// taken are sampled together when they lie inside the frame's last row and
// column, else one at a time.
template <class T, bool SkipZero, bool Fetch> class four_rows {
public:
  KEL_AVX2 four_rows(const modes &m, const frame_cut &cut, const T *src, const grids &g)
      : m(m), f(*cut.frame), src(src), g(g), origin(cut.origin), bw(m.bw), bh(m.bh),
        cx(_mm256_set1_pd(f.column_step.x)), cy(_mm256_set1_pd(f.column_step.y)), cz(_mm256_set1_pd(f.column_step.z)),
        last_x(_mm256_set1_pd((double)(bw - 1))), last_y(_mm256_set1_pd((double)(bh - 1))),
        ahead_x(_mm256_set1_pd(4 * f.row_step.x)), ahead_y(_mm256_set1_pd(4 * f.row_step.y)),
        fetch_y(_mm256_set1_pd((double)std::max(bh - 2, 0L))), inner_x(_mm_set1_epi32((int)(bw - 1))),
        inner_y(_mm_set1_epi32((int)(bh - 1))), width(_mm_set1_epi32((int)bw)) {}

  KEL_AVX2 void operator()(long r, long c0, long c1) const {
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
  [[gnu::always_inline]] KEL_AVX2 void four(const lane_origin &o, cell *row, long c, __m256d dc, int valid) const {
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
  KEL_AVX2 void singly(int taken, int in_front, const lane_origin &o, cell *row, long c) const {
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

// A frame's part of rows lo to hi - 1 by four_rows: the whole scan in code
// for AVX2, as each passage between it and code for SSE with the upper halves
// of the registers in use costs far more than a sample.
template <class T, bool SkipZero, bool Fetch>
[[gnu::flatten]] KEL_AVX2 void scan_with(const modes &m, const frame_cut &cut, const T *src, long lo, long hi,
                                         const span_rows *spans, const grids &g) {
  scan_frame(cut, lo, hi, spans, g, four_rows<T, SkipZero, Fetch>(m, cut, src, g));
}

// add_slice's blend of the two sides and compounding for cells a on, four at a
// time with AVX2, each lane doing slice_value's and the adding's operations in
// their order; the first cell left for add_slice.
template <adding A> KEL_AVX2 size_t add_cells(const grids &g, size_t a, size_t b) {
  const __m128i front_mark = _mm_set1_epi32(std::bit_cast<int>(far_front));
  const __m128i back_mark = _mm_set1_epi32(std::bit_cast<int>(far_back));
  const __m128 empty = _mm_loadu_ps(&no_sample.dist);
  const __m256 reset = _mm256_set_m128(empty, empty); // two cells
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

template <class T>
void scan_any(const modes &m, const frame_cut &cut, const T *src, long lo, long hi, const span_rows *spans,
              const grids &g, bool fetch) {
  if (sizeof(T) == 1 && m.skip_zero) {
    if (fetch)
      scan_with<T, true, true>(m, cut, src, lo, hi, spans, g);
    else
      scan_with<T, true, false>(m, cut, src, lo, hi, spans, g);
  } else if (fetch) {
    scan_with<T, false, true>(m, cut, src, lo, hi, spans, g);
  } else {
    scan_with<T, false, false>(m, cut, src, lo, hi, spans, g);
  }
}

} // namespace

bool four_at_a_time() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

void scan_four(const modes &m, const frame_cut &cut, const unsigned char *src, long lo, long hi, const span_rows *spans,
               const grids &g, bool fetch) {
  scan_any(m, cut, src, lo, hi, spans, g, fetch);
}

void scan_four(const modes &m, const frame_cut &cut, const unsigned short *src, long lo, long hi,
               const span_rows *spans, const grids &g, bool fetch) {
  scan_any(m, cut, src, lo, hi, spans, g, fetch);
}

size_t add_slice_four(adding how, const grids &g, size_t a, size_t b) {
  static constexpr size_t (*four[])(const grids &, size_t, size_t) = {
      add_cells<adding::maximum>, add_cells<adding::minimum>, add_cells<adding::mean>, add_cells<adding::data_mean>};
  return four[(int)how](g, a, b);
}

} // namespace reslice_slices

#else

namespace reslice_slices {

bool four_at_a_time() { return false; }
void scan_four(const modes &, const frame_cut &, const unsigned char *, long, long, const span_rows *, const grids &,
               bool) {}
void scan_four(const modes &, const frame_cut &, const unsigned short *, long, long, const span_rows *, const grids &,
               bool) {}
size_t add_slice_four(adding, const grids &, size_t a, size_t) { return a; }

} // namespace reslice_slices

#endif
