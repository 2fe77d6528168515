#pragma once
// The 16-bit pixels of the frames of one load in one mapping, handed out per
// frame: one mapping instead of one allocation per frame, whose pages a helper
// can fault in ahead of a one-thread load, while each frame still gives its
// memory back on its own when it is released (its slot's pages are unmapped).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

// Frees a frame's 16-bit pixels: with delete[], or for a pool slot (slot_bytes
// > 0) by unmapping its pages.
struct frame16_deleter {
  size_t slot_bytes = 0;
  void operator()(unsigned short *p) const;
};
using frame16_ptr = std::unique_ptr<unsigned short[], frame16_deleter>;

// Faults in the whole pages within [p, p + bytes) for writing, in one call
// rather than one fault a page: a frame read on a worker thread takes its
// buffer's pages so before its rows land (only page tables change, never the
// contents; memory that is not so mapped is left to fault as it is written).
void fault_in_for_writing(void *p, size_t bytes);

class frame_pool {
public:
  // Room for `frames` frames of `pixels` values; for a single frame, or when
  // the mapping cannot be made, every frame is allocated on its own.
  frame_pool(long frames, long pixels);
  ~frame_pool(); // unmaps the slots never handed out
  frame_pool(const frame_pool &) = delete;
  frame_pool &operator=(const frame_pool &) = delete;

  // Frame i's pixels: its slot (i below frames, each i once, from any
  // thread), else allocated alone; null when memory runs out.
  frame16_ptr take(long i);

  // For a load read on one thread: a helper thread faults in the slots from
  // `first` on, a few ahead of those taken, so the kernel's zeroing of fresh
  // pages overlaps the reading instead of adding to it. (Loads read on several
  // threads fault their slots in on each thread; a helper would only contend
  // with their file mappings.)
  void prefault_from(long first);

private:
  void prefault(long first);

  unsigned char *base_ = nullptr;
  size_t slot_ = 0;
  long frames_ = 0;
  long pixels_ = 0;
  std::unique_ptr<std::atomic<bool>[]> taken_;

  // The prefault helper and how far it may go.
  std::mutex m_;
  std::condition_variable more_;
  long ahead_until_ = 0; // slots below this may be faulted in
  bool stop_ = false;
  std::thread prefaulter_;
};
