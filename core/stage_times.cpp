#include "core/stage_times.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

void stage_mark(const char *name) {
  static const char *const path = std::getenv("KEL_STAGE_TIMES");
  if (!path || !*path) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Opened per mark, so that the lines are there even when the program is ended.
  if (FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %.6f\n", name, (double)now.tv_sec + (double)now.tv_nsec * 1e-9);
    std::fclose(f);
  }
}
