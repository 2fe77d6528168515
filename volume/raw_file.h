#pragma once
// The samples of a raw volume file taken where they lie, from any number of
// threads at once: each slice's rows land in its frame a block at a time,
// read into a block of the reading thread's own (from the file, or from a
// reader's stream), and each block's per-sample work (the sign flip, the byte
// order, a table, a conversion) is done as it is copied into the frame, in
// one pass over the frame's bytes.

#include <wx/string.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

// An open regular file read at offsets (pread), which moves no shared file
// position, so any number of threads may read it at once; read from byte
// `base` on (its data's byte 0). Stays open while anything holds it.
class raw_file {
public:
  // The file open as fd (duplicated: the caller's descriptor may close);
  // null when it cannot be.
  static std::shared_ptr<const raw_file> duplicate(int fd, int64_t base);
  // path opened from its byte 0; null unless a regular file opens.
  static std::shared_ptr<const raw_file> open(const wxString &path);
  ~raw_file();
  raw_file(const raw_file &) = delete;
  raw_file &operator=(const raw_file &) = delete;

  // Reads up to n bytes from data byte `at` on; fewer only where the file
  // ends (or a read fails).
  int64_t read_at(void *buffer, int64_t n, int64_t at) const;

private:
  raw_file(int fd, int64_t base) : fd_(fd), base_(base) {}
  int fd_;
  int64_t base_;
};

// The bytes of a slice in order: next(n, &p) points p at the next bytes, up
// to n of them, and returns how many there are (fewer only where the data
// ends). p stays valid until the next call.
class slice_bytes {
public:
  virtual ~slice_bytes() = default;
  virtual int64_t next(int64_t n, const unsigned char **p) = 0;
};

// From a raw_file, from byte `at` on, through the thread's block: the
// kernel copies the file's bytes into a block that stays mapped and in the
// cache, rather than each page of the file being mapped into the process.
class file_slice_bytes final : public slice_bytes {
public:
  file_slice_bytes(const raw_file &file, int64_t at) : file_(file), at_(at) {}
  int64_t next(int64_t n, const unsigned char **p) override;

private:
  const raw_file &file_;
  int64_t at_;
};

// From read(buffer, n) (a reader's stream: the next n bytes, fewer where the
// data ends), through the thread's block.
class read_slice_bytes final : public slice_bytes {
public:
  explicit read_slice_bytes(std::function<int64_t(void *, int64_t)> read) : read_(std::move(read)) {}
  int64_t next(int64_t n, const unsigned char **p) override;

private:
  std::function<int64_t(void *, int64_t)> read_;
};

// Rows per block: as many rows of row_bytes bytes as fit in a block (at
// least one).
int64_t rows_per_block(int64_t row_bytes);

// Lands up to `rows` rows of row_bytes bytes from `bytes`, a block of rows
// at a time: land(from, first_row, rows) puts each block's whole rows in the
// frame from the bytes at `from`. Returns the bytes there were: fewer than
// all the rows' where the data ends, when the bytes of a row there only in
// part are copied as they are to tail (the frame's bytes, row for row),
// unless tail is null.
template <class Land>
int64_t land_rows(slice_bytes &bytes, int64_t rows, int64_t row_bytes, unsigned char *tail, Land &&land) {
  const int64_t block = rows_per_block(row_bytes);
  int64_t done = 0;
  while (done < rows) {
    const int64_t want = std::min(block, rows - done) * row_bytes;
    const unsigned char *from = nullptr;
    const int64_t got = std::max<int64_t>(bytes.next(want, &from), 0);
    const int64_t whole = got / row_bytes;
    if (whole > 0) land(from, done, whole);
    done += whole;
    if (got < want) {
      if (tail && got > whole * row_bytes) std::copy(from + whole * row_bytes, from + got, tail + done * row_bytes);
      return done * row_bytes + (got - whole * row_bytes);
    }
  }
  return done * row_bytes;
}

// Copies of n samples with their per-sample work, the source and the target
// apart: signed samples to the offset form the store holds them in (16-bit:
// 32768 on; bytes: xored with mask, 0x80 for that, 0xFF to turn them round),
// 16-bit samples through a table, or from the other byte order.
void copy_held16(unsigned short *to, const unsigned char *from, int64_t n, bool offset);
void copy_held8(unsigned char *to, const unsigned char *from, int64_t n, unsigned char mask);
void copy_table16(unsigned short *to, const unsigned char *from, int64_t n, const unsigned short *table);
void copy_swapped16(unsigned short *to, const unsigned char *from, int64_t n, bool offset);
