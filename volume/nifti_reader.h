#pragma once
// The open NIfTI or Analyze volume: its interpreted header and one forward
// stream over its pixels, delivering slices in order so that a compressed file
// is inflated once; only a request for an earlier slice opens it again.

#include "volume/nifti_header.h"
#include "volume/raw_file.h"
#include "volume/volume_stream.h"

#include <wx/string.h>

#include <memory>
#include <vector>

enum class nifti_open_status {
  not_format, // absent, unreadable or not NIfTI/Analyze: silent, other readers may take it
  no_magic,   // a header of a NIfTI or Analyze size without their marks (nifti_status::no_magic)
  big_endian,
  compressed_pair,
  ok,
  not_3d,
  bad_type,
  bad_sizes,
  bad_geometry, // a voxel size or the sform's axes break the geometry rule
  no_data_file, // the detached ".img" file is missing or does not open
  read_failed,  // the data ends before the requested slice
};

struct nifti_slice_result {
  bool ok = false;           // every row was read
  bool out_of_range = false; // 32-bit values outside -32768..32767
};

// What the samples of a volume of 4-byte samples hold, found before any slice
// is stored: the range of their data values, and how they are kept.
struct nifti_survey {
  double lo = 0, hi = 0;  // data values of the finite samples
  bool lost = false;      // the store keeps them only to within half its step
  int64_t not_finite = 0; // samples that are NaN or infinite, read as 0
};

struct nifti_reader {
  volume_stream stream;
  nifti_info info;
  int64_t last_frame = 10000; // slice most recently positioned past; 10000: none pending
  wxString open_path;         // the file the stream belongs to
  wxString data_file;         // name.ext of the detached data file (for messages)
  nifti_survey survey;
  bool surveyed_now = false; // the last open_at surveyed the samples
  // 2-byte samples to stored values under a negative slope (null otherwise);
  // shared with the frames read elsewhere.
  std::shared_ptr<const std::vector<unsigned short>> turned;

  // Makes slice `index` the next one the stream delivers: continues the open
  // stream when index lies ahead of it, otherwise opens path and reads its
  // header anew. A probe (index < 0) only recognises and checks, then closes.
  // slices: how many slices the load reads (unknown when below 1). With
  // pick_store, a header read anew of 4-byte samples surveys every sample
  // first and sets hum and hub to hold all their values (survey says how).
  nifti_open_status open_at(const wxString &path, int64_t index, int64_t slices = 0, bool pick_store = false);
  void expect_slices(int64_t slices);

  // Reads the next slice, rows of xpixels samples: 8-bit data into pixels8,
  // 2-byte data into pixels16 (signed data moved to offset form), 4-byte data
  // converted to stored values by hum and hub. Rows not read are zeroed.
  nifti_slice_result read_slice(unsigned short *pixels16, unsigned char *pixels8);

  // For a slice read elsewhere (a plain file's, after the slices before it
  // in order): sets *at to where its samples begin in plain_data and moves
  // the stream past it, as reading it would. False, with nothing changed,
  // when the slice is not read so: read_slice must take it.
  bool pass_slice(const wxString &path, int64_t index, int64_t *at);
  std::shared_ptr<const raw_file> plain_data; // set by pass_slice, dropped by close

  void close();

private:
  void survey_samples(const wxString &pixels_path, bool gz);
};

// What the refusal of file `name` with status st says: the field that is not
// taken and its value (the voxel size or the sform axes that break the
// geometry rule, a type, a dimension, the byte order, a compressed pair, the
// marks of a header without them, a data file missing). Empty for ok and
// not_format.
wxString nifti_refusal(nifti_open_status st, const nifti_reader &reader, const wxString &name);

// Whether a name (past a last ".gz") ends in an extension of a NIfTI or
// Analyze header, in any case: a header of their size in such a file is
// named when it lacks their marks.
bool nifti_header_name(const wxString &name);

// Lands a slice's samples, the bytes after its gap, from `bytes` into the
// buffers as read_slice does, each block's samples converted as they are
// copied. turned: the reader's table for 2-byte samples, or null. Any thread.
nifti_slice_result nifti_land_slice(slice_bytes &bytes, const nifti_info &info, const unsigned short *turned,
                                    unsigned short *pixels16, unsigned char *pixels8);

// The stored 16-bit value of a sample v: the nearest to its data value
// (file_slope x v + file_inter) by hum and hub; a sample that is not a number
// means 0. out_of_range is set for a value beyond the stored values.
unsigned short nifti_sample_to_stored(double v, const nifti_info &info, bool *out_of_range);
