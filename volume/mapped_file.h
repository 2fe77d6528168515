#pragma once
// A regular file mapped read-only into memory for one forward pass: only the
// pages touched are read, so skipping the other frames of a large multi-frame
// file costs nothing. Anything but a non-empty regular file fails to open (a
// FIFO or device never blocks the reader).
//
// Every outside file whose bytes are taken as a whole (a DICOM file, an
// image's header, a compressed volume, a file hashed for its identity) is
// read through this class, and a file cut or failing to read while it is
// mapped never faults the program: a byte asked for past the file's end makes
// that page and every later one of the mapping read as zeros. cut() tells,
// once the bytes have been used, whether any of them may be other than the
// file's: the file ended before one of them, or is shorter or written anew
// since it was mapped (a cut inside the last page reads as zeros without a
// fault). Whatever was worked out from the bytes is then thrown away and the
// file named as one that ends early.

#include <cstddef>
#include <string>
#include <vector>

class mapped_file {
public:
  explicit mapped_file(const char *path);
  // The file open as fd (left open), from its byte 0.
  explicit mapped_file(int fd);
  ~mapped_file();
  mapped_file(const mapped_file &) = delete;
  mapped_file &operator=(const mapped_file &) = delete;

  bool ok() const { return data_ != nullptr; }
  const unsigned char *data() const { return data_; }
  size_t size() const { return size_; }
  // The file's modification time (ns) when it was mapped: with the size it
  // tells whether the file on disk is still the one mapped.
  long long mtime_ns() const { return mtime_ns_; }
  // Whether the bytes read so far may not all be the file's: it ended before
  // one of them (cut, or unreadable), or it is shorter or written anew since
  // it was mapped. Asked after the bytes are used.
  bool cut() const;

  // How many times a mapping read past its file's end (tests).
  static long cuts();

private:
  void take(int fd);
  // The file as it stands now is no longer the one mapped.
  bool changed() const;

  const unsigned char *data_ = nullptr;
  size_t size_ = 0;
  long long mtime_ns_ = 0;
  int slot_ = -1; // the mapping's place among those guarded; -1: read into memory instead
  bool short_read_ = false;
  std::vector<unsigned char> read_;
  std::string path_; // the file looked at again by cut(); or
  int fd_ = -1;      // the open file given, when no path was
};
