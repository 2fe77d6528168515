#pragma once
// Threads kept for one surface construction. Each grid plane shares its rows
// out over them, hundreds of times a second, so the threads wait between
// planes instead of being started and joined for every one.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class plane_workers {
public:
  // `threads` in all, this one included; fewer when the system refuses more.
  explicit plane_workers(unsigned threads);
  ~plane_workers();
  plane_workers(const plane_workers &) = delete;
  plane_workers &operator=(const plane_workers &) = delete;

  // Calls work(i) for every i in [0, count), in no particular order, on the
  // helpers and this thread; returns once every call has returned. The first
  // exception a call throws is thrown again here.
  void run(long count, const std::function<void(long)> &work);
  unsigned size() const { return static_cast<unsigned>(helpers.size()) + 1; }

private:
  void help();
  void take_items();

  std::mutex m;
  std::condition_variable wake, finished;
  const std::function<void(long)> *job = nullptr;
  long items = 0;
  std::atomic<long> next{0};
  unsigned busy = 0;
  uint64_t round = 0;
  bool stop = false;
  std::exception_ptr error;
  std::vector<std::thread> helpers;
};
