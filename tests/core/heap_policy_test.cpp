// Memory freed at the top of the heap is taken again without faulting its pages in
// afresh.

#include "core/heap_policy.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long minor_faults() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return use.ru_minflt;
}

// Takes, writes and frees 16 MB in blocks of 64 KB, the way the GL driver's
// passes take and free their binning memory.
void take_and_free() {
  constexpr size_t block = 64 * 1024;
  std::vector<void *> blocks;
  for (int i = 0; i < 256; ++i) {
    blocks.push_back(std::malloc(block));
    std::memset(blocks.back(), 1, block);
  }
  for (void *b : blocks)
    std::free(b);
}

} // namespace

TEST(heap_policy, memory_freed_at_the_top_of_the_heap_is_taken_again_without_faults) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
#endif
  keep_freed_heap_memory();
  take_and_free();
  const long before = minor_faults();
  take_and_free();
  // 16 MB faulted in afresh would be 4,096 faults.
  EXPECT_LT(minor_faults() - before, 100);
}
