#include "volume/float_samples.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Samples that sit on every edge the conversion and the survey have: not
// numbers, infinities, zeros of both signs, the float's ends and smallest,
// the whole-number boundary at 2^23, and the values that land on halves and
// just beyond the ends of a store of step `step` from `base`.
std::vector<float> edge_samples(double step, double base) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> v = {std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN(),
                          inf,
                          -inf,
                          0.0f,
                          -0.0f,
                          FLT_MAX,
                          -FLT_MAX,
                          FLT_MIN,
                          -FLT_TRUE_MIN,
                          8388608.0f,
                          8388607.5f,
                          -8388607.5f,
                          16777217.0f,
                          0.5f,
                          -0.5f,
                          1e30f,
                          -1e30f};
  for (double k : {-1.0, -0.5, 0.0, 0.5, 1.0, 2.5, 1000.5, 65534.5, 65535.0, 65535.49, 65535.5, 65536.0})
    v.push_back((float)(base + k * step));
  return v;
}

// Runs of every length round the block of eight, from an odd byte so that
// no load is aligned.
std::vector<std::vector<float>> runs_of(const std::vector<float> &samples, std::mt19937 &rng) {
  std::vector<std::vector<float>> runs = {samples};
  for (int len : {0, 1, 3, 7, 8, 9, 15, 17, 100}) {
    std::vector<float> r;
    for (int i = 0; i < len; ++i)
      r.push_back(samples[rng() % samples.size()]);
    runs.push_back(r);
  }
  return runs;
}

// v's bytes from byte 1 of *keep.
void unaligned(const std::vector<float> &v, std::vector<unsigned char> *keep) {
  keep->assign(v.size() * 4 + 1, 0);
  if (!v.empty()) std::memcpy(keep->data() + 1, v.data(), v.size() * 4);
}

} // namespace

// Taken several at a time, every float sample gets the stored value and the
// out-of-range word it gets alone, for stores of either sign of step and a
// file scale of its own.
TEST(float_samples, stored_values_are_those_of_one_sample_at_a_time) {
  const struct {
    double fs, fi, hum, hub;
  } scales[] = {
      {1, 0, 1, -32768},           // the plain offset form
      {1, 0, 0.0625, -1200.25},    // a fine store picked by a survey
      {2.5, -1024, 3.75, -5000},   // a file scale of its own
      {-1, 100, -0.5, 2000},       // a store that runs downwards
      {1e-3, 0, 1e-6, 0},          // tiny values
      {1, 0, 65536.0 * 8, -1e300}, // values far beyond the ends
  };
  std::mt19937 rng(7);
  for (const auto &sc : scales) {
    SCOPED_TRACE(testing::Message() << "scale " << sc.fs << " " << sc.fi << " " << sc.hum << " " << sc.hub);
    const sample_store store(sc.fs, sc.fi, sc.hum, sc.hub);
    // Samples whose data values land on the store's edges, then any at all.
    std::vector<float> samples = edge_samples(sc.hum / sc.fs, (sc.hub - sc.fi) / sc.fs);
    std::normal_distribution<double> any((sc.hub + 30000 * sc.hum - sc.fi) / sc.fs, 40000 * std::abs(sc.hum / sc.fs));
    for (int i = 0; i < 2000; ++i)
      samples.push_back((float)any(rng));
    for (const std::vector<float> &run : runs_of(samples, rng)) {
      std::vector<unsigned char> bytes;
      unaligned(run, &bytes);
      std::vector<unsigned short> got(run.size() + 1, 12345);
      const bool beyond = store_float_samples(bytes.data() + 1, (int64_t)run.size(), store, got.data());
      bool want_beyond = false;
      for (size_t i = 0; i < run.size(); ++i) {
        const unsigned short want = store(run[i], &want_beyond);
        ASSERT_EQ(got[i], want) << "sample " << run[i] << " at " << i << " of " << run.size();
      }
      EXPECT_EQ(got[run.size()], 12345) << "written past the run";
      EXPECT_EQ(beyond, want_beyond) << "run of " << run.size();
    }
  }
}

// The survey of samples taken several at a time finds the extremes of the
// finite ones (a zero of either sign as +0), whether all are whole and how
// many are not numbers, as looking at them one by one does, and adds to
// what an earlier part of the volume found.
TEST(float_samples, the_survey_is_that_of_one_sample_at_a_time) {
  std::mt19937 rng(11);
  std::vector<float> samples = edge_samples(1, -32768);
  std::uniform_int_distribution<int> ints(-3000, 3000);
  for (int i = 0; i < 500; ++i)
    samples.push_back((float)ints(rng));
  std::vector<float> wholes;
  for (float s : samples)
    if (std::isfinite(s) && s == std::trunc(s)) wholes.push_back(s);
  // Runs of one sign with samples that are not numbers among them: those
  // must not stand for an extreme.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> positive = {nan, 5, 7.5f, inf, 3, -inf, 9, 4, 6, nan, 12};
  const std::vector<float> negative = {-inf, -3, nan, -8.25f, inf, -1, -2, -5, -4};
  const std::vector<float> *lists[] = {&samples, &wholes, &positive, &negative};
  for (const std::vector<float> *from : lists) {
    std::vector<std::vector<float>> runs = runs_of(*from, rng);
    for (const std::vector<float> &run : runs) {
      for (const bool earlier : {false, true}) {
        sample_tally before;
        if (earlier) before = sample_tally{-5000.5, 5, false, 2};
        sample_tally want = before;
        for (float s : run) {
          const double v = (double)s + 0.0;
          if (!std::isfinite(v)) {
            ++want.not_finite;
            continue;
          }
          want.lo = std::min(want.lo, v);
          want.hi = std::max(want.hi, v);
          want.whole = want.whole && v == std::trunc(v);
        }
        std::vector<unsigned char> bytes;
        unaligned(run, &bytes);
        sample_tally got = before;
        tally_float_samples(bytes.data() + 1, (int64_t)run.size(), &got);
        SCOPED_TRACE(testing::Message() << "run of " << run.size() << (earlier ? " after an earlier part" : ""));
        EXPECT_EQ(got.not_finite, want.not_finite);
        EXPECT_EQ(got.whole, want.whole);
        EXPECT_EQ(got.lo, want.lo);
        EXPECT_EQ(got.hi, want.hi);
        EXPECT_EQ(std::signbit(got.lo), std::signbit(want.lo));
        EXPECT_EQ(std::signbit(got.hi), std::signbit(want.hi));
      }
    }
  }
}
