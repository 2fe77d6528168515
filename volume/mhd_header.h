#pragma once
// The MetaImage text header (".mhd") of an uncompressed 3D volume of 8- or
// 16-bit samples in a detached data file, and the reading of a slice.

#include "core/geometry.h"

#include <wx/string.h>

#include <cstdint>

class slice_bytes;

enum class mhd_status {
  not_format, // silent 0: absent, a line that is no key and value, no key MetaIO defines
  incomplete, // 0 after the general message: a slice past the last
  not_image,  // -1 without a message: ObjectType other than Image
  refused,    // -1 after its warning naming the field: one missing, or whose value is not taken
  ok,
};

struct mhd_header {
  int64_t width = 0, height = 0, frames = 0;
  int64_t bytes = 0; // per sample: 1 or 2
  bool met_short = false;
  bool met_char = false;                       // signed bytes
  bool msb = false;                            // samples with their most significant byte first
  int64_t header_size = 0;                     // bytes before the samples; -1: the samples are the file's last bytes
  int64_t data_bytes = -1;                     // the data file's size as the load found it; -1: as it is now
  double spacing[3] = {0, 0, 0};               // mm
  double offset[3] = {0, 0, 0};                // mm
  vertex3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}; // unit directions of the data axes
  wxString data_name;                          // ElementDataFile as the header gives it
  wxString data_file;                          // full path
};

// Parses path and checks the fields a volume needs and that slice index (a
// probe passes -1) lies inside it. Gives the warnings itself.
mhd_status read_mhd_header(const wxString &path, int64_t index, mhd_header *out);

enum class mhd_read { ok, no_file, short_data };
// Reads slice index of the data file into pixels8 (1-byte samples, MET_CHAR
// moved to offset form) or pixels16 (in the machine's byte order, MET_SHORT
// moved to offset form); data missing is zeroed.
mhd_read read_mhd_slice(const mhd_header &header, int64_t index, unsigned short *pixels16, unsigned char *pixels8);
// Where slice index begins in the data file; false when it cannot be placed.
bool mhd_slice_start(const mhd_header &header, int64_t index, int64_t *at);
// Lands a slice from `bytes` into the buffers as read_mhd_slice does, each
// block's samples put in this machine's byte order and offset form as they
// are copied. False when the slice is not all there. Any thread.
bool mhd_land_slice(slice_bytes &bytes, const mhd_header &header, unsigned short *pixels16, unsigned char *pixels8);
