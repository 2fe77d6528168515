#pragma once
// The open NRRD volume: its header and one forward stream over its samples
// (attached or detached, raw or gzip), delivering slices in order; only a
// request for an earlier slice reads the header again.

#include "volume/nrrd_header.h"
#include "volume/raw_file.h"
#include "volume/volume_stream.h"

#include <memory>

enum class nrrd_open_status {
  not_format, // silent: other readers may take the file
  ok,
  refused,     // warnings given
  read_failed, // the data ends before the slice, or the data file does not open
};

struct nrrd_reader {
  volume_stream stream;
  nrrd_header header;
  int64_t last_frame = 10000;
  wxString open_path; // the file the stream belongs to

  // Makes slice index the next one delivered (a probe, index < 0, only checks
  // the header and closes).
  nrrd_open_status open_at(const wxString &path, int64_t index);
  // Reads the next slice into pixels8 (8-bit) or pixels16 (16-bit, signed
  // samples moved to offset form); a short read zeroes the rest.
  bool read_slice(unsigned short *pixels16, unsigned char *pixels8);
  // For a slice read elsewhere (a plain file's, after the slices before it
  // in order): sets *at to where it begins in plain_data and moves the stream
  // past it, as reading it would. False, with nothing changed, when the slice
  // is not read so: read_slice must take it.
  bool pass_slice(const wxString &path, int64_t index, int64_t *at);
  std::shared_ptr<const raw_file> plain_data; // set by pass_slice, dropped by close
  void close();
};

// Lands a slice from `bytes` into the buffers as read_slice does, signed
// samples moved to their offset form as they are copied. False when the
// slice is not all there. Any thread.
bool nrrd_land_slice(slice_bytes &bytes, const nrrd_header &header, unsigned short *pixels16, unsigned char *pixels8);
