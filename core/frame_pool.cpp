#include "core/frame_pool.h"

#include "core/free_huge_pages.h"
#include "core/usable_cpus.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>

namespace {

// How many slots past the last one taken may be faulted in: enough to keep
// ahead of the readers, few enough that a load ending early (memory running
// short, the series complete) has not claimed much it will not use.
constexpr long prefault_ahead = 32;

size_t round_up(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

} // namespace

void frame16_deleter::operator()(unsigned short *p) const {
  if (!p) return;
  if (slot_bytes == 0)
    delete[] p;
  else
    ::munmap(p, slot_bytes);
}

void fault_in_for_writing(void *p, size_t bytes) {
  const uintptr_t page = (uintptr_t)::sysconf(_SC_PAGESIZE);
  const uintptr_t from = ((uintptr_t)p + page - 1) / page * page, to = ((uintptr_t)p + bytes) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
}

frame_pool::frame_pool(long frames, long pixels) : pixels_(pixels) {
  if (frames <= 1 || pixels <= 0) return;
  const size_t page = (size_t)::sysconf(_SC_PAGESIZE);
  const size_t slot = round_up((size_t)pixels * sizeof(unsigned short), page);
  if ((size_t)frames > SIZE_MAX / slot) return;
  const size_t bytes = slot * (size_t)frames;
  // Huge pages only while the kernel has free ones for the whole load and to
  // spare: then each 2 MiB costs one fault where small pages cost 512 (on a
  // virtual machine's MMU the first write to a fresh small page can cost as
  // much as converting its samples). Without them at hand the faults would
  // wait on compaction, which varied the same load by half a second.
  const size_t huge = huge_pages_at_hand(bytes);
  if (huge > 0 && bytes > SIZE_MAX - huge) return;
  // Mapped with a huge page's slack, so that the slots start on one.
  void *p = ::mmap(nullptr, bytes + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  auto *raw = static_cast<unsigned char *>(p);
  auto *base = raw;
  if (huge > 0) {
    base = reinterpret_cast<unsigned char *>(round_up(reinterpret_cast<uintptr_t>(raw), huge));
    if (base > raw) ::munmap(raw, (size_t)(base - raw));
    const size_t tail = (size_t)(raw + bytes + huge - (base + bytes));
    if (tail > 0) ::munmap(base + bytes, tail);
    ::madvise(base, bytes, MADV_HUGEPAGE);
  }
  taken_.reset(new (std::nothrow) std::atomic<bool>[(size_t)frames]);
  if (!taken_) {
    ::munmap(base, bytes);
    return;
  }
  for (long i = 0; i < frames; ++i)
    taken_[(size_t)i].store(false, std::memory_order_relaxed);
  base_ = base;
  slot_ = slot;
  frames_ = frames;
}

void frame_pool::prefault_from(long first) {
  if (!base_ || prefaulter_.joinable() || first >= frames_) return;
  // With one CPU the helper's faults cannot overlap the reading: they would
  // only add its switches to the same work.
  if (usable_cpus() < 2) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    ahead_until_ = std::min<long>(frames_, first + prefault_ahead);
  }
  try {
    prefaulter_ = std::thread([this, first] { prefault(first); });
  } catch (const std::system_error &) {
    // Without the helper the reading thread faults the pages in itself.
  }
}

void frame_pool::prefault(long first) {
  for (long i = first; i < frames_; ++i) {
    {
      std::unique_lock<std::mutex> lock(m_);
      more_.wait(lock, [&] { return stop_ || i < ahead_until_; });
      if (stop_) return;
    }
    // Only page tables change, never the contents: a slot already written, or
    // already given back, is left as it is (the call then fails harmlessly).
    if (::madvise(base_ + slot_ * (size_t)i, slot_, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) return;
  }
}

frame_pool::~frame_pool() {
  if (prefaulter_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    more_.notify_all();
    prefaulter_.join();
  }
  for (long i = 0; i < frames_; ++i)
    if (!taken_[(size_t)i].load(std::memory_order_acquire)) ::munmap(base_ + slot_ * (size_t)i, slot_);
}

frame16_ptr frame_pool::take(long i) {
  if (base_ && i >= 0 && i < frames_ && !taken_[(size_t)i].exchange(true, std::memory_order_acq_rel)) {
    if (prefaulter_.joinable()) {
      std::lock_guard<std::mutex> lock(m_);
      if (i + prefault_ahead > ahead_until_) {
        ahead_until_ = std::min<long>(frames_, i + prefault_ahead);
        more_.notify_one();
      }
    }
    return frame16_ptr(reinterpret_cast<unsigned short *>(base_ + slot_ * (size_t)i), frame16_deleter{slot_});
  }
  return frame16_ptr(new (std::nothrow) unsigned short[(size_t)pixels_]);
}
