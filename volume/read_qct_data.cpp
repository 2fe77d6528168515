// The QCT reader under the reader protocol. Nothing is kept between calls;
// every failed check answers 0 without a message, and a frame whose pixels
// cannot be read fails with -1.

#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/qct_file.h"
#include "volume/reader_common.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <algorithm>

long dicom_utility::read_qct_data(wxFileName file, long frame, long index, unsigned short *pixels16, float *pose) {
  using namespace reader_common;
  const wxString path = file.GetFullPath();
  qct_info q;
  if (!read_qct_record(path, index, &q)) {
    // A later frame's record the file no longer holds: it was cut while the
    // load read it. The file stays this reader's (-1), and the load ends.
    if (frame >= 1 && pixels16 && is_qct) {
      data_ended = true;
      return -1;
    }
    return 0;
  }
  if (index < 0) return 1;
  const qct_record &r = q.record;

  dicom.slope = 1;
  dicom.intercept = -1000;
  dicom.source = "QCT";
  dicom.units = "HU";

  if (pixels16) {
    dicom.oriented = false;
    const float p[6] = {0, 0, r.position / 10, 0, 0, 0};
    place_frame(frame, p, r.xspacing, r.yspacing, r.thickness / 10, false, pose);
    if (frame == 0)
      res->RES_ALERT_STRING->write_no_changeprocs(wxString::Format(
          "Scanned on %02d/%02d/%04d, DOB %02d/%02d/%04d", qct_day(q.scan_date), qct_month(q.scan_date),
          qct_year(q.scan_date), qct_day(q.birth_date), qct_month(q.birth_date), qct_year(q.birth_date)));
    // A record of another size than the frames being filled, or pixels cut
    // short, fail the frame: its buffer would otherwise be taken for data.
    // The file stays this reader's (-1), so the frames after it still come here.
    if (r.width != pending_width() || r.height != pending_height() || r.height <= 0) return -1;
    if (!read_qct_pixels(path, r, pixels16)) {
      data_ended = true;
      return -1;
    }
  } else {
    // The file must hold the first slice's pixels: buffers of the size its
    // record claims are made only for a file that could fill one.
    int64_t end;
    if (!volume_limits::checked_add(r.pixels_at, 2 * (int64_t)r.width * r.height, &end) || file_size_of(path) < end)
      return 0;
    write_frame_description(r.width, r.height, true, path);
    write_scale(r.xspacing / 10, r.yspacing / 10);
    write_no_calibration();
    write_intensity();
    write_frames((long)(q.slices - q.first));
  }
  return (long)r.width * r.height;
}
