#pragma once
// The headers of the NIfTI-1 and NRRD exports, built from the geometry of a
// regular stack and the kind of samples written. Frame poses name the corner
// of the first pixel while both formats name its centre, so the headers place
// the first voxel half a pixel along the row and column.

#include "core/geometry.h"

#include <array>
#include <string>

enum class export_samples { eight_bit, unsigned16, signed16 };

struct export_volume {
  long width = 0, height = 0, frames = 0;
  vertex3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}; // frame 0's unit axes, left-posterior-superior
  vertex3d corner;                             // frame 0's origin, cm
  double xscale = 0, yscale = 0, zscale = 0;   // cm; zscale signed
  export_samples samples = export_samples::eight_bit;
  bool label = false;      // a label volume or mask
  double hum = 1, hub = 0; // 16-bit data: data value = hum x stored + hub
  double win_centre = 0, win_width = 0;
  bool oriented = false;

  // The centre of the first voxel, cm.
  vertex3d centre() const { return corner + x * (0.5 * xscale) + y * (0.5 * yscale); }
};

// The 348-byte header, the four-byte extension flag and nothing else: the
// voxels follow at byte 352.
std::array<unsigned char, 352> nifti1_export_header(const export_volume &v);

// The 16-bit value subtracted from stored values in the NRRD file.
unsigned short nrrd_value_offset(const export_volume &v);

// The NRRD header text up to and including its empty line; data_file names
// the detached data file (empty: the data follow in the same file).
std::string nrrd_export_header(const export_volume &v, const std::string &data_file);
