/*
 * Hashes wide text twelve characters a round into three 64-bit words, a, b and c, which mix stirs
 * together; the characters left over and the length go in before a last mix, and c is the result.
 */
#include "core/hash.h"

namespace {

// Each step changes one word by the other two and can be undone, so different triples stay
// different.
inline void mix(uint64_t &a, uint64_t &b, uint64_t &c) {
  a -= b;
  a -= c;
  a ^= c >> 13;
  b -= c;
  b -= a;
  b ^= a << 8;
  c -= a;
  c -= b;
  c ^= b >> 13;
  a -= b;
  a -= c;
  a ^= c >> 12;
  b -= c;
  b -= a;
  b ^= a << 16;
  c -= a;
  c -= b;
  c ^= b >> 5;
  a -= b;
  a -= c;
  a ^= c >> 3;
  b -= c;
  b -= a;
  b ^= a << 10;
  c -= a;
  c -= b;
  c ^= b >> 15;
}

// A character enters as its 32-bit code, sign-extended to 64 bits.
inline uint64_t ch(const wchar_t *k, unsigned long i) { return (uint64_t)(int64_t)(int32_t)k[i]; }

} // namespace

uint64_t dq_hash(const wchar_t *k, unsigned long length) {
  uint64_t a = 0x9e3779b9, b = 0x9e3779b9, c = 0;
  unsigned long left = length;
  while (left >= 12) {
    a += ch(k, 0) + (ch(k, 1) << 8) + (ch(k, 2) << 16) + (ch(k, 3) << 24);
    b += ch(k, 4) + (ch(k, 5) << 8) + (ch(k, 6) << 16) + (ch(k, 7) << 24);
    c += ch(k, 8) + (ch(k, 9) << 8) + (ch(k, 10) << 16) + (ch(k, 11) << 24);
    mix(a, b, c);
    k += 12;
    left -= 12;
  }
  // The length goes into c, whose leftover characters therefore start at shift 8, not 0. For "ab",
  // c gains 2 and a gains 'a' + ('b' << 8).
  c += length;
  switch (left) { // every case falls through to the ones below it
  case 11:
    c += ch(k, 10) << 24;
    [[fallthrough]];
  case 10:
    c += ch(k, 9) << 16;
    [[fallthrough]];
  case 9:
    c += ch(k, 8) << 8;
    [[fallthrough]];
  case 8:
    b += ch(k, 7) << 24;
    [[fallthrough]];
  case 7:
    b += ch(k, 6) << 16;
    [[fallthrough]];
  case 6:
    b += ch(k, 5) << 8;
    [[fallthrough]];
  case 5:
    b += ch(k, 4);
    [[fallthrough]];
  case 4:
    a += ch(k, 3) << 24;
    [[fallthrough]];
  case 3:
    a += ch(k, 2) << 16;
    [[fallthrough]];
  case 2:
    a += ch(k, 1) << 8;
    [[fallthrough]];
  case 1:
    a += ch(k, 0);
    break;
  default:
    break;
  }
  mix(a, b, c);
  return c;
}
