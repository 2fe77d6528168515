#pragma once
// Under AddressSanitizer the program runs several times slower than the build
// users get, and unevenly. How many renders a burst of changes gets and how
// long the event thread is held are promises of the build users get: a
// sanitized build still runs those paths and finds faults in them, but does
// not judge their pacing.

constexpr bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}
