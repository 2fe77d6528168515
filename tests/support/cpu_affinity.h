#pragma once
// Runs the calling thread (and the threads it starts meanwhile) on the first
// `count` CPUs it was allowed, as taskset would, and gives the old mask back
// at the end of the scope.

#include <sched.h>

class cpu_affinity {
public:
  explicit cpu_affinity(int count) {
    ok_ = sched_getaffinity(0, sizeof old_, &old_) == 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int c = 0; ok_ && c < CPU_SETSIZE && taken < count; ++c)
      if (CPU_ISSET(c, &old_)) {
        CPU_SET(c, &set);
        ++taken;
      }
    ok_ = ok_ && taken == count && sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~cpu_affinity() { sched_setaffinity(0, sizeof old_, &old_); }
  cpu_affinity(const cpu_affinity &) = delete;
  cpu_affinity &operator=(const cpu_affinity &) = delete;

  // False when the mask could not be set (fewer CPUs allowed than asked).
  bool ok() const { return ok_; }

private:
  cpu_set_t old_;
  bool ok_ = false;
};
