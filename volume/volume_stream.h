#pragma once
// A forward byte stream over a volume's data: a plain file, or a zlib or gzip
// stream inflated as it is read. The readers deliver slices in order, so the
// stream only ever moves forward; a plain file may also seek.
//
// A single-member gzip file whose reading goes past its header is inflated
// whole, in one faster pass, into a buffer given back as it is read; any file
// that pass does not take exactly (several members, a trailer that lies,
// damaged or truncated data) goes on piece by piece, with the same bytes.

#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <zlib.h>

class raw_file;

class volume_stream {
public:
  volume_stream() = default;
  ~volume_stream() { close(); }
  volume_stream(const volume_stream &) = delete;
  volume_stream &operator=(const volume_stream &) = delete;

  // Opens path for binary reading, positioned at byte start of the file. With
  // inflate, the bytes from start on are a zlib or gzip stream (framing found by
  // itself) and every read and skip counts decompressed bytes.
  bool open(const wxString &path, bool inflate, int64_t start = 0);
  bool is_open() const { return file_ != nullptr; }
  bool compressed() const { return inflating_; }
  void close();

  // Reads up to n bytes; returns the number delivered (short at the end of the
  // data or on a corrupt compressed stream).
  int64_t read(void *buffer, int64_t n);
  // The reader will read no further than `end` bytes of inflated data. Only
  // then, and only when the compressed file holds no more than that, is it
  // inflated in one pass: a size a hostile trailer claims, or the later parts
  // of a file the load does not read, are never inflated into memory.
  void expect_end(int64_t end) { expected_end_ = end; }
  // Moves n bytes forward; false when the data ends first.
  bool skip(int64_t n);
  // Whether the data could deliver `end` bytes from its start, told from the
  // file's size alone: a plain file must hold them; a compressed one could
  // inflate to them only within deflate's largest expansion. Lets a reader
  // refuse a size its header claims before anything of that size exists.
  bool could_hold(int64_t end) const;
  // Bytes delivered or skipped since open (decompressed bytes when inflating).
  int64_t position() const { return position_; }
  // The inflated data from the current position on, without moving: a
  // compressed stream inflated whole (when expect_end allows it). Returns how
  // many bytes are there and sets *at to the first; 0 when the data cannot be
  // had so (a plain file: read twice, the second time from the page cache,
  // costs less than mapping it).
  int64_t ahead(const unsigned char **at);

  // A plain file's data, to be read at offsets from several threads, its
  // byte 0 the stream's position 0; null for a compressed stream.
  std::shared_ptr<const raw_file> plain_file() const;

  // How many times any volume_stream opened a compressed stream; lets tests see
  // that a compressed volume is inflated once, in order.
  static long compressed_opens;
  // How many times a compressed stream was inflated whole rather than piece by
  // piece; lets tests see which way a file went.
  static long whole_inflates;

private:
  int64_t inflate_into(unsigned char *out, int64_t n);
  // At the end of a compressed stream: whether another gzip member follows,
  // the inflater made ready for it.
  bool next_member();
  void try_whole();
  void release_read();

  FILE *file_ = nullptr;
  bool inflating_ = false;
  bool ended_ = false;
  z_stream z_{};
  std::vector<unsigned char> in_;
  std::vector<unsigned char> scratch_;
  int64_t position_ = 0;
  int64_t start_ = 0;
  bool tried_whole_ = false;
  int64_t expected_end_ = -1; // unknown: inflated piece by piece
  // The whole inflated data once taken in one pass; pages before released_
  // have been given back.
  unsigned char *whole_ = nullptr;
  int64_t whole_size_ = 0;
  int64_t released_ = 0;
};

// A reader that delivered the slices up to *last (each `stride` bytes, from
// the stream's position on) moves on to the start of slice `index`, past the
// slices between; *last becomes index - 1, so the slice read next is `index`.
// False when the data ends first or the bytes overflow.
bool skip_to_slice(volume_stream &stream, int64_t *last, int64_t index, int64_t stride);

// True when path names a regular file (a symbolic link to one counts).
bool is_regular_file(const wxString &path);
// Size in bytes of a regular file, -1 when it has none.
int64_t file_size_of(const wxString &path);
