/*
 * Shares the indices of a loop among waiting helper threads and the calling thread. run publishes
 * a job under the mutex, bumps round and wakes the helpers; all of them draw indices from one
 * atomic counter, and the last helper to finish wakes the caller.
 */
#include "surface/plane_workers.h"

#include <system_error>

plane_workers::plane_workers(unsigned threads) {
  try {
    for (unsigned t = 1; t < threads; ++t)
      helpers.emplace_back([this] { help(); });
  } catch (const std::system_error &) {
  }
}

plane_workers::~plane_workers() {
  {
    std::lock_guard<std::mutex> lock(m);
    stop = true;
  }
  wake.notify_all();
  for (std::thread &t : helpers)
    t.join();
}

void plane_workers::take_items() {
  for (long i; (i = next.fetch_add(1)) < items;) {
    try {
      (*job)(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(m);
      if (!error) error = std::current_exception();
    }
  }
}

void plane_workers::help() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m);
      wake.wait(lock, [&] { return stop || round != seen; });
      if (stop) return;
      // Remembering the round keeps a helper from joining the same job twice.
      seen = round;
    }
    take_items();
    std::lock_guard<std::mutex> lock(m);
    if (--busy == 0) finished.notify_one();
  }
}

void plane_workers::run(long count, const std::function<void(long)> &work) {
  if (helpers.empty() || count <= 1) {
    for (long i = 0; i < count; ++i)
      work(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m);
    job = &work;
    items = count;
    next = 0;
    // Each helper reports back, even one that found no index left, so job and items outlast their
    // last reader.
    busy = static_cast<unsigned>(helpers.size());
    error = nullptr;
    ++round;
  }
  wake.notify_all();
  take_items();
  std::unique_lock<std::mutex> lock(m);
  finished.wait(lock, [&] { return busy == 0; });
  job = nullptr;
  if (error) std::rethrow_exception(error);
}
