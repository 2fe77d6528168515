// The NIfTI-1, NIfTI-2 and Analyze 7.5 reader under the reader protocol.

#include "volume/dicom_utility.h"
#include "volume/frame_job.h"
#include "volume/frame_scales.h"
#include "volume/geometry_rule.h"
#include "volume/nifti_reader.h"
#include "volume/reader_common.h"
#include "volume/volume_stream.h"

#include <wx/log.h>

#include <algorithm>

namespace {

// One reader state for the whole process: slices are delivered in order from
// the one open stream.
nifti_reader hdr_reader;

long refuse(const wxString &message) {
  hdr_reader.close();
  wxLogWarning("%s", message);
  return -1;
}

// What every read of the volume describes: the data's scale and kind.
void describe_volume(const nifti_info &in) {
  dicom_t &dicom = dicom_utility::dicom;
  dicom.slope = in.hum;
  dicom.intercept = in.hub;
  if (in.earlier_hum != in.hum || in.earlier_hub != in.hub) frame_scale_earlier(in.earlier_hum, in.earlier_hub);
  if (in.turned8) frame_scale_earlier(in.unturned_hum, in.unturned_hub);
  dicom.source = in.nii ? "NIfTI" : "Analyze";
  dicom.units = "??";
  dicom.oriented = in.oriented;
}

// A frame read's description of the frame before its pixels: its pose and
// table entry.
void place_frame(const nifti_info &in, long frame, long index, float *pose) {
  if (in.datasize == 1) dicom_utility::dicom.padding = 0;
  float p[6];
  reader_common::pose_from_axes(in.offset + in.nz * (index * in.zscale), in.nx, in.ny, p);
  reader_common::place_frame(frame, p, in.xscale * 10, in.yscale * 10, in.zscale, in.datasize == 1, pose);
}

// What a frame read says once its slice is read: false, after the refusal,
// when the slice is not all there.
bool slice_taken(const nifti_slice_result &r, const nifti_info &in, const reader_common::background_found &found) {
  if (!r.ok) {
    // The load names the file that ends early.
    dicom_utility::data_ended = true;
    hdr_reader.close();
    return false;
  }
  if (r.out_of_range)
    wxLogWarning("Some values were out of range when loading 32-bit NIfTI or Analyze file to 16-bit.");
  if (in.datasize != 1) reader_common::background_describe(found);
  return true;
}

// The result of a read that went through: the frame's pixels; the last frame
// of the load closes the file.
long read_result(long frame, const nifti_info &in) {
  const long result = (long)(in.xpixels * in.ypixels);
  if (frame == reader_common::pending_frames() - 1) hdr_reader.close();
  return result;
}

// A slice of a plain file read where it lies, on any thread.
struct hdr_job final : raw_slice_job {
  nifti_info info;
  std::shared_ptr<const std::vector<unsigned short>> turned;
  nifti_slice_result read;
  reader_common::background_found found;

  void prepare() override {
    fault_in_frame(info.datasize == 1, info.xpixels * info.ypixels);
    file_slice_bytes bytes(*data, at);
    read = nifti_land_slice(bytes, info, turned ? turned->data() : nullptr, pixels16, pixels8);
    // dicom's slope and intercept are the header's when the test is described.
    if (read.ok && info.datasize != 1)
      found = reader_common::background_pixels(pixels16, (long)info.xpixels, (long)info.ypixels, info.hum, info.hub);
    ++raw_prepared;
  }
  long commit(float *pose) override {
    dicom_utility::data_ended = false;
    describe_volume(info);
    place_frame(info, frame, index, pose);
    if (!slice_taken(read, info, found)) return 0;
    return read_result(frame, info);
  }
};

} // namespace

std::unique_ptr<frame_job> hdr_frame_job(const wxFileName &file, long frame, long index) {
  const wxString path = file.GetFullPath();
  const nifti_info &in = hdr_reader.info;
  // A slice of another size than the frames is refused by the frame read.
  if (!is_regular_file(path) || in.xpixels != reader_common::pending_width() ||
      in.ypixels != reader_common::pending_height())
    return nullptr;
  auto job = std::make_unique<hdr_job>();
  if (!hdr_reader.pass_slice(path, index, &job->at)) return nullptr;
  job->frame = frame;
  job->index = index;
  job->info = in;
  job->data = hdr_reader.plain_data;
  job->turned = hdr_reader.turned;
  return job;
}

