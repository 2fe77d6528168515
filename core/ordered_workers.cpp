#include "core/ordered_workers.h"

unsigned load_threads = 0;

unsigned load_thread_count() {
  if (load_threads > 0) return load_threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}
