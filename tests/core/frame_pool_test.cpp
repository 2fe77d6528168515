// Frames handed out of one mapping are each given back on their own: a slot's
// pages are unmapped when its frame is released, the slots never taken when
// the pool goes, and a frame the pool cannot give comes from new[].
#include "core/dynabuf.h"
#include "core/frame_pool.h"
#include "core/free_huge_pages.h"
#include "core/usable_cpus.h"
#include "support/cpu_affinity.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// msync fails with ENOMEM on a range with unmapped pages.
bool mapped(const void *p, size_t bytes) {
  return ::msync(const_cast<void *>(p), bytes, MS_ASYNC) == 0 || errno != ENOMEM;
}

} // namespace

TEST(frame_pool, slots_are_distinct_writable_and_given_back_one_by_one) {
  constexpr long frames = 6, pixels = 3000; // not a whole number of pages
  const unsigned short *slot0 = nullptr;
  size_t slot_bytes = 0;
  {
    frame_pool pool(frames, pixels);
    frame16_ptr a = pool.take(0), b = pool.take(3);
    ASSERT_TRUE(a && b);
    slot_bytes = a.get_deleter().slot_bytes;
    ASSERT_GE(slot_bytes, pixels * sizeof(unsigned short));
    EXPECT_EQ(slot_bytes % 4096, 0u);
    slot0 = a.get();
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(b.get()) - reinterpret_cast<const unsigned char *>(a.get()),
              (std::ptrdiff_t)(3 * slot_bytes));
    for (long i = 0; i < pixels; ++i)
      a[i] = b[i] = (unsigned short)i;
    // A slot taken twice, or beyond the pool, is a frame of its own.
    frame16_ptr again = pool.take(3), beyond = pool.take(frames);
    ASSERT_TRUE(again && beyond);
    EXPECT_EQ(again.get_deleter().slot_bytes, 0u);
    EXPECT_EQ(beyond.get_deleter().slot_bytes, 0u);
    beyond[pixels - 1] = 1;

    // One frame released gives back its own pages and no other's.
    a.reset();
    EXPECT_FALSE(mapped(slot0, slot_bytes));
    EXPECT_TRUE(mapped(b.get(), slot_bytes));
    EXPECT_EQ(b[pixels - 1], (unsigned short)(pixels - 1));

    // A frame kept in the frame buffer is given back by its last release.
    cip_t image(nullptr, std::move(b), pixels);
    cip_t copy = image;
    const unsigned short *kept = image.ptr->pixels16;
    image.release();
    EXPECT_TRUE(mapped(kept, slot_bytes));
    copy.release();
    EXPECT_FALSE(mapped(kept, slot_bytes));
    EXPECT_TRUE(mapped(slot0 + slot_bytes / 2, slot_bytes)); // slot 1, never taken
  }
  // The pool gone, the slots never taken are given back too.
  for (long i = 1; i < frames; ++i)
    EXPECT_FALSE(mapped(reinterpret_cast<const unsigned char *>(slot0) + i * slot_bytes, slot_bytes)) << i;
}

TEST(frame_pool, a_pool_that_cannot_map_gives_frames_of_their_own) {
  for (const long frames : {0L, 1L, -5L}) {
    frame_pool pool(frames, 100);
    frame16_ptr p = pool.take(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.get_deleter().slot_bytes, 0u);
  }
}

namespace {

// Whether the first page of p is in memory.
bool resident(const void *p) {
  unsigned char v = 0;
  void *page = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095));
  return ::mincore(page, 1, &v) == 0 && (v & 1);
}

} // namespace

