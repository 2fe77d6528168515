#pragma once
// The MetaImage text header (".mhd") of an uncompressed, axis-aligned 3D volume
// of 8- or 16-bit samples in a detached data file, and the reading of a slice.

#include <wx/string.h>

#include <cstdint>

enum class mhd_status {
  not_format, // silent 0: absent, malformed line, NDims not 3, a number that does not parse
  incomplete, // 0 after the general message: a required field missing or out of range
  not_image,  // -1 without a message: ObjectType other than Image
  refused,    // -1 after its warning: BinaryData, CompressedData or ElementType not taken
  ok,
};

struct mhd_header {
  int64_t width = 0, height = 0, frames = 0;
  int64_t bytes = 0; // per sample: 1 or 2
  bool met_short = false;
  double spacing[3] = {0, 0, 0}; // mm
  double offset[3] = {0, 0, 0};  // mm
  wxString data_file;            // full path
};

// Parses path and checks the fields a volume needs and that slice index (a
// probe passes -1) lies inside it. Gives the warnings itself.
mhd_status read_mhd_header(const wxString &path, int64_t index, mhd_header *out);

enum class mhd_read { ok, no_file, short_data };
// Reads slice index of the data file into pixels8 (1-byte samples) or pixels16
// (MET_SHORT moved to offset form); data missing is zeroed.
mhd_read read_mhd_slice(const mhd_header &header, int64_t index, unsigned short *pixels16, unsigned char *pixels8);
