#pragma once
// The pose of one frame of a parsed DICOM file.

#include "volume/dicom_parse.h"

// Pose kinds a frame can have.
enum class dicom_pose_kind {
  none,           // neither an image position nor a slice location
  slice_location, // only a slice location: (0, 0, -location / 10, 0, 0, 0)
  oriented,       // from an image position and the row and column directions
};

// Writes the frame's pose (x, y, z in cm; azimuth, elevation, roll in degrees)
// for frame `index` (h.multi_frame tells whether the file holds several).
// With an image position: the index-th position of a multi-frame file (the
// first when fewer were given; frames past the positions move along the normal
// by the frame spacing), the last one of a single-frame file.
dicom_pose_kind dicom_frame_pose(const dicom_header &h, long index, float pose[6]);
