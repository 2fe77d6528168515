// The NRRD reader under the reader protocol.

#include "volume/dicom_utility.h"
#include "volume/nrrd_reader.h"
#include "volume/reader_common.h"
#include "volume/volume_stream.h"

#include <wx/log.h>

#include <algorithm>

namespace {

nrrd_reader nrrd_state;

long fail(const wxString &message) {
  nrrd_state.close();
  if (!message.empty()) wxLogWarning("%s", message);
  return -1;
}

} // namespace

long dicom_utility::read_nrrd_data(wxFileName file, long frame, long index, unsigned short *pixels16,
                                   unsigned char *pixels8, float *pose) {
  using namespace reader_common;
  const wxString path = file.GetFullPath();
  if (!is_regular_file(path)) return 0;

  switch (nrrd_state.open_at(path, index)) {
  case nrrd_open_status::not_format:
    return 0;
  case nrrd_open_status::refused:
    return fail(wxString()); // the header reading has warned
  case nrrd_open_status::read_failed:
    data_ended = index >= 0;
    return fail("Unable to read data from NRRD file.");
  case nrrd_open_status::ok:
    break;
  }
  if (index < 0) return 1;

  const nrrd_header &h = nrrd_state.header;
  dicom.slope = 1;
  dicom.intercept = h.datasigned ? (h.databytes == 2 ? -32768 : -128) : 0;
  dicom.source = "NRRD";
  dicom.units = "??";

  if (!pixels16) {
    write_frame_description((long)h.xpixels, (long)h.ypixels, true, path);
    write_scale(h.xscale / 10, h.yscale / 10);
    write_no_calibration();
    if (h.databytes == 2)
      write_window(2000, 4000);
    else
      write_window(127, 256);
    write_intensity();
    write_frames((long)h.frames);
  } else {
    dicom_has_pos = true;
    dicom.loaded = true;
    dicom.eight_bit = h.databytes == 1;
    dicom.oriented = h.patient_coords;
    dicom.padding = 0;
    dicom.slice_thickness = h.zscale / 10;
    float p[6];
    slice_pose(h.offset, h.x, h.y, h.z, h.zscale, index, p);
    set_frame_entry(frame, p, h.xscale, h.yscale);
    if (pose) std::copy(p, p + 6, pose);

    // A slice of another size than the frames being filled is refused: its
    // buffers would otherwise be left as they were and taken for data.
    if (h.xpixels != pending_width() || h.ypixels != pending_height())
      return fail(wxString::Format("The NRRD file '%s' holds slices of %lld x %lld pixels, not %ld x %ld.",
                                   file.GetFullName(), (long long)h.xpixels, (long long)h.ypixels, pending_width(),
                                   pending_height()));
    if (!nrrd_state.read_slice(pixels16, pixels8)) {
      data_ended = true;
      return fail("Unable to read data from NRRD file.");
    }
    if (h.databytes == 2) background_test(pixels16, (long)h.xpixels, (long)h.ypixels);
  }

  const long result = (long)(h.xpixels * h.ypixels);
  if (frame == pending_frames() - 1) nrrd_state.close();
  return result;
}
