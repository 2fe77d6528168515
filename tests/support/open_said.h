#pragma once
// What the tests of data files opened over changed folders share: what an
// open said to the user, and runs of frame numbers.

#include "support/log_capture.h"

#include <string>
#include <vector>

// What the open said to the user: notices, warnings and errors, but the
// advice every run of images without positions gets.
inline std::vector<captured_log> said_to_user(const log_capture &log) {
  std::vector<captured_log> shown;
  for (const captured_log &e : log.entries())
    if (e.level <= wxLOG_Message && e.text.rfind("This data contains multiple 2D frames with no locations.", 0) != 0)
      shown.push_back(e);
  return shown;
}

// The numbers from `from` to `to`, both included.
inline std::vector<int> numbers(int from, int to) {
  std::vector<int> n;
  for (int k = from; k <= to; ++k)
    n.push_back(k);
  return n;
}
