// The NRRD reader under the reader protocol.

#include "volume/dicom_utility.h"
#include "volume/frame_job.h"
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

// What every read of the volume describes: the data's scale and kind.
void describe_volume(const nrrd_header &h) {
  dicom_t &dicom = dicom_utility::dicom;
  dicom.slope = 1;
  dicom.intercept = h.datasigned ? (h.databytes == 2 ? -32768 : -128) : 0;
  dicom.source = "NRRD";
  dicom.units = "??";
}

// A frame read's description of the frame before its pixels: its pose and
// table entry.
void place_frame(const nrrd_header &h, long frame, long index, float *pose) {
  dicom_utility::dicom.oriented = h.patient_coords;
  dicom_utility::dicom.padding = 0;
  float p[6];
  reader_common::slice_pose(h.offset, h.x, h.y, h.z, h.zscale, index, p);
  reader_common::place_frame(frame, p, h.xscale, h.yscale, h.zscale / 10, h.databytes == 1, pose);
}

// What a frame read says once its slice is read: false, after the refusal,
// when the slice is not all there.
bool slice_taken(bool read, const nrrd_header &h, const reader_common::background_found &found) {
  if (!read) {
    // The load names the file that ends early.
    dicom_utility::data_ended = true;
    fail(wxString());
    return false;
  }
  if (h.databytes == 2) reader_common::background_describe(found);
  return true;
}

// The result of a read that went through; the last frame of the load closes
// the file.
long read_result(long frame, const nrrd_header &h) {
  const long result = (long)(h.xpixels * h.ypixels);
  if (frame == reader_common::pending_frames() - 1) nrrd_state.close();
  return result;
}

// The background test's pixel half of a slice read whole.
reader_common::background_found background_of(bool read, const nrrd_header &h, unsigned short *pixels16) {
  if (!read || h.databytes != 2) return {};
  // dicom's slope is 1 and its intercept the offset of signed samples.
  return reader_common::background_pixels(pixels16, (long)h.xpixels, (long)h.ypixels, 1, h.datasigned ? -32768 : 0);
}

// A slice of a plain file read where it lies, on any thread.
struct nrrd_job final : raw_slice_job {
  nrrd_header header;
  bool read = false;
  reader_common::background_found found;

  void prepare() override {
    fault_in_frame(header.databytes == 1, header.xpixels * header.ypixels);
    file_slice_bytes bytes(*data, at);
    read = nrrd_land_slice(bytes, header, pixels16, pixels8);
    found = background_of(read, header, pixels16);
    ++raw_prepared;
  }
  long commit(float *pose) override {
    dicom_utility::data_ended = false;
    describe_volume(header);
    place_frame(header, frame, index, pose);
    if (!slice_taken(read, header, found)) return 0;
    return read_result(frame, header);
  }
};

} // namespace

std::unique_ptr<frame_job> nrrd_frame_job(const wxFileName &file, long frame, long index) {
  const wxString path = file.GetFullPath();
  const nrrd_header &h = nrrd_state.header;
  // A slice of another size than the frames is refused by the frame read.
  if (!is_regular_file(path) || h.xpixels != reader_common::pending_width() ||
      h.ypixels != reader_common::pending_height())
    return nullptr;
  auto job = std::make_unique<nrrd_job>();
  if (!nrrd_state.pass_slice(path, index, &job->at)) return nullptr;
  job->frame = frame;
  job->index = index;
  job->header = h;
  job->data = nrrd_state.plain_data;
  return job;
}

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
    // A frame read's data that end early are named by the load.
    data_ended = index >= 0;
    return fail(pixels16 ? wxString() : wxString("Unable to read data from NRRD file."));
  case nrrd_open_status::ok:
    break;
  }
  if (index < 0) return 1;

  const nrrd_header &h = nrrd_state.header;
  describe_volume(h);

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
    place_frame(h, frame, index, pose);
    // A slice of another size than the frames being filled is refused: its
    // buffers would otherwise be left as they were and taken for data.
    if (h.xpixels != pending_width() || h.ypixels != pending_height())
      return fail(wxString::Format("The NRRD file '%s' holds slices of %lld x %lld pixels, not %ld x %ld.",
                                   file.GetFullName(), (long long)h.xpixels, (long long)h.ypixels, pending_width(),
                                   pending_height()));
    const bool read = nrrd_state.read_slice(pixels16, pixels8);
    if (!slice_taken(read, h, background_of(read, h, pixels16))) return -1;
  }
  return read_result(frame, h);
}
