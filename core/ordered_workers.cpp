/*
 * Gives loads their thread count: load_threads if set, else usable_cpus().
 */
#include "core/ordered_workers.h"
#include "core/usable_cpus.h"

unsigned load_threads = 0;

unsigned load_thread_count() {
  if (load_threads > 0) return load_threads;
  return usable_cpus();
}
