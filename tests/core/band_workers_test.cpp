// Kept workers: every item of every run done exactly once, whatever the
// thread and item counts, with runs following each other faster than helpers
// wake; an exception comes back to the caller.

#include "core/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
  for (const shape &s : shapes) {
    SCOPED_TRACE(testing::Message() << s.threads << " threads, " << s.items << " items");
    band_workers workers(s.threads);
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

TEST(band_workers, an_exception_reaches_the_caller_and_the_workers_go_on) {
  band_workers workers(4);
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

TEST(band_workers, the_kept_workers_follow_the_thread_count) {
  EXPECT_EQ(band_workers::kept(3).size(), 3u);
  band_workers &again = band_workers::kept(3);
  EXPECT_EQ(&again, &band_workers::kept(3));
  EXPECT_EQ(band_workers::kept(1).size(), 1u);
}

} // namespace
