#pragma once
// What the volume format readers share: the frame size the caller's buffers
// have, the per-frame table entries, a frame pose from a slice's axes, the
// background test of 16-bit slices and the header writes every reader makes.

#include "core/geometry.h"

#include <wx/string.h>

#include <cstdint>

namespace reader_common {

// Pending values of RES_BUF_WIDTH, RES_BUF_HEIGHT and RES_BUF_FRAMES: what
// the header read has just described, so what the caller's buffers hold.
long pending_width();
long pending_height();
long pending_frames();

// Pose (x, y, z in cm, azimuth, elevation, roll in degrees) of a frame with
// origin t (cm) and row and column directions x and y.
void pose_from_axes(const vertex3d &t, const vertex3d &x, const vertex3d &y, float pose[6]);

// Pose of slice `index` of a volume whose first sample lies at offset (mm),
// whose unit data axes are x, y and z and whose slices lie zscale mm apart:
// the slice's first sample, rows along x and columns along y.
void slice_pose(const vertex3d &offset, const vertex3d &x, const vertex3d &y, const vertex3d &z, double zscale,
                long index, float pose[6]);

// Entry `frame` of the per-frame tables (when the tables hold it); spacing in mm.
void set_frame_entry(long frame, const float pose[6], double xspacing_mm, double yspacing_mm);

// What a frame read of any volume format describes before the pixels: the
// frame is loaded with a position, its sample size and slice thickness (cm),
// its table entry (spacing in mm) and its pose p, copied to `pose` when given.
void place_frame(long frame, const float p[6], double xspacing_mm, double yspacing_mm, double thickness_cm,
                 bool eight_bit, float *pose);

// Background test of a 16-bit slice read from a file: four equal corners mark
// padding m, unless m means more than -1000 data units, in which case those
// pixels take the stored value that means 0 (dicom's slope and intercept).
// Sets dicom.padding; padding in a volume without units names its units "HU"
// (written without change procedures).
void background_test(unsigned short *pixels16, long width, long height);
// The test in its two halves, for frames read on several threads: the
// pixels' half (any thread), given the slope and intercept dicom will have,
// and the description's half (the loading thread, in frame order).
struct background_found {
  unsigned short padding = 0;
  bool air = false; // padding that means air: a volume without units is in HU
};
background_found background_pixels(unsigned short *pixels16, long width, long height, double slope, double intercept);
void background_describe(const background_found &found);

// Signed 16-bit samples, in place, to the offset form the store holds them
// in: 32768 on. Four at a time: one pass of a whole volume.
void hold_signed16(unsigned short *pixels16, int64_t n);
// Bytes xored with mask in place: signed bytes to their offset form (0x80),
// or turned round (0xFF).
void flip_bytes(unsigned char *pixels8, int64_t n, unsigned char mask);
// 16-bit samples, in place, from the other byte order.
void swap_bytes16(unsigned short *pixels16, int64_t n);

// The data file a header at `header` names as `name`: a path relative to the
// header's folder (sub-folders and ".." as the system resolves them), or an
// absolute one.
wxString detached_path(const wxString &header, const wxString &name);

// RES_BUF_DICOM true, RES_BUF_WIDTH, RES_BUF_HEIGHT, RES_POS_REC and
// RES_BIN_IM_FILENAME, in that order, without change procedures.
void write_frame_description(long width, long height, bool positions, const wxString &path);
// RES_XTRANS to RES_ROLL = 0: imported volumes have no probe calibration.
void write_no_calibration();
void write_scale(double xscale_cm, double yscale_cm);
void write_window(double centre, double width);
// RES_DICOM_HUM = slope, RES_DICOM_HUB = intercept, RES_DICOM_UNITS = units of dicom.
void write_intensity();
void write_hub_hum_units(); // the same three, intercept first
void write_frames(long frames);

} // namespace reader_common
