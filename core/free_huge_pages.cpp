/*
 * Decides from three kernel text files whether a mapping of a given size should ask for huge
 * pages. huge_pages_at_hand gets the page size, turns it into a buddy order and compares the free
 * blocks of that order and above with twice the need. Nothing is cached, so each call sees the
 * current state.
 */
#include "core/free_huge_pages.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string read_text(const char *path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts doublings from page to bytes: 4096 to 2 MiB gives 9. A size the doubling steps over gives
// -1, which free_huge_blocks answers with 0.
int order_of(size_t bytes, size_t page) {
  int order = 0;
  while (page < bytes) {
    page <<= 1;
    ++order;
  }
  return page == bytes ? order : -1;
}

} // namespace

long free_huge_blocks(const std::string &buddyinfo, int huge_order) {
  if (huge_order < 0) return 0;
  long blocks = 0;
  std::istringstream lines(buddyinfo);
  std::string line;
  while (std::getline(lines, line)) {
    // "Node 0, zone   Normal  21844  28634 ..." : counts from order 0 up.
    const size_t zone = line.find("zone");
    if (zone == std::string::npos) continue;
    std::istringstream fields(line.substr(zone + 4));
    std::string name;
    if (!(fields >> name) || name == "DMA") continue;
    long count = 0;
    for (int order = 0; fields >> count; ++order)
      if (order >= huge_order && count > 0 && order - huge_order < 40) blocks += count << (order - huge_order);
  }
  return blocks;
}

size_t huge_page_bytes() {
  const std::string enabled = read_text("/sys/kernel/mm/transparent_hugepage/enabled");
  if (enabled.empty() || enabled.find("[never]") != std::string::npos) return 0;
  std::istringstream size(read_text("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size"));
  size_t bytes = 0;
  return size >> bytes ? bytes : 0;
}

size_t huge_pages_at_hand(size_t bytes) {
  const size_t huge = huge_page_bytes();
  if (huge == 0) return 0;
  const int order = order_of(huge, (size_t)::sysconf(_SC_PAGESIZE));
  // Rounds up: 5 MiB in 2 MiB pages needs 3, so 6 must be free.
  const long needed = (long)((bytes + huge - 1) / huge);
  return free_huge_blocks(read_text("/proc/buddyinfo"), order) >= 2 * needed ? huge : 0;
}
