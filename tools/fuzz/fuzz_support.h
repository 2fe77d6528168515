// What the fuzz targets share: a file held in memory for readers that want a
// FILE* or a path, a folder in memory for readers that find files by name (and
// an input unpacked into several files there), the committed fixtures, and
// silenced wx logging (a refusal's message box would be a log call per input).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/log.h>

// Writes all n bytes to fd at its offset; false when a write fails.
inline bool fuzz_write_all(int fd, const uint8_t *data, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t w = write(fd, data + done, n - done);
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

// The input as a real file in memory: its FILE* knows how many bytes are left,
// so the readers' count checks run as they do on disk, and its path opens it
// again for readers that take a name. Nothing touches the disk.
class memory_file {
public:
  memory_file(const uint8_t *data, size_t n, const char *name = "fuzz") {
    fd_ = memfd_create(name, 0);
    if (fd_ < 0) return;
    if (!fuzz_write_all(fd_, data, n)) {
      close(fd_);
      fd_ = -1;
      return;
    }
    lseek(fd_, 0, SEEK_SET);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~memory_file() {
    if (file_)
      fclose(file_);
    else if (fd_ >= 0)
      close(fd_);
  }
  memory_file(const memory_file &) = delete;
  memory_file &operator=(const memory_file &) = delete;

  bool ok() const { return fd_ >= 0; }
  // A path that opens the same bytes (each open starts at the beginning).
  const std::string &path() const { return path_; }
  // The file as a stream at its start; owned by this object.
  FILE *file() {
    if (!file_ && fd_ >= 0) file_ = fdopen(fd_, "rb");
    return file_;
  }

private:
  int fd_ = -1;
  FILE *file_ = nullptr;
  std::string path_;
};

// Logging off, and a log that drops what is still given to it: a reader's
// warning goes to the log target whether logging is on or not.
inline void fuzz_quiet_logs() {
  struct drop_log : wxLog {
    void DoLogRecord(wxLogLevel, const wxString &, const wxLogRecordInfo &) override {}
  };
  static const bool quiet = (wxLog::EnableLogging(false), delete wxLog::SetActiveTarget(new drop_log), true);
  (void)quiet;
}

// The committed fixtures (this file lies in tools/fuzz of the source tree).
inline std::string fuzz_test_data(const std::string &name) {
  return (std::filesystem::path(__FILE__).parent_path() / "../../tests/data" / name).lexically_normal().string();
}

// A folder of this process in memory (/dev/shm), removed at exit: readers that
// choose by a file's extension or find a file by its name in a folder see the
// input there under that name.
inline const std::string &fuzz_link_folder() {
  static const std::string folder = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = base + "/kel_fuzz_XXXXXX";
    const char *made = mkdtemp(tmpl.data());
    if (!made) abort();
    static std::string remove = made;
    std::atexit([] { std::filesystem::remove_all(remove); });
    return remove;
  }();
  return folder;
}

// Writes path with the n bytes, replacing what it held. A target that cannot
// write its own files cannot run: it stops.
inline void fuzz_write_file(const std::string &path, const uint8_t *data, size_t n) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || !fuzz_write_all(fd, data, n)) abort();
  close(fd);
}

// Points folder/name at the memory file; returns the link's path.
inline std::string fuzz_link(const memory_file &in, const std::string &name) {
  const std::filesystem::path link = std::filesystem::path(fuzz_link_folder()) / name;
  std::filesystem::create_directories(link.parent_path());
  unlink(link.c_str());
  if (symlink(in.path().c_str(), link.c_str()) != 0) return std::string();
  return link.string();
}

// An input as several files of one folder in memory, for readers that find a
// series' files by their names: each file a byte choosing its name from the
// target's list (which may name subfolders), a 16-bit little-endian length and
// that many bytes (fewer where the input ends). A name chosen again keeps the
// last file. The previous input's files are removed first, so each input
// starts alone.
class fuzz_file_set {
public:
  fuzz_file_set(const std::string &folder, std::vector<std::string> names) : folder_(folder), names_(std::move(names)) {
    for (const std::string &n : names_)
      std::filesystem::create_directories(std::filesystem::path(path_of(n)).parent_path());
  }
  const std::string &folder() const { return folder_; }
  std::string path_of(const std::string &name) const { return folder_ + "/" + name; }

  // The paths written, in the order the input gives them.
  const std::vector<std::string> &unpack(const uint8_t *data, size_t size) {
    for (const std::string &path : written_)
      unlink(path.c_str());
    written_.clear();
    for (size_t at = 0; at + 3 <= size;) {
      const std::string path = path_of(names_[data[at] % names_.size()]);
      const size_t n = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
      fuzz_write_file(path, data + at + 3, n);
      written_.push_back(path);
      at += 3 + n;
    }
    // The file system stamps a folder to the clock's tick, so a folder changed
    // twice within one tick could look unchanged to a listing kept from the
    // previous input: every input gives its folders a time of their own.
    ++stamp_;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(stamp_ / 1000000000), long(stamp_ % 1000000000)}};
    for (const std::string &n : names_)
      utimensat(AT_FDCWD, std::filesystem::path(path_of(n)).parent_path().c_str(), times, 0);
    return written_;
  }

private:
  std::string folder_;
  std::vector<std::string> names_;
  std::vector<std::string> written_;
  uint64_t stamp_ = 0;
};
