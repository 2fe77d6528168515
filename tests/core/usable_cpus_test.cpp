#include "core/ordered_workers.h"
#include "core/usable_cpus.h"

#include "support/cpu_affinity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct quota_case {
  std::string cpu_max;
  unsigned cpus, expected;
};

class cpu_quota : public testing::TestWithParam<quota_case> {};

TEST_P(cpu_quota, grants_whole_cpus_rounded_up_and_never_more_than_allowed) {
  EXPECT_EQ(cpus_under_quota(GetParam().cpu_max, GetParam().cpus), GetParam().expected) << GetParam().cpu_max;
}

INSTANTIATE_TEST_SUITE_P(texts, cpu_quota,
                         testing::Values(quota_case{"max 100000\n", 8, 8},    // no quota
                                         quota_case{"max", 8, 8},             // no period given
                                         quota_case{"100000 100000\n", 8, 1}, // one CPU
                                         quota_case{"150000 100000", 8, 2},   // one and a half: two run
                                         quota_case{"50000 100000", 8, 1},    // half a CPU still runs one
                                         quota_case{"200000 50000", 8, 4},
                                         quota_case{"400000", 8, 4},         // the default period
                                         quota_case{"1600000 100000", 8, 8}, // more than the mask allows
                                         quota_case{"200000 100000", 1, 1}, quota_case{"", 8, 8}, // no file
                                         quota_case{"-1 100000", 8, 8},                           // unreadable texts
                                         quota_case{"0 100000", 8, 8}, quota_case{"abc 100000", 8, 8},
                                         quota_case{"100000 0", 8, 8}, quota_case{"100000 x", 8, 8},
                                         quota_case{"100000 100000 9", 8, 8},
                                         quota_case{"99999999999999999999999 1", 8, 8}));

TEST(usable_cpus, counts_the_cpus_of_the_affinity_mask_not_the_machine) {
  const unsigned before = load_threads;
  load_threads = 0;
  for (int n : {1, 2}) {
    cpu_affinity mask(n);
    if (!mask.ok()) break; // fewer CPUs allowed than that
    // A cgroup quota may allow fewer still, never more.
    EXPECT_GE(usable_cpus(), 1u);
    EXPECT_LE(usable_cpus(), unsigned(n));
    EXPECT_EQ(load_thread_count(), usable_cpus());
  }
  load_threads = before;
}

TEST(usable_cpus, a_thread_count_set_for_loads_is_kept) {
  const unsigned before = load_threads;
  load_threads = 3;
  EXPECT_EQ(load_thread_count(), 3u);
  load_threads = before;
}

} // namespace
