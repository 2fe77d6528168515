#pragma once
// The NRRD text header: the fields a 3D volume of 8- or 16-bit samples needs,
// with the refusals and warnings of a file that lacks or contradicts them.

#include "core/geometry.h"

#include <wx/string.h>

#include <cstdint>

enum class nrrd_status {
  not_format, // absent, unreadable or no "NRRD000" line: silent
  ok,
  refused, // an NRRD file that cannot be loaded; warnings given
};

struct nrrd_header {
  int64_t databytes = 2; // 1 or 2
  bool datasigned = false;
  int64_t xpixels = 0, ypixels = 0, frames = 0;
  double xscale = 1, yscale = 1, zscale = 1;   // mm
  vertex3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}; // unit directions
  vertex3d offset;                             // mm
  bool patient_coords = false;
  bool gzip = false;
  bool detached = false;
  wxString data_file;        // full path of the detached data file
  int64_t line_skip = 0;     // lines of the data file before the data
  int64_t byte_skip = 0;     // bytes before the data after those lines; -1: the data are the file's last bytes
  int64_t data_start = 0;    // where the data (raw) or their compressed stream (gzip) begin in the data file
  int64_t inflated_skip = 0; // bytes of the inflated stream before the data (gzip)
  int64_t slice_bytes = 0;
  bool msb = false; // 16-bit samples with their most significant byte first
};

// Reads and checks the header of path for slice index (a probe passes -1).
// Gives the warnings of a refused or incomplete header itself.
nrrd_status read_nrrd_header(const wxString &path, int64_t index, nrrd_header *out);
