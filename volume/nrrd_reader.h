#pragma once
// The open NRRD volume: its header and one forward stream over its samples
// (attached or detached, raw or gzip), delivering slices in order; only a
// request for an earlier slice reads the header again.

#include "volume/nrrd_header.h"
#include "volume/volume_stream.h"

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
  // Reads the next slice in one read into pixels8 (8-bit) or pixels16 (16-bit,
  // signed samples moved to offset form); a short read zeroes the rest.
  bool read_slice(unsigned short *pixels16, unsigned char *pixels8);
  void close();
};