TEST(frame_pool, prefaulting_runs_a_few_slots_ahead_and_leaves_the_pixels_alone) {
  if (usable_cpus() < 2) GTEST_SKIP() << "one CPU: no prefaulting helper";
  constexpr long frames = 200, pixels = 64 * 1024;
  frame_pool pool(frames, pixels);
  frame16_ptr first = pool.take(0);
  ASSERT_TRUE(first);
  ASSERT_GT(first.get_deleter().slot_bytes, 0u);
  const size_t slot = first.get_deleter().slot_bytes;
  const unsigned char *base = reinterpret_cast<const unsigned char *>(first.get());
  pool.prefault_from(1);
  // The helper fills the next slots but stops short of those far ahead.
  bool near = false;
  for (int k = 0; k < 200 && !near; ++k) {
    near = resident(base + 8 * slot);
    if (!near) ::usleep(5000);
  }
  EXPECT_TRUE(near);
  EXPECT_FALSE(resident(base + 150 * slot));

  // Pixels written while the helper runs stay as written, also beside slots
  // given back in the meantime.
  std::vector<frame16_ptr> kept;
  for (long i = 1; i < frames; ++i) {
    frame16_ptr p = pool.take(i);
    ASSERT_TRUE(p);
    for (long j = 0; j < pixels; j += 97)
      p[j] = (unsigned short)(i * 31 + j);
    if (i % 2) kept.push_back(std::move(p));
  }
  for (const frame16_ptr &p : kept) {
    const long i = (long)((reinterpret_cast<const unsigned char *>(p.get()) - base) / slot);
    for (long j = 0; j < pixels; j += 97)
      ASSERT_EQ(p[j], (unsigned short)(i * 31 + j)) << i;
  }
}

TEST(frame_pool, on_one_cpu_nothing_is_faulted_ahead) {
  cpu_affinity one(1);
  ASSERT_TRUE(one.ok());
  constexpr long frames = 64, pixels = 64 * 1024;
  frame_pool pool(frames, pixels);
  frame16_ptr first = pool.take(0);
  ASSERT_GT(first.get_deleter().slot_bytes, 0u);
  const size_t slot = first.get_deleter().slot_bytes;
  const unsigned char *base = reinterpret_cast<const unsigned char *>(first.get());
  pool.prefault_from(1);
  ::usleep(100000); // a helper would have reached the next slots by now
  for (long i = 1; i < 8; ++i)
    EXPECT_FALSE(resident(base + i * slot)) << i;
}

namespace {

// The kB of huge pages /proc/self/smaps counts in the mapping holding p.
long huge_kb_around(const void *p) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = (uintptr_t)p >= from && (uintptr_t)p < to;
      continue;
    }
    long kb = 0;
    if (inside && line.rfind("AnonHugePages:", 0) == 0 && std::istringstream(line.substr(14)) >> kb) return kb;
  }
  return -1;
}

} // namespace

// A load's frames sit on huge pages exactly when the kernel has free ones to
// spare for them, and still go back one by one.
TEST(frame_pool, frames_take_huge_pages_only_while_free_ones_are_at_hand) {
  if (huge_page_bytes() == 0) GTEST_SKIP() << "no transparent huge pages here";
  constexpr long frames = 64, pixels = 512 * 512; // 32 MiB
  const bool at_hand = huge_pages_at_hand(frames * pixels * sizeof(unsigned short)) > 0;
  frame_pool pool(frames, pixels);
  std::vector<frame16_ptr> taken;
  for (long i = 0; i < frames; ++i) {
    taken.push_back(pool.take(i));
    ASSERT_TRUE(taken.back());
    for (long k = 0; k < pixels; ++k)
      taken.back()[k] = (unsigned short)(i + k);
  }
  const long kb = huge_kb_around(taken[0].get());
  ASSERT_GE(kb, 0) << "the frames' mapping is not in smaps";
  if (at_hand)
    EXPECT_GT(kb, 0) << "free huge pages were at hand but the frames did not get any";
  else
    EXPECT_EQ(kb, 0) << "no free huge pages were at hand, yet the frames took some";
  taken[5].reset();
  EXPECT_FALSE(mapped(taken[4].get() + pixels, pixels * sizeof(unsigned short)));
  EXPECT_EQ(taken[6][0], 6);
  EXPECT_EQ(taken[4][pixels - 1], (unsigned short)(4 + pixels - 1));
}
