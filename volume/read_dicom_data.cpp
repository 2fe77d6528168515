#include "resources/res_catalogue.h"
#include "volume/dicom_frame_read.h"
#include "volume/dicom_utility.h"
#include "volume/document_images.h"
#include "volume/frame_identity.h"
#include "volume/frame_scales.h"
#include "volume/reader_common.h"

#include <wx/log.h>

#include <algorithm>
#include <new>

namespace {

// The file that holds frame `index`, by the name-for-index rule; multi_frame:
// none does, so the file given is read as one holding several frames.
wxString file_of_frame(const wxFileName &file, long index, bool numbered, bool *multi_frame) {
  const bool alone = !dicom_utility::multi_frame_file.empty() && file.GetFullPath() == dicom_utility::multi_frame_file;
  const wxString name = dicom_utility::name_for_index(file.GetFullPath(), index, numbered && !alone);
  *multi_frame = !wxFileName::IsFileReadable(name);
  return *multi_frame ? file.GetFullPath() : name;
}

} // namespace

void dicom_utility::size_tables(long n) {
  std::vector<dicom_pose>().swap(dicom_pos);
  std::vector<double>().swap(dicom_xscale);
  std::vector<double>().swap(dicom_yscale);
  std::vector<long>().swap(dicom_content);
  if (res) frame_file_list_t().swap(*res->RES_FRAME_FILE->value);
  if (n <= 0) return;
  try {
    dicom_pos.resize(n);
    dicom_xscale.resize(n);
    dicom_yscale.resize(n);
    dicom_content.resize(n);
    if (res) res->RES_FRAME_FILE->value->assign((size_t)n, frame_file());
  } catch (const std::bad_alloc &) {
    // A frame count no memory can hold: no tables, so no frame entry is written.
    wxLogError("Not enough memory for the frame tables of %ld frames.", n);
    size_tables(0);
  }
}

long dicom_utility::read_with(const volume_readers &readers, wxFileName file, long frame, long index,
                              unsigned short *pixels16, unsigned char *pixels8, float *pose) {
  data_ended = false;
  frame_refused = false;
  if (frame == 0) {
    size_tables(res->RES_BUF_FRAMES->pending_value);
    frame_scales_begin();
  }

  if (frame == -1 || (frame == 0 && !set_checked)) {
    ++load_number;
    checked_seriesuid.clear();
    checked_size = 0;
    checked_xscale = 0;
    checked_yscale = 0;
    multi_frame_file.clear();
    dicom.loaded = false;
    dicom.oriented = false;
    dicom.source = "Unknown";
    dicom.units = "??";
  }
  if (frame == -1)
    set_checked = true;
  else if (frame == 0)
    set_checked = false;

  // The format readers recognise their files by content. A header read and
  // frame 0 offer the file to all of them; later frames and classification
  // only to the one that took the file last, so no other opens it again.
  const bool all = frame == -1 || frame == 0;
  auto offer = [&](bool &flag, auto call, long *result) {
    if (!all && !flag) return false;
    long r = call();
    flag = r != 0;
    if (r == 0) return false;
    *result = std::max(r, 0L);
    return true;
  };
  long result = 0;
  if (offer(
          is_qct, [&] { return readers.qct(file, frame, index, pixels16, pose); }, &result))
    return result;
  if (offer(
          is_mhd, [&] { return readers.mhd(file, frame, index, pixels16, pixels8, pose); }, &result))
    return result;
  if (offer(
          is_nrrd, [&] { return readers.nrrd(file, frame, index, pixels16, pixels8, pose); }, &result))
    return result;
  if (offer(
          is_hdr, [&] { return readers.hdr(file, frame, index, pixels16, pixels8, pose); }, &result))
    return result;

  bool multi_frame = false;
  const wxString name = file_of_frame(file, index, pixels16 != nullptr, &multi_frame);

  // The frames before were images: a file of their run that reads as
  // nothing now was cut short, or changed, while the load went on.
  const bool images_before = frame >= 1 && is_image && (pixels16 || pixels8);
  if (frame < 1 || is_image) {
    long r = readers.image(file, wxFileName(name), frame, index, 1, pixels16, pixels8, pose);
    is_image = r != 0;
    // The file read is the one the frames come from (a file of several pages)
    // or, of a folder or numbered run, the frame's own file.
    if (r > 0 && frame >= 0 && (pixels16 || pixels8))
      note_image_frame_file(frame, file.GetFullPath(), name, index,
                            samples_pixels(pixels16, pixels8, r, !dicom_utility::dicom.eight_bit));
    if (r != 0) return std::max(r, 0L);
  }
  const long r = readers.dicom(wxFileName(name), frame, index, pixels16, pixels8, pose, multi_frame);
  if (r == 0 && images_before) data_ended = true;
  return r;
}

wxString dicom_utility::frame_file_name(const wxFileName &file, long index) {
  // A volume's frames lie in its data file: the header itself, or the
  // detached file it names.
  if (is_qct || is_mhd || is_nrrd || is_hdr) {
    const wxString path = file.GetFullPath();
    // A compressed NIfTI file holds its samples itself (pairs are not read
    // compressed): it is not opened again to be named.
    if (is_hdr && file.GetExt().IsSameAs("gz", false)) return path;
    const std::vector<wxString> files = volume_files(path);
    return files.empty() ? path : files.back();
  }
  bool multi_frame = false;
  return file_of_frame(file, index, true, &multi_frame);
}

std::unique_ptr<frame_job> frame_job_for(const wxFileName &file, long frame, long index) {
  // Later frames go to the reader that took frame 0, as read_dicom_data
  // offers them.
  using du = dicom_utility;
  if (frame < 1 || du::is_qct) return nullptr;
  if (du::is_mhd) return mhd_frame_job(file, frame, index);
  if (du::is_nrrd) return nrrd_frame_job(file, frame, index);
  if (du::is_hdr) return hdr_frame_job(file, frame, index);
  if (du::is_image) {
    bool multi_frame = false;
    return image_frame_job_for(file, wxFileName(file_of_frame(file, index, true, &multi_frame)), frame, index);
  }
  auto job = std::make_unique<dicom_frame_job>();
  if (!dicom_job_for(file, frame, index, job.get())) return nullptr;
  return job;
}

bool dicom_job_for(const wxFileName &file, long frame, long index, dicom_frame_job *job) {
  // Later frames go to the reader that took frame 0; only the DICOM one reads
  // in two halves.
  if (frame < 1 || dicom_utility::is_qct || dicom_utility::is_mhd || dicom_utility::is_nrrd || dicom_utility::is_hdr ||
      dicom_utility::is_image)
    return false;
  // As read_dicom_data names it to the DICOM reader.
  job->name = wxFileName(file_of_frame(file, index, true, &job->multi_frame)).GetFullPath();
  job->frame = frame;
  job->index = index;
  job->width = reader_common::pending_width();
  job->height = reader_common::pending_height();
  job->refs = dicom_current_references();
  return true;
}
