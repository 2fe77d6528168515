#include "core/usable_cpus.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A whole number from the start to the end of `word`; false otherwise.
bool whole_number(const std::string &word, unsigned long long *value) {
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  errno = 0;
  char *end = nullptr;
  *value = std::strtoull(word.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// The CPUs in the affinity mask, however many the system has.
unsigned affinity_cpus() {
  for (size_t cpus = 1024; cpus <= (size_t(1) << 20); cpus *= 4) {
    cpu_set_t *set = CPU_ALLOC(cpus);
    if (!set) break;
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    const bool got = sched_getaffinity(0, bytes, set) == 0;
    const int count = got ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got) return count > 0 ? (unsigned)count : 1;
    if (errno != EINVAL) break; // EINVAL: the mask is wider than the set
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

std::string first_line(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The cgroup v2 folders of this process, from its own up to the root.
std::vector<std::string> cgroup_folders() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  std::vector<std::string> folders;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    std::string rel = line.substr(3);
    // Only a path inside the cgroup tree: no "..", nothing relative.
    if (rel.empty() || rel[0] != '/' || rel.find("/..") != std::string::npos) break;
    for (;;) {
      folders.push_back("/sys/fs/cgroup" + (rel == "/" ? std::string() : rel));
      if (rel == "/") break;
      const size_t cut = rel.find_last_of('/');
      rel = cut == 0 ? "/" : rel.substr(0, cut);
    }
    break;
  }
  return folders;
}

} // namespace

unsigned cpus_under_quota(const std::string &cpu_max, unsigned cpus) {
  std::istringstream words(cpu_max);
  std::string quota_word, period_word, extra;
  if (!(words >> quota_word)) return cpus;
  unsigned long long quota = 0, period = 100000;
  if (!whole_number(quota_word, &quota) || quota == 0) return cpus; // "max": no quota
  if (words >> period_word && (!whole_number(period_word, &period) || period == 0)) return cpus;
  if (words >> extra) return cpus;
  const unsigned long long granted = quota / period + (quota % period ? 1 : 0);
  return granted < cpus ? (unsigned)granted : cpus;
}

unsigned usable_cpus() {
  unsigned cpus = affinity_cpus();
  for (const std::string &folder : cgroup_folders())
    cpus = cpus_under_quota(first_line(folder + "/cpu.max"), cpus);
  return cpus > 0 ? cpus : 1;
}
