#pragma once
// NIfTI-1, NIfTI-2 and Analyze 7.5 headers: recognition and interpretation into
// the sizes, scaling, window, orientation and data offsets of a volume.

#include "core/geometry.h"

#include <cstddef>
#include <cstdint>

enum class nifti_status {
  not_format, // not a NIfTI or Analyze header: the caller tries other readers
  no_magic,   // a header of a NIfTI or Analyze size without their marks
  // A header of a NIfTI or Analyze size in big-endian byte order.
  big_endian,
  // A detached-data header (a pair's, or Analyze's) read through a
  // decompressing stream.
  compressed_pair,
  ok,
  not_3d,       // recognised, but the data is not a 3D volume
  bad_type,     // recognised, but bitpix or datatype is not taken
  bad_sizes,    // recognised, but sizes or offsets are out of range
  bad_geometry, // recognised, but a voxel size or the sform's axes break the
                // geometry rule (unusable_pixdim, sform_axes, sform_shear_in_slice)
};

struct nifti_info {
  bool nii = false;          // a NIfTI magic
  bool analyze = false;      // an Analyze 7.5 header
  bool separate_img = false; // the pixels lie in the detached ".img" file
  int64_t sizeof_hdr = 0;    // 348 or 540
  // The marks recognition looked at: the magic, and Analyze's extents and
  // regular (NIfTI-1 and Analyze headers only).
  unsigned char magic[4] = {0, 0, 0, 0};
  int32_t extents = 0;
  unsigned char regular = 0;
  int64_t dim[8] = {};
  int64_t xpixels = 0, ypixels = 0, frames = 0;
  int64_t datasize = 0; // bytes per voxel, as the datatype gives them
  bool datasigned = false;
  bool datafloat = false;
  int datatype = 0;
  // bitpix as the file gives it; where it does not fit the datatype, the
  // datatype says how the samples are read.
  int bitpix = 0;
  bool bitpix_unfit = false;
  // 8-bit samples under a negative scl_slope are held turned round (255 - the
  // stored value), so that the store's slope is positive; the scale they
  // were held by before, unturned.
  bool turned8 = false;
  double unturned_hum = 1, unturned_hub = 0;
  double xscale = 0, yscale = 0, zscale = 0; // cm
  double file_slope = 1, file_inter = 0;     // the file's sample to data units (scl_slope, scl_inter taken)
  double hum = 1, hub = 0;                   // stored 16-bit value to data units, hum above 0 for 16-bit data
  // The stored value to data units that readings before float, wide and
  // negatively scaled samples were held by a scale of their own gave (a
  // positive scl_slope only, the samples offset by 32768): what data files
  // saved then hold for the file.
  double earlier_hum = 1, earlier_hub = 0;
  double winc = 0, winw = 0; // default window, data units
  double fact = 10;          // divisor from the file's length unit (xyzt_units) to cm
  vertex3d nx, ny, nz;       // world directions of the data axes
  vertex3d offset;           // cm, first voxel of slice 0
  bool oriented = false;
  // qform and sform are both set: the sform holds a gantry tilt's shear and
  // places the frames; or, without a shear, the two place the voxels apart
  // (the codes chose between them).
  bool sheared_sform = false, forms_disagree = false;
  bool by_sform = false; // the affine method placed the voxels
  // A negative voxel size, taken by its magnitude: its pixdim index (0 for
  // none) and value as the file gives it.
  int negative_pixdim = 0;
  double negative_value = 0;
  // What a bad_geometry refusal found: the pixdim index (1 to 3) whose value
  // is no usable voxel size, or else the sform's axes as the file gives them,
  // which either do not point three ways or (sform_shear_in_slice) hold rows
  // and columns of voxels that are not at right angles.
  int unusable_pixdim = 0;
  double unusable_value = 0;
  vertex3d sform_axes[3];
  bool sform_shear_in_slice = false;
  // The header's scale or window is not a finite number (or does not give
  // finite values): hum and hub, or winc and winw, are the format's defaults.
  bool scale_unusable = false, window_unusable = false;
  int64_t abs_offset = 0;  // bytes before slice 0
  int64_t rel_offset = 0;  // gap before every slice
  int64_t slice_bytes = 0; // xpixels x ypixels x datasize
};

constexpr size_t nifti1_header_size = 348;
constexpr size_t nifti2_header_size = 540;

// Recognises a header read from the start of a file: n bytes at h (348 for a
// NIfTI-1 or Analyze header, 540 for NIfTI-2; at least 4 for a big-endian
// one). compressed: the bytes came through a decompressing stream, where a
// detached-data header is not taken.
// Fills out (also on the refusals, as far as recognition got).
nifti_status recognise_nifti_header(const unsigned char *h, size_t n, bool compressed, nifti_info *out);

// Whether the first four bytes of a file are a header size in big-endian order.
bool nifti_big_endian_size(const unsigned char *h);

// Interprets a recognised header: sizes, types, scaling, window, orientation
// and offsets, every size and offset checked.
nifti_status interpret_nifti_header(const unsigned char *h, size_t n, nifti_info *out);

// Byte of the file (of its decompressed content) where the gap before slice
// index begins (the slice itself follows rel_offset bytes later); false when it
// does not fit in 64 bits.
bool nifti_slice_position(const nifti_info &info, int64_t index, int64_t *position);
// Bytes from the end of one slice to the start of slice `count` further on.
bool nifti_skip_bytes(const nifti_info &info, int64_t count, int64_t *bytes);
