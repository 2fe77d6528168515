// The MetaImage reader under the reader protocol. Nothing is kept between
// calls: every call parses the header again.

#include "volume/dicom_utility.h"
#include "volume/mhd_header.h"
#include "volume/reader_common.h"
#include "volume/volume_stream.h"

#include <wx/log.h>

#include <algorithm>

long dicom_utility::read_mhd_data(wxFileName file, long frame, long index, unsigned short *pixels16,
                                  unsigned char *pixels8, float *pose) {
  using namespace reader_common;
  mhd_header h;
  switch (read_mhd_header(file.GetFullPath(), index, &h)) {
  case mhd_status::not_format:
  case mhd_status::incomplete:
    return 0;
  case mhd_status::not_image:
  case mhd_status::refused:
    return -1;
  case mhd_status::ok:
    break;
  }
  if (index < 0) return 1;
  // Only a regular file: a folder, device or pipe named by the header is no data.
  if (!is_regular_file(h.data_file)) {
    wxLogWarning("The MHD file '%s' gives ElementDataFile = %s, which does not exist or is not a single file.",
                 file.GetFullName(), h.data_name);
    return -1;
  }

  dicom.slope = 1;
  // Signed samples are held in offset form: 32768 (16-bit) or 128 (8-bit) on.
  dicom.intercept = h.met_short ? -32768 : h.met_char ? -128 : 0;
  dicom.source = "MHD";
  dicom.units = "??";

  if (!pixels16) {
    write_frame_description((long)h.width, (long)h.height, true, file.GetFullPath());
    write_scale(h.spacing[0] / 10, h.spacing[1] / 10);
    write_no_calibration();
    if (h.bytes == 2)
      write_window(2000, 4000);
    else
      write_window(127, 256);
    write_intensity();
    write_frames((long)h.frames);
    return (long)(h.width * h.height);
  }

  dicom_has_pos = true;
  dicom.loaded = true;
  dicom.oriented = false;
  dicom.eight_bit = h.bytes == 1;
  dicom.padding = 0;
  dicom.slice_thickness = h.spacing[2] / 10;
  float p[6];
  slice_pose(vertex3d(h.offset[0], h.offset[1], h.offset[2]), h.x, h.y, h.z, h.spacing[2], index, p);
  set_frame_entry(frame, p, h.spacing[0], h.spacing[1]);
  if (pose) std::copy(p, p + 6, pose);

  // A slice of another size, or a data file that ends early, fails the frame:
  // its buffers would otherwise be taken for data.
  if (h.width != pending_width() || h.height != pending_height()) {
    wxLogWarning("The MHD file '%s' holds slices of %lld x %lld pixels, not %ld x %ld.", file.GetFullName(),
                 (long long)h.width, (long long)h.height, pending_width(), pending_height());
    return -1;
  }
  switch (read_mhd_slice(h, index, pixels16, pixels8)) {
  case mhd_read::no_file:
    return 0;
  case mhd_read::short_data:
    data_ended = (h.bytes == 1 ? (void *)pixels8 : (void *)pixels16) != nullptr;
    wxLogWarning("Unable to read data from MHD file.");
    return -1;
  case mhd_read::ok:
    break;
  }
  return (long)(h.width * h.height);
}
