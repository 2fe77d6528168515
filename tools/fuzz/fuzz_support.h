// What the fuzz targets share: a file held in memory for readers that want a
// FILE* or a path, and silenced wx logging (a refusal's message box would be a
// log call per input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wx/log.h>

// The input as a real file in memory: its FILE* knows how many bytes are left,
// so the readers' count checks run as they do on disk, and its path opens it
// again for readers that take a name. Nothing touches the disk.
class memory_file {
public:
  memory_file(const uint8_t *data, size_t n, const char *name = "fuzz") {
    fd_ = memfd_create(name, 0);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < n) {
      const ssize_t w = write(fd_, data + done, n - done);
      if (w <= 0) {
        close(fd_);
        fd_ = -1;
        return;
      }
      done += size_t(w);
    }
    lseek(fd_, 0, SEEK_SET);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~memory_file() {
    if (file_) fclose(file_);
    else if (fd_ >= 0) close(fd_);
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

inline void fuzz_quiet_logs() {
  static const bool quiet = (wxLog::EnableLogging(false), true);
  (void)quiet;
}