long dicom_utility::read_hdr_data(wxFileName file, long frame, long index, unsigned short *pixels16,
                                  unsigned char *pixels8, float *pose) {
  using namespace reader_common;
  const wxString path = file.GetFullPath();
  if (!is_regular_file(path)) return 0;

  const nifti_open_status st = hdr_reader.open_at(path, index, pending_frames(), true);
  switch (st) {
  case nifti_open_status::not_format:
    return 0;
  case nifti_open_status::no_magic:
    // A header of their size without their marks is named only in a file
    // named as theirs; any other file is left to the other readers.
    if (!nifti_header_name(file.GetFullName())) return 0;
    return refuse(nifti_refusal(st, hdr_reader, file.GetFullName()));
  case nifti_open_status::read_failed:
    // A frame read's data that end early are named by the load.
    data_ended = true;
    if (pixels16) {
      hdr_reader.close();
      return -1;
    }
    return refuse(nifti_refusal(st, hdr_reader, file.GetFullName()));
  case nifti_open_status::ok:
    break;
  default:
    return refuse(nifti_refusal(st, hdr_reader, file.GetFullName()));
  }
  if (index < 0) return 1;

  const nifti_info &in = hdr_reader.info;
  // Said once a load, as the samples are surveyed.
  if (hdr_reader.surveyed_now) {
    const nifti_survey &sv = hdr_reader.survey;
    if (sv.lost)
      wxLogWarning("The NIfTI or Analyze file '%s' holds values from %s to %s, which 16-bit storage cannot hold "
                   "whole: they are kept in steps of %s.",
                   file.GetFullName(), number_text(sv.lo), number_text(sv.hi), number_text(in.hum));
    if (sv.not_finite == 1)
      wxLogWarning("The NIfTI or Analyze file '%s' holds 1 voxel that is not a number (NaN or infinite): it is read "
                   "as 0.",
                   file.GetFullName());
    else if (sv.not_finite > 1)
      wxLogWarning("The NIfTI or Analyze file '%s' holds %lld voxels that are not numbers (NaN or infinite): they are "
                   "read as 0.",
                   file.GetFullName(), (long long)sv.not_finite);
  }
  describe_volume(in);

  if (!pixels16) {
    if (in.bitpix_unfit)
      wxLogWarning("The NIfTI or Analyze file '%s' gives bitpix %d, which does not fit its datatype %d of %lld-bit "
                   "samples: they are read as its datatype gives them.",
                   file.GetFullName(), in.bitpix, in.datatype, (long long)(8 * in.datasize));
    if (in.scale_unusable)
      wxLogWarning("The intensity scale of the NIfTI file '%s' is not a finite number; the file is read unscaled.",
                   file.GetFullName());
    if (in.negative_pixdim > 0)
      wxLogWarning(
          "The NIfTI or Analyze file '%s' gives a negative voxel size, pixdim[%d] = %s; its magnitude is used.",
          file.GetFullName(), in.negative_pixdim, number_text(in.negative_value));
    if (in.forms_disagree)
      wxLogWarning("The qform and the sform of the NIfTI file '%s' place its voxels apart; the %s is used.",
                   file.GetFullName(), in.by_sform ? "sform" : "qform");
    if (in.window_unusable)
      wxLogWarning("The display window of the NIfTI file '%s' (cal_min, cal_max) is not a finite number; the default "
                   "window is used.",
                   file.GetFullName());
    write_frame_description((long)in.xpixels, (long)in.ypixels, true, path);
    write_no_calibration();
    write_scale(in.xscale, in.yscale);
    write_frames((long)in.frames);
    if (in.datasize == 1) {
      write_window(127, 256);
    } else {
      const double lo = in.hub, hi = 65535 * in.hum + in.hub;
      double winw = in.winw, winc = in.winc;
      if (winw > hi - lo) winw = hi - lo;
      if (winc < lo || winc > hi) winc = (lo + hi) / 2;
      write_window(winc, winw);
    }
    write_hub_hum_units();
  } else {
    place_frame(in, frame, index, pose);
    // A slice of another size than the frames being filled is refused: its
    // buffers would otherwise be left as they were and taken for data.
    if (in.xpixels != pending_width() || in.ypixels != pending_height())
      return refuse(wxString::Format(
          "The NIfTI or Analyze file '%s' holds slices of %lld x %lld pixels, not %ld x %ld.", file.GetFullName(),
          (long long)in.xpixels, (long long)in.ypixels, pending_width(), pending_height()));
    const nifti_slice_result r = hdr_reader.read_slice(pixels16, pixels8);
    background_found found;
    if (r.ok && in.datasize != 1)
      found = background_pixels(pixels16, (long)in.xpixels, (long)in.ypixels, in.hum, in.hub);
    if (!slice_taken(r, in, found)) return -1;
  }
  return read_result(frame, in);
}
