#pragma once
// Threads kept between runs of independent items (bands of rows, slices of a
// volume). The calling thread takes items too and waits only for items that
// were taken: a helper that the system has not yet woken when the items run
// out is not waited for, so on a busy machine a run is never slower than
// this thread alone doing all of it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class band_workers {
public:
  // `threads` in all, this one included; fewer when the system refuses more.
  // With a `linger`, a helper whose items ran out stays awake that long for the
  // next run before it sleeps: for runs that follow one another closely, where
  // a wake-up on a virtual machine costs more than a short run's work.
  explicit band_workers(unsigned threads, std::chrono::microseconds linger = std::chrono::microseconds(0));
  ~band_workers();
  band_workers(const band_workers &) = delete;
  band_workers &operator=(const band_workers &) = delete;

  // Calls work(i) for every i in [0, count), each once, in no particular
  // order, here and on the helpers; returns when every call has returned. The
  // first exception a call throws is thrown again here. Not re-entrant.
  void run(long count, const std::function<void(long)> &work);
  unsigned size() const { return static_cast<unsigned>(helpers.size()) + 1; }

  // The workers kept for `threads` threads, one set for each count.
  // For the calling (user-interface) thread only.
  static band_workers &kept(unsigned threads);

private:
  void help();
  // Takes items of round r while there are any; the job stays alive while an
  // item of its round is unfinished.
  void take(uint64_t r, long items, const std::function<void(long)> *work);

  std::mutex m;
  std::condition_variable wake, finished;
  // The latest round and its job, posted in that order: a helper that sees a
  // round it has not seen reads the job without the lock. A helper that reads
  // a later round's job under an earlier round's number takes nothing.
  std::atomic<const std::function<void(long)> *> job{nullptr};
  std::atomic<long> items{0};
  std::atomic<uint64_t> round{0};
  // The round in the high 32 bits, the next item in the low: an item can only
  // be taken in the round it belongs to.
  std::atomic<uint64_t> next{0};
  std::atomic<long> done{0};
  const std::chrono::microseconds linger;
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::vector<std::thread> helpers;
};
