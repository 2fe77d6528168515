// Kept workers: every item of every run done exactly once, whatever the
// thread and item counts, with runs following each other faster than helpers
// wake, and with helpers that linger awake between runs; lingering helpers
// stop with the workers; an exception comes back to the caller; the kept
// threads last from run to run.

#include "core/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(band_workers, every_item_of_every_run_is_done_once) {
  struct shape {
    unsigned threads;
    long items;
  };
  const shape shapes[] = {{1, 5}, {2, 0}, {2, 1}, {2, 2}, {3, 7}, {8, 3}, {8, 64}, {8, 1000}, {5, 33}};
  for (const shape &s : shapes)
    for (long linger_us : {0L, 300L}) {
      SCOPED_TRACE(testing::Message() << s.threads << " threads, " << s.items << " items, linger " << linger_us);
      band_workers workers(s.threads, std::chrono::microseconds(linger_us));
      EXPECT_GE(workers.size(), 1u);
      EXPECT_LE(workers.size(), s.threads);
      for (int round = 0; round < 200; ++round) {
        std::vector<std::atomic<int>> hits((size_t)s.items);
        // Some items take a while, so that helpers still at work meet the next run.
        workers.run(s.items, [&](long i) {
          if (i % 13 == 0 && round % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          hits[(size_t)i].fetch_add(1);
        });
        for (long i = 0; i < s.items; ++i)
          ASSERT_EQ(hits[(size_t)i].load(), 1) << "item " << i << " of round " << round;
      }
    }
}

// Helpers that stay awake for the next run still stop at once when the
// workers go.
TEST(band_workers, lingering_helpers_stop_when_the_workers_go) {
  const auto t0 = std::chrono::steady_clock::now();
  {
    band_workers workers(4, std::chrono::seconds(30));
    std::atomic<long> done{0};
    workers.run(64, [&](long) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 64);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// Holds every thread in its item until all of the pool's threads have one,
// so that each takes exactly one; each calls also(), once.
void run_on_every_thread(band_workers &workers, const std::function<void()> &also) {
  const long n = workers.size();
  std::atomic<long> started{0};
  workers.run(n, [&](long) {
    started.fetch_add(1);
    while (started.load() < n)
      std::this_thread::yield();
    also();
  });
}

TEST(band_workers, an_exception_reaches_the_caller_and_the_workers_go_on) {
  for (long linger_us : {0L, 300L}) {
    SCOPED_TRACE(testing::Message() << "linger " << linger_us);
    band_workers workers(4, std::chrono::microseconds(linger_us));
    std::atomic<long> done{0};
    EXPECT_THROW(workers.run(40,
                             [&](long i) {
                               if (i == 17) throw std::runtime_error("item 17");
                               done.fetch_add(1);
                             }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 39);
    done = 0;
    workers.run(40, [&](long) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 40);
  }
}

TEST(band_workers, the_kept_workers_follow_the_thread_count) {
  EXPECT_EQ(band_workers::kept(3).size(), 3u);
  band_workers &again = band_workers::kept(3);
  EXPECT_EQ(&again, &band_workers::kept(3));
  EXPECT_EQ(band_workers::kept(1).size(), 1u);
}

TEST(band_workers, the_kept_threads_outlive_a_change_of_count) {
  // A helper's own mark survives only on the thread that set it; the calling
  // thread takes part in every set.
  thread_local int mark = 0;
  const std::thread::id caller = std::this_thread::get_id();
  auto set = [&](int to) {
    return [&, to] {
      if (std::this_thread::get_id() != caller) mark = to;
    };
  };
  run_on_every_thread(band_workers::kept(3), set(3));
  run_on_every_thread(band_workers::kept(5), set(5));
  std::atomic<int> marked{0};
  run_on_every_thread(band_workers::kept(3), [&] {
    if (std::this_thread::get_id() != caller && mark == 3) ++marked;
  });
  EXPECT_EQ(marked.load(), 2);
  EXPECT_EQ(band_workers::kept(3).size(), 3u);
  EXPECT_EQ(band_workers::kept(5).size(), 5u);
}

} // namespace
