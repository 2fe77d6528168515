/*
 * Caches parsed DICOM files: the latest one opened, plus those gathered while collecting is on. A
 * lookup tries the latest, then the gathered ones, and maps and parses the file only when neither
 * still matches the disk. Callers share ownership, so dropping a cache entry leaves a file in use
 * mapped.
 */
#include "volume/dicom_open_file.h"

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

std::mutex kept_mutex;
std::shared_ptr<const dicom_open_file> kept; // guarded by kept_mutex
std::string kept_path;                       // guarded by kept_mutex
std::atomic<long> opens{0};
// Files a look before a load opened, for the load: guarded by kept_mutex.
std::map<std::string, std::shared_ptr<const dicom_open_file>> held;
bool collecting = false;
constexpr size_t most_held = 4096;

bool still_on_disk(const dicom_open_file &f, const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Seconds and nanoseconds join into one count: 5 s and 20 ns give 5000000020.
  const long long mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return (size_t)st.st_size == f.map.size() && mtime == f.map.mtime_ns();
}

} // namespace

dicom_open_file::dicom_open_file(const std::string &path) : map(path.c_str()) {
  if (!map.ok()) return;
  parsed = dicom_parse(map.data(), map.size(), h);
  // Indexed here, before the object is shared as const, so readers need no lock for it.
  if (parsed == dicom_parse_result::pixel_data) dicom_index_frames(h, map.data());
}

std::shared_ptr<const dicom_open_file> dicom_open(const std::string &path) {
  {
    std::lock_guard<std::mutex> lock(kept_mutex);
    if (kept && kept_path == path && still_on_disk(*kept, path)) return kept;
    if (const auto at = held.find(path); at != held.end() && still_on_disk(*at->second, path)) return at->second;
  }
  // Parsed outside the lock: other threads go on reading the file kept.
  auto f = std::make_shared<const dicom_open_file>(path);
  // Threads that miss on the same path together each parse and count it; the last to store wins.
  opens.fetch_add(1, std::memory_order_relaxed);
  // A failed mapping is counted too, but leaves the file kept before in place.
  if (!f->map.ok()) return nullptr;
  std::lock_guard<std::mutex> lock(kept_mutex);
  kept = f;
  kept_path = path;
  // At the limit even a stale entry is not replaced; the new file is then only in kept.
  if (collecting && held.size() < most_held) held[path] = f;
  return f;
}

void dicom_hold_opened_files(bool on) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  // Turning collecting off leaves the files already held available to dicom_open.
  collecting = on;
}

void dicom_release_held_files() {
  std::lock_guard<std::mutex> lock(kept_mutex);
  collecting = false;
  held.clear();
}

void dicom_close_open_file() {
  std::lock_guard<std::mutex> lock(kept_mutex);
  // Files in held are not touched here.
  kept.reset();
  kept_path.clear();
}

long dicom_open_count() { return opens.load(std::memory_order_relaxed); }
