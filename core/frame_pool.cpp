#include "core/frame_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

constexpr size_t huge_page = size_t(2) << 20;

size_t round_up(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

} // namespace

void frame16_deleter::operator()(unsigned short *p) const {
  if (!p) return;
  if (slot_bytes == 0)
    delete[] p;
  else
    ::munmap(p, slot_bytes);
}

frame_pool::frame_pool(long frames, long pixels) : pixels_(pixels) {
  if (frames <= 1 || pixels <= 0) return;
  const size_t page = (size_t)::sysconf(_SC_PAGESIZE);
  const size_t slot = round_up((size_t)pixels * sizeof(unsigned short), page);
  if ((size_t)frames > (SIZE_MAX - huge_page) / slot) return;
  const size_t bytes = slot * (size_t)frames;
  // Mapped with a huge page's slack, so that the slots start on one.
  void *p = ::mmap(nullptr, bytes + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  auto *raw = static_cast<unsigned char *>(p);
  unsigned char *base = reinterpret_cast<unsigned char *>(round_up(reinterpret_cast<uintptr_t>(raw), huge_page));
  if (base > raw) ::munmap(raw, (size_t)(base - raw));
  const size_t tail = (size_t)(raw + bytes + huge_page - (base + bytes));
  if (tail > 0) ::munmap(base + bytes, tail);
  ::madvise(base, bytes, MADV_HUGEPAGE);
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

frame_pool::~frame_pool() {
  for (long i = 0; i < frames_; ++i)
    if (!taken_[(size_t)i].load(std::memory_order_acquire)) ::munmap(base_ + slot_ * (size_t)i, slot_);
}

frame16_ptr frame_pool::take(long i) {
  if (base_ && i >= 0 && i < frames_ && !taken_[(size_t)i].exchange(true, std::memory_order_acq_rel))
    return frame16_ptr(reinterpret_cast<unsigned short *>(base_ + slot_ * (size_t)i), frame16_deleter{slot_});
  return frame16_ptr(new (std::nothrow) unsigned short[(size_t)pixels_]);
}
