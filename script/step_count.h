#pragma once
// Progress steps are counted in 64 bits, saturating, so that a script with a
// huge repeat count still gets a positive estimate and so its progress dialog
// (and with it the Cancel button).

#include <cstdint>
#include <limits>

inline int64_t steps_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t steps_mul(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
