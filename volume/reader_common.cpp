/*
 * Fills the resource values and the shared dicom_utility description and tables for the format
 * readers, and converts samples in place. A frame goes through place_frame, which marks the
 * description loaded and hands the pose to set_frame_entry. background_test chains
 * background_pixels, which works on its arguments, with background_describe, which writes the
 * shared description. Slope, intercept and units must already be in dicom when background_test,
 * write_intensity or write_hub_hum_units runs, since they take them from there.
 */
#include "volume/reader_common.h"

#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/value_scale.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace reader_common {

long pending_width() { return res->RES_BUF_WIDTH->pending_value; }
long pending_height() { return res->RES_BUF_HEIGHT->pending_value; }
long pending_frames() { return res->RES_BUF_FRAMES->pending_value; }

void hold_signed16(unsigned short *pixels16, int64_t n) {
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t four;
    std::memcpy(&four, pixels16 + i, 8);
    // Flipping the top bit of each 16-bit lane adds 32768 modulo 65536: -1, stored as 0xFFFF,
    // becomes 0x7FFF, which is 32767. The mask is the same in every lane, so the machine's byte
    // order does not matter. A second pass would undo the first.
    four ^= 0x8000800080008000ull;
    std::memcpy(pixels16 + i, &four, 8);
  }
  // Takes the up to three samples left over: with n = 6, samples 4 and 5.
  for (; i < n; ++i)
    pixels16[i] ^= 0x8000;
}

void flip_bytes(unsigned char *pixels8, int64_t n, unsigned char mask) {
  for (int64_t i = 0; i < n; ++i)
    pixels8[i] ^= mask;
}

void swap_bytes16(unsigned short *pixels16, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    pixels16[i] = (unsigned short)(pixels16[i] << 8 | pixels16[i] >> 8);
}

wxString detached_path(const wxString &header, const wxString &name) {
  wxFileName data(name);
  if (data.IsRelative()) data.MakeAbsolute(wxFileName(header).GetPath());
  return data.GetFullPath();
}

void pose_from_axes(const vertex3d &t, const vertex3d &x, const vertex3d &y, float pose[6]) {
  matrix16d m;
  m.set_x(x);
  m.set_y(y);
  // The third axis is computed from x and y rather than taken from the volume's slice direction,
  // so perpendicular unit axes give a proper rotation even when the slices are stacked the other
  // way.
  m.set_z(x.cross(y));
  m.set_t(t);
  double p[6];
  m.decompose(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
  for (int i = 0; i < 6; ++i)
    pose[i] = (float)p[i];
}

void slice_pose(const vertex3d &offset, const vertex3d &x, const vertex3d &y, const vertex3d &z, double zscale,
                long index, float pose[6]) {
  // Millimetres become centimetres here: offset 50 along z, zscale 2.5 and index 4 give 60 mm, so
  // 6 cm.
  pose_from_axes((offset + z * (index * zscale)) / 10, x, y, pose);
}

void set_frame_entry(long frame, const float pose[6], double xspacing_mm, double yspacing_mm) {
  // A frame outside the tables is dropped silently; place_frame still updates the description and
  // the caller's pose.
  if (frame < 0 || frame >= dicom_utility::table_frames()) return;
  for (int i = 0; i < 6; ++i)
    dicom_utility::dicom_pos[frame][i] = pose[i];
  dicom_utility::dicom_xscale[frame] = xspacing_mm;
  dicom_utility::dicom_yscale[frame] = yspacing_mm;
  dicom_utility::dicom_content[frame] = 0;
}

void place_frame(long frame, const float p[6], double xspacing_mm, double yspacing_mm, double thickness_cm,
                 bool eight_bit, float *pose) {
  dicom_t &dicom = dicom_utility::dicom;
  dicom_utility::dicom_has_pos = true;
  dicom.loaded = true;
  dicom.eight_bit = eight_bit;
  dicom.slice_thickness = thickness_cm;
  set_frame_entry(frame, p, xspacing_mm, yspacing_mm);
  if (pose) std::copy(p, p + 6, pose);
}

void background_test(unsigned short *pixels16, long width, long height) {
  const dicom_t &d = dicom_utility::dicom;
  background_describe(background_pixels(pixels16, width, height, d.slope, d.intercept));
}

background_found background_pixels(unsigned short *pixels16, long width, long height, double slope, double intercept) {
  const long n = width * height;
  // The corners are read unchecked, so width and height must be at least 1.
  const unsigned short m = pixels16[0];
  if (pixels16[width - 1] != m || pixels16[n - width] != m || pixels16[n - 1] != m) return {};
  // With slope 1 and intercept -1024, a corner value of 0 means -1024 and is kept as padding,
  // while 1024 means 0 and is replaced. Exactly -1000 still counts as air.
  if (m * slope + intercept > -1000) {
    // A background that is not air becomes the stored value that means 0:
    // stored 0 means -32768 in signed and float data, or the intercept in
    // scaled data, and the object may hold the corner value too.
    const unsigned short zero = stored_value_nearest(0, slope, intercept);
    for (long i = 0; i < n; ++i)
      if (pixels16[i] == m) pixels16[i] = zero;
    return {};
  }
  return {m, true};
}

void background_describe(const background_found &found) {
  dicom_t &d = dicom_utility::dicom;
  // Overwritten for each frame, with 0 when no padding was found, so the last frame described
  // decides the value that stays.
  d.padding = found.padding;
  if (found.air && d.units == "??") {
    d.units = "HU";
    res->RES_DICOM_UNITS->write_no_changeprocs(d.units);
  }
}

void write_frame_description(long width, long height, bool positions, const wxString &path) {
  res->RES_BUF_DICOM->write_no_changeprocs(true);
  res->RES_BUF_WIDTH->write_no_changeprocs(width);
  res->RES_BUF_HEIGHT->write_no_changeprocs(height);
  res->RES_POS_REC->write_no_changeprocs(positions);
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(path);
}

void write_no_calibration() {
  for (double_res_t *r :
       {res->RES_XTRANS, res->RES_YTRANS, res->RES_ZTRANS, res->RES_AZIMUTH, res->RES_ELEVATION, res->RES_ROLL})
    r->write_no_changeprocs(0);
}

void write_scale(double xscale_cm, double yscale_cm) {
  res->RES_XSCALE->write_no_changeprocs(xscale_cm);
  res->RES_YSCALE->write_no_changeprocs(yscale_cm);
}

void write_window(double centre, double width) {
  res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(centre);
  res->RES_DICOM_WIN_WIDTH->write_no_changeprocs(width);
}

void write_intensity() {
  res->RES_DICOM_HUM->write_no_changeprocs(dicom_utility::dicom.slope);
  res->RES_DICOM_HUB->write_no_changeprocs(dicom_utility::dicom.intercept);
  res->RES_DICOM_UNITS->write_no_changeprocs(dicom_utility::dicom.units);
}

void write_hub_hum_units() {
  res->RES_DICOM_HUB->write_no_changeprocs(dicom_utility::dicom.intercept);
  res->RES_DICOM_HUM->write_no_changeprocs(dicom_utility::dicom.slope);
  res->RES_DICOM_UNITS->write_no_changeprocs(dicom_utility::dicom.units);
}

void write_frames(long frames) { res->RES_BUF_FRAMES->write_no_changeprocs(frames); }

} // namespace reader_common
