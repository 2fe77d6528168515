/*
 * Surveys float samples for their range and converts them to 16-bit stored values. With SSE2 the
 * survey takes four samples a step and the conversion eight, and the remainder goes one by one
 * through tally_one or the store's operator; without it all samples go that way. The two forms
 * must agree, so a change to a scalar rule has to be made in the vector loop as well.
 */
#include "volume/float_samples.h"

#include "volume/value_scale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One sample into the tally; a zero of either sign counts as +0, so that
// the extremes do not hang on the order the samples come in.
inline void tally_one(float s, sample_tally *t) {
  const double v = (double)s + 0.0;
  if (!std::isfinite(v)) {
    ++t->not_finite;
    return;
  }
  t->lo = std::min(t->lo, v);
  t->hi = std::max(t->hi, v);
  t->whole = t->whole && v == std::trunc(v);
}

} // namespace

sample_store::sample_store(double file_slope, double file_inter, double store_step, double store_base)
    : fs(file_slope), fi(file_inter), hum(store_step), hub(store_base) {
  // Half a step beyond the first and last stored value still rounds to them. Step 2 and base 10
  // give 9 to 131081; a negative step swaps the ends, hence the min and max.
  const double a = hub - hum / 2, b = hub + 65535.5 * hum;
  lo = std::min(a, b);
  hi = std::max(a, b);
}

// Raises the flag but never lowers it, so one flag can serve a run of samples. The 0 that stands
// for a sample that is not finite is checked too: with base 100 and step 1 it lies below 99.5 and
// raises the flag.
unsigned short sample_store::operator()(double v, bool *out_of_range) const {
  const double value = std::isfinite(v) ? fs * v + fi : 0;
  *out_of_range |= !(value >= lo && value <= hi);
  return stored_value_nearest(value, hum, hub);
}

#if defined(__SSE2__)

void tally_float_samples(const unsigned char *p, int64_t n, sample_tally *tally) {
  sample_tally t = *tally;
  const __m128 sign = _mm_set1_ps(-0.0f), biggest = _mm_set1_ps(3.40282347e38f), inf = _mm_set1_ps(HUGE_VALF);
  // From 2^23 on every float is whole, and below it the integer conversion is exact.
  const __m128 all_whole = _mm_set1_ps(8388608.0f);
  // Starting values that change nothing: a lane that sees no finite sample keeps its infinity, and
  // the fold below ignores it.
  __m128 lo = inf, hi = _mm_sub_ps(_mm_setzero_ps(), inf), whole = _mm_castsi128_ps(_mm_set1_epi32(-1));
  __m128i not_finite = _mm_setzero_si128(); // per lane, less one for each
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Adding +0 turns -0 into +0, as in tally_one.
    const __m128 s = _mm_add_ps(_mm_loadu_ps(reinterpret_cast<const float *>(p + 4 * i)), _mm_setzero_ps());
    const __m128 a = _mm_andnot_ps(sign, s);
    const __m128 finite = _mm_cmple_ps(a, biggest), other = _mm_cmpnle_ps(a, biggest); // NaN: other
    // A true comparison is all ones, -1 as an integer, so subtracting it counts one.
    not_finite = _mm_sub_epi32(not_finite, _mm_castps_si128(other));
    // A lane that is not finite is replaced by the infinity that min, or max on the next line,
    // passes over.
    lo = _mm_min_ps(lo, _mm_or_ps(_mm_and_ps(finite, s), _mm_andnot_ps(finite, inf)));
    hi = _mm_max_ps(hi, _mm_or_ps(_mm_and_ps(finite, s), _mm_andnot_ps(finite, _mm_sub_ps(_mm_setzero_ps(), inf))));
    // Large and non-finite lanes become 0 first, since the integer conversion cannot hold them. A
    // sample of 2.5 comes back as 2 and so is not whole.
    const __m128 small = _mm_and_ps(_mm_cmplt_ps(a, all_whole), s);
    const __m128 back = _mm_cvtepi32_ps(_mm_cvttps_epi32(small));
    const __m128 is_whole = _mm_or_ps(_mm_cmpge_ps(a, all_whole), _mm_cmpeq_ps(back, small));
    whole = _mm_and_ps(whole, _mm_or_ps(is_whole, other)); // not finite: not looked at
  }
  float l[4], h[4];
  int32_t c[4];
  _mm_storeu_ps(l, lo);
  _mm_storeu_ps(h, hi);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(c), not_finite);
  // Folds the four lanes into the caller's running tally, so a volume can be surveyed in pieces.
  for (int k = 0; k < 4; ++k) {
    t.not_finite += c[k];
    t.lo = std::min(t.lo, (double)l[k]);
    t.hi = std::max(t.hi, (double)h[k]);
  }
  t.whole = t.whole && _mm_movemask_ps(whole) == 0xF;
  for (; i < n; ++i) {
    float s;
    std::memcpy(&s, p + 4 * i, 4);
    tally_one(s, &t);
  }
  *tally = t;
}

