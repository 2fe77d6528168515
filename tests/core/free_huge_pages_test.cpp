// Huge pages are asked for only where free blocks of their size are counted,
// in the zones user memory comes from.
#include "core/free_huge_pages.h"

#include <gtest/gtest.h>

#include <string>

TEST(free_huge_pages, buddyinfo_blocks_of_the_huge_order_and_above_count_as_the_huge_pages_they_hold) {
  const std::string machine =
      "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
      "Node 0, zone    DMA32      3      4      4      2      4      4      2      1      2      1    752 \n"
      "Node 0, zone   Normal  21844  28634  32556  18155   7888   3663   1610    603    303    721    850 \n";
  struct row {
    const char *what;
    std::string text;
    int order;
    long blocks;
  } rows[] = {
      // DMA's blocks are left out; order 9 counts once, order 10 twice.
      {"three zones", machine, 9, 1 + 2 * 752 + 721 + 2 * 850},
      {"a higher huge order", machine, 10, 752 + 850},
      {"fragmented: nothing at order 9 or 10",
       "Node 0, zone   Normal  9999  9999  9999  9999  9999  9999  9999  9999  9999  0  0\n", 9, 0},
      {"two nodes", "Node 0, zone Normal 0 0 0 0 0 0 0 0 0 4 1\nNode 1, zone Normal 0 0 0 0 0 0 0 0 0 3 0\n", 9, 9},
      {"a Movable zone", "Node 0, zone Movable 0 0 0 0 0 0 0 0 0 0 5\n", 9, 10},
      {"empty", "", 9, 0},
      {"not buddyinfo", "MemFree: 22704364 kB\n", 9, 0},
      {"no huge order", machine, -1, 0},
  };
  for (const row &r : rows)
    EXPECT_EQ(free_huge_blocks(r.text, r.order), r.blocks) << r.what;
}
