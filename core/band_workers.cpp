#include "core/band_workers.h"

#include <chrono>
#include <map>
#include <memory>
#include <system_error>

namespace {
constexpr uint64_t low = 0xffffffffull;
}

band_workers::band_workers(unsigned threads, std::chrono::microseconds linger_) : linger(linger_) {
  try {
    for (unsigned t = 1; t < threads; ++t)
      helpers.emplace_back([this] { help(); });
  } catch (const std::system_error &) {
  }
}

band_workers::~band_workers() {
  {
    std::lock_guard<std::mutex> lock(m);
    stop = true;
  }
  wake.notify_all();
  for (std::thread &t : helpers)
    t.join();
}

band_workers &band_workers::kept(unsigned threads) {
  // One set per count asked for: threads started anew when the count
  // changes take a good part of a build to get going on a busy machine, as
  // new threads queue behind the running ones.
  static std::map<unsigned, std::unique_ptr<band_workers>> workers;
  std::unique_ptr<band_workers> &kept = workers[threads];
  if (!kept) kept = std::make_unique<band_workers>(threads);
  return *kept;
}

void band_workers::take(uint64_t r, long count, const std::function<void(long)> *work) {
  for (;;) {
    uint64_t v = next.load();
    do {
      if ((v >> 32) != (r & low) || (long)(v & low) >= count) return;
    } while (!next.compare_exchange_weak(v, v + 1));
    try {
      (*work)((long)(v & low));
    } catch (...) {
      std::lock_guard<std::mutex> lock(m);
      if (!error) error = std::current_exception();
    }
    if (done.fetch_add(1) + 1 == count) {
      std::lock_guard<std::mutex> lock(m);
      finished.notify_all();
    }
  }
}

void band_workers::help() {
  uint64_t seen = 0;
  for (;;) {
    if (linger.count() > 0) {
      const auto until = std::chrono::steady_clock::now() + linger;
      while (round.load() == seen && !stop.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    }
    if (round.load() == seen && !stop.load()) {
      std::unique_lock<std::mutex> lock(m);
      wake.wait(lock, [&] { return stop.load() || round.load() != seen; });
    }
    if (stop.load()) return;
    const uint64_t r = round.load();
    const long count = items.load();
    const std::function<void(long)> *work = job.load();
    seen = r;
    // A round already over has no job and no item left.
    if (work) take(r, count, work);
  }
}

void band_workers::run(long count, const std::function<void(long)> &work) {
  if (helpers.empty() || count <= 1) {
    for (long i = 0; i < count; ++i)
      work(i);
    return;
  }
  const uint64_t r = round.load() + 1;
  {
    std::lock_guard<std::mutex> lock(m);
    error = nullptr;
    done = 0;
    next = (r & low) << 32;
    job = &work;
    items = count;
    round = r;
  }
  wake.notify_all();
  take(r, count, &work);
  // The helpers' last items end about when this thread's did: waiting for
  // them awake for a moment spares a wake-up, which on a virtual machine
  // takes some tens of microseconds, a good part of a short run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  while (done.load() != count && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  std::unique_lock<std::mutex> lock(m);
  finished.wait(lock, [&] { return done.load() == count; });
  job = nullptr;
  if (error) std::rethrow_exception(error);
}
