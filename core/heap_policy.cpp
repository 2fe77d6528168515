#include "core/heap_policy.h"

#include <malloc.h>

void keep_freed_heap_memory() {
  // Setting either value also stops glibc from moving them itself; the block size
  // is the largest it would have moved to.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}
