#pragma once
// Whether a large mapping may ask for huge pages without the kernel compacting
// memory on its faults. Huge pages make the first write to fresh memory many
// times cheaper (one fault per 2 MiB instead of 512), but where no free block
// of that size is at hand the fault waits while the kernel moves pages to make
// one, which turned the same load's system time from 0.02 s into 0.6 s.

#include <cstddef>
#include <string>

// Free huge pages' worth of memory a /proc/buddyinfo text lists: its blocks of
// order `huge_order` (2^order base pages) and above, in every zone but DMA's,
// each counted as the huge pages it holds. 0 for a text it cannot read.
long free_huge_blocks(const std::string &buddyinfo, int huge_order);

// The huge page's size in bytes where transparent huge pages may be asked for
// (their "enabled" setting is not "never") and the system holds free, in whole
// huge blocks, at least twice the huge pages `bytes` take: the margin leaves
// room for what other processes take meanwhile. 0 otherwise, and wherever
// that cannot be read.
size_t huge_pages_at_hand(size_t bytes);

// The huge page's size in bytes, 0 where transparent huge pages are not there.
size_t huge_page_bytes();
