// The MetaImage reader under the reader protocol. Nothing is kept between
// calls: every call parses the header again.

#include "volume/dicom_utility.h"
#include "volume/frame_job.h"
#include "volume/mhd_header.h"
#include "volume/raw_file.h"
#include "volume/reader_common.h"
#include "volume/volume_stream.h"

#include <wx/log.h>

#include <algorithm>
#include <memory>

namespace {

// What every read of the volume describes: the data's scale and kind.
void describe_volume(const mhd_header &h) {
  dicom_t &dicom = dicom_utility::dicom;
  dicom.slope = 1;
  // Signed samples are held in offset form: 32768 (16-bit) or 128 (8-bit) on.
  dicom.intercept = h.met_short ? -32768 : h.met_char ? -128 : 0;
  dicom.source = "MHD";
  dicom.units = "??";
}

// A frame read's description of the frame before its pixels: its pose and
// table entry.
void place_frame(const mhd_header &h, long frame, long index, float *pose) {
  dicom_utility::dicom.oriented = false;
  dicom_utility::dicom.padding = 0;
  float p[6];
  reader_common::slice_pose(vertex3d(h.offset[0], h.offset[1], h.offset[2]), h.x, h.y, h.z, h.spacing[2], index, p);
  reader_common::place_frame(frame, p, h.spacing[0], h.spacing[1], h.spacing[2] / 10, h.bytes == 1, pose);
}

// The result of a frame read whose slice was read, or came up short.
long read_result(const mhd_header &h, bool read, bool buffers) {
  if (read) return (long)(h.width * h.height);
  // Data that end early are named by the load.
  dicom_utility::data_ended = buffers;
  if (!buffers) wxLogWarning("Unable to read data from MHD file.");
  return -1;
}

// The data file's size as the load found it. Samples that end with the file
// (HeaderSize -1) are placed from it once a load: a file cut, or written on,
// while the load reads it must move no slice.
struct measured_data {
  long load = -1;
  wxString path;
  int64_t bytes = -1;
} measured;

void set_data_bytes(mhd_header *h) {
  if (measured.load != dicom_utility::load_number || measured.path != h->data_file)
    measured = {dicom_utility::load_number, h->data_file, file_size_of(h->data_file)};
  h->data_bytes = measured.bytes;
}

// The data file the jobs of a load read, while any of them holds it.
std::weak_ptr<const raw_file> kept_data;
wxString kept_data_path;

// A slice read where it lies, on any thread.
struct mhd_job final : raw_slice_job {
  mhd_header header;
  bool read = false;

  void prepare() override {
    fault_in_frame(header.bytes == 1, header.width * header.height);
    file_slice_bytes bytes(*data, at);
    read = mhd_land_slice(bytes, header, pixels16, pixels8);
    ++raw_prepared;
  }
  long commit(float *pose) override {
    dicom_utility::data_ended = false;
    describe_volume(header);
    place_frame(header, frame, index, pose);
    return std::max(read_result(header, read, true), 0L);
  }
};

} // namespace

std::unique_ptr<frame_job> mhd_frame_job(const wxFileName &file, long frame, long index) {
  auto job = std::make_unique<mhd_job>();
  mhd_header &h = job->header;
  {
    // A header refused now is refused, and said so, by the frame read that
    // takes the frame instead.
    wxLogNull quiet;
    if (read_mhd_header(file.GetFullPath(), index, &h) != mhd_status::ok) return nullptr;
  }
  set_data_bytes(&h);
  // A slice of another size than the frames is refused by the frame read.
  if (!is_regular_file(h.data_file) || h.width != reader_common::pending_width() ||
      h.height != reader_common::pending_height() || !mhd_slice_start(h, index, &job->at))
    return nullptr;
  job->data = kept_data_path == h.data_file ? kept_data.lock() : nullptr;
  if (!job->data) {
    job->data = raw_file::open(h.data_file);
    if (!job->data) return nullptr;
    kept_data = job->data;
    kept_data_path = h.data_file;
  }
  job->frame = frame;
  job->index = index;
  return job;
}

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
  set_data_bytes(&h);
  // Only a regular file: a folder, device or pipe named by the header is no data.
  if (!is_regular_file(h.data_file)) {
    wxLogWarning("The MHD file '%s' gives ElementDataFile = %s, which does not exist or is not a single file.",
                 file.GetFullName(), h.data_name);
    return -1;
  }

  describe_volume(h);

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

  place_frame(h, frame, index, pose);
  // A slice of another size, or a data file that ends early, fails the frame:
  // its buffers would otherwise be taken for data.
  if (h.width != pending_width() || h.height != pending_height()) {
    wxLogWarning("The MHD file '%s' holds slices of %lld x %lld pixels, not %ld x %ld.", file.GetFullName(),
                 (long long)h.width, (long long)h.height, pending_width(), pending_height());
    return -1;
  }
  const mhd_read r = read_mhd_slice(h, index, pixels16, pixels8);
  if (r == mhd_read::no_file) return 0;
  return read_result(h, r == mhd_read::ok, (h.bytes == 1 ? (void *)pixels8 : (void *)pixels16) != nullptr);
}
