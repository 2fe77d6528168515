#pragma once
// A regular file mapped read-only into memory for one forward pass: only the
// pages touched are read, so skipping the other frames of a large multi-frame
// file costs nothing. Anything but a non-empty regular file fails to open (a
// FIFO or device never blocks the reader).

#include <cstddef>

class mapped_file {
public:
  explicit mapped_file(const char *path);
  ~mapped_file();
  mapped_file(const mapped_file &) = delete;
  mapped_file &operator=(const mapped_file &) = delete;

  bool ok() const { return data_ != nullptr; }
  const unsigned char *data() const { return data_; }
  size_t size() const { return size_; }
  // The file's modification time (ns) when it was mapped: with the size it
  // tells whether the file on disk is still the one mapped.
  long long mtime_ns() const { return mtime_ns_; }

private:
  const unsigned char *data_ = nullptr;
  size_t size_ = 0;
  long long mtime_ns_ = 0;
};
