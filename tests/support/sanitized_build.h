#pragma once
// Under AddressSanitizer the program runs several times slower than the build
// users get. A bound on how long the program may keep the user waiting is a
// promise of that build; in a sanitized build it stretches by this factor,
// so the sanitizer finds faults instead of slowness.

constexpr double sanitized_slowdown() {
#if defined(__SANITIZE_ADDRESS__)
  return 4.0;
#else
  return 1.0;
#endif
}
