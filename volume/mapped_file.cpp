#include "volume/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

// The mappings alive, each as [begin, end), which the bus error handler looks
// through: a fault in one of them is a file cut under it. A DICOM look before
// a load holds a few thousand files mapped at most.
constexpr int guarded_slots = 8192;
constexpr uintptr_t slot_taken = 1; // a slot claimed but not yet (or no longer) a mapping

struct guarded_mapping {
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<bool> cut{false};
};

guarded_mapping guarded[guarded_slots];
std::atomic<unsigned> next_slot{0};
std::atomic<long> cut_count{0};
uintptr_t page_bytes = 4096;
std::mutex install_mutex;
struct sigaction before_ours {};

// A fault outside the mappings is none of ours: it goes where it went before,
// and a default action ends the program as it would have.
void pass_on(int sig, siginfo_t *info, void *context) {
  if ((before_ours.sa_flags & SA_SIGINFO) && before_ours.sa_sigaction) {
    before_ours.sa_sigaction(sig, info, context);
    return;
  }
  if (before_ours.sa_handler == SIG_DFL || before_ours.sa_handler == SIG_IGN) {
    // The access faults again, and ends the program.
    signal(sig, SIG_DFL);
    return;
  }
  before_ours.sa_handler(sig);
}

// Only what a signal handler may do: atomic loads and stores, and mmap over
// the pages of the mapping that faulted.
void on_bus_error(int sig, siginfo_t *info, void *context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (guarded_mapping &g : guarded) {
    const uintptr_t begin = g.begin.load(std::memory_order_acquire);
    if (begin <= slot_taken || at < begin) continue;
    const uintptr_t end = g.end.load(std::memory_order_acquire);
    if (at >= end) continue;
    const uintptr_t page = at & ~(page_bytes - 1);
    if (::mmap(reinterpret_cast<void *>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
      break;
    g.cut.store(true, std::memory_order_release);
    cut_count.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  pass_on(sig, info, context);
}

// Ours, in front of whatever handler is there: checked at every mapping, so a
// handler installed later (the toolkit's crash report) is put behind ours.
void install_handler() {
  std::lock_guard<std::mutex> lock(install_mutex);
  struct sigaction now {};
  if (::sigaction(SIGBUS, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == &on_bus_error) return;
  page_bytes = (uintptr_t)::sysconf(_SC_PAGESIZE);
  before_ours = now;
  struct sigaction ours {};
  ours.sa_sigaction = &on_bus_error;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  ::sigaction(SIGBUS, &ours, nullptr);
}

int claim_slot(const void *data, size_t size) {
  install_handler();
  for (int tries = 0; tries < guarded_slots; ++tries) {
    const int i = (int)(next_slot.fetch_add(1, std::memory_order_relaxed) % guarded_slots);
    uintptr_t free_slot = 0;
    if (!guarded[i].begin.compare_exchange_strong(free_slot, slot_taken, std::memory_order_acq_rel)) continue;
    guarded[i].cut.store(false, std::memory_order_relaxed);
    guarded[i].end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
    guarded[i].begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

void free_slot(int i) {
  guarded[i].begin.store(slot_taken, std::memory_order_release);
  guarded[i].end.store(0, std::memory_order_release);
  guarded[i].begin.store(0, std::memory_order_release);
}

} // namespace

mapped_file::mapped_file(const char *path) : path_(path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  take(fd);
  ::close(fd);
}

mapped_file::mapped_file(int fd) : fd_(fd) {
  if (fd >= 0) take(fd);
}

void mapped_file::take(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
  const size_t size = (size_t)st.st_size;
  mtime_ns_ = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p != MAP_FAILED) {
    slot_ = claim_slot(p, size);
    if (slot_ >= 0) {
      data_ = static_cast<const unsigned char *>(p);
      size_ = size;
      return;
    }
    ::munmap(p, size);
  }
  // No mapping, or none left to guard: the bytes are read instead.
  try {
    read_.resize(size);
  } catch (const std::bad_alloc &) {
    return;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, read_.data() + done, size - done, (off_t)done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += (size_t)got;
  }
  short_read_ = done < size;
  std::fill(read_.begin() + (long)done, read_.end(), 0);
  data_ = read_.data();
  size_ = size;
}

mapped_file::~mapped_file() {
  if (slot_ < 0) return;
  // Out of the guard first: a mapping made later at the same place is none
  // of this one's.
  free_slot(slot_);
  ::munmap(const_cast<unsigned char *>(data_), size_);
}

bool mapped_file::cut() const {
  if (!data_) return false;
  return (slot_ >= 0 ? guarded[slot_].cut.load(std::memory_order_acquire) : short_read_) || changed();
}

bool mapped_file::changed() const {
  struct stat st;
  if ((fd_ >= 0 ? ::fstat(fd_, &st) : ::stat(path_.c_str(), &st)) != 0) return true;
  const long long mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return (size_t)st.st_size < size_ || mtime != mtime_ns_;
}

long mapped_file::cuts() { return cut_count.load(std::memory_order_relaxed); }