bool store_float_samples(const unsigned char *p, int64_t n, const sample_store &store, unsigned short *out) {
  const __m128d sign = _mm_set1_pd(-0.0), biggest = _mm_set1_pd(1.7976931348623157e308);
  const __m128d fs = _mm_set1_pd(store.fs), fi = _mm_set1_pd(store.fi), hum = _mm_set1_pd(store.hum),
                hub = _mm_set1_pd(store.hub), lo = _mm_set1_pd(store.lo), hi = _mm_set1_pd(store.hi);
  const __m128d top = _mm_set1_pd(65535.0), half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
  __m128d beyond = _mm_setzero_pd();
  // Two samples to their stored values in the low two 32-bit lanes, as
  // stored_value_nearest gives them: x below 0 (or not a number) holds 0, x
  // of 65535 and more 65535, and a half rounds up.
  const auto two = [&](__m128d v) {
    const __m128d finite = _mm_cmple_pd(_mm_andnot_pd(sign, v), biggest);
    // The mask comes after the scaling, so a sample that is not finite yields the data value 0,
    // not the intercept.
    const __m128d value = _mm_and_pd(finite, _mm_add_pd(_mm_mul_pd(fs, v), fi));
    // The negated comparisons are also true for a value that is not a number, like the negated
    // test in the store's operator.
    beyond = _mm_or_pd(beyond, _mm_cmpnge_pd(value, lo));
    beyond = _mm_or_pd(beyond, _mm_cmpnle_pd(value, hi));
    const __m128d x = _mm_div_pd(_mm_sub_pd(value, hub), hum);
    // Clamped before the integer conversion, which could not hold a large x; the comparison mask
    // turns a negative x or a NaN into 0.
    const __m128d held = _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()), _mm_min_pd(x, top));
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(held));
    // The fraction is compared with a half because adding 0.5 to x would itself round:
    // 0.49999999999999994 + 0.5 gives 1, where 0 is nearest.
    const __m128d up = _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(held, whole), half), one);
    return _mm_cvttpd_epi32(_mm_add_pd(whole, up));
  };
  const __m128i shift32 = _mm_set1_epi32(32768), shift16 = _mm_set1_epi16((short)0x8000);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 f0 = _mm_loadu_ps(reinterpret_cast<const float *>(p + 4 * i));
    const __m128 f1 = _mm_loadu_ps(reinterpret_cast<const float *>(p + 4 * i + 16));
    // Each call takes the low two floats widened to doubles; movehl brings the upper two down for
    // the second call.
    const __m128i a = _mm_unpacklo_epi64(two(_mm_cvtps_pd(f0)), two(_mm_cvtps_pd(_mm_movehl_ps(f0, f0))));
    const __m128i b = _mm_unpacklo_epi64(two(_mm_cvtps_pd(f1)), two(_mm_cvtps_pd(_mm_movehl_ps(f1, f1))));
    // 0..65535 packs to 16 bits with a signed pack: shifted down by 32768
    // and back.
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, shift32), _mm_sub_epi32(b, shift32));
    // Flipping the top bit adds the 32768 back: 65535 packs as 32767 and returns as 65535, and 0
    // packs as -32768 and returns as 0.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_xor_si128(packed, shift16));
  }
  // Carries the vector loop's finding into the flag that the remaining samples go on raising.
  bool out_of_range = _mm_movemask_pd(beyond) != 0;
  for (; i < n; ++i) {
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    out[i] = store(v, &out_of_range);
  }
  return out_of_range;
}

#else

void tally_float_samples(const unsigned char *p, int64_t n, sample_tally *tally) {
  sample_tally t = *tally;
  for (int64_t i = 0; i < n; ++i) {
    float s;
    std::memcpy(&s, p + 4 * i, 4);
    tally_one(s, &t);
  }
  *tally = t;
}

bool store_float_samples(const unsigned char *p, int64_t n, const sample_store &store, unsigned short *out) {
  bool out_of_range = false;
  for (int64_t i = 0; i < n; ++i) {
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    out[i] = store(v, &out_of_range);
  }
  return out_of_range;
}

#endif
