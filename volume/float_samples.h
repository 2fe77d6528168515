#pragma once
// A float volume spends its load on two passes over its samples: the survey
// of their range and their conversion to stored values. Both take the
// samples several at a time with the same result as one at a time.

#include <cmath>
#include <cstdint>

// The range of the finite samples (a zero of either sign counts as +0),
// whether all are whole, and how many are not numbers.
struct sample_tally {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  bool whole = true;
  int64_t not_finite = 0;
};

// Adds the n 4-byte floats at p (in this machine's byte order, any
// alignment) to *tally.
void tally_float_samples(const unsigned char *p, int64_t n, sample_tally *tally);

// A sample to its stored value by a file's scale (slope fs, intercept fi)
// and the store's (step hum, base hub), the store's ends worked out once: a
// slice's samples go through it one after another. A sample that is not a
// finite number means 0.
struct sample_store {
  double fs, fi, hum, hub;
  double lo, hi; // the ends of the data values the stored values round from
  sample_store(double file_slope, double file_inter, double store_step, double store_base);
  unsigned short operator()(double v, bool *out_of_range) const;
};

// Stores the n 4-byte floats at p (any alignment) into out through store;
// true when a value lies beyond the stored values' ends.
bool store_float_samples(const unsigned char *p, int64_t n, const sample_store &store, unsigned short *out);
