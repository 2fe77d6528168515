/*
 * Hands the volume readers to the frames-file loader as a set of callbacks. Small adapters give
 * the readers the signatures the hooks need, and readers that already fit are passed directly. A
 * frame can be read in one call, or as a job prepared into the caller's buffers and then
 * committed.
 */
#include "volume/image_frame_hooks.h"

#include "core/dynabuf.h"
#include "resources/frames_file.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/folder_places.h"
#include "volume/frame_job.h"
#include "volume/frame_scales.h"
#include "volume/recorded_frame_files.h"

#include <numeric>

namespace {

long read_image_frame(const wxString &path, long frame, long index, unsigned short *pixels16, unsigned char *pixels8) {
  return dicom_utility::read_dicom_data(wxFileName(path), frame, index, pixels16, pixels8, nullptr);
}
// This and the source come from the shared dicom_utility::dicom, not from a path, so they tell
// what that object holds at the time of the call.
bool image_eight_bit() { return dicom_utility::dicom.eight_bit; }
wxString image_source() { return dicom_utility::dicom.source; }

// A frame read in halves, for the data file's loader.
struct reader_image_job final : image_frame_job {
  std::unique_ptr<frame_job> job;
  // The wrapped job gets its buffers only here, so prepare has to come before commit.
  void prepare(unsigned short *pixels16, unsigned char *pixels8) override {
    job->pixels16 = pixels16;
    job->pixels8 = pixels8;
    job->prepare();
  }
  long commit() override { return job->commit(nullptr); }
};

std::unique_ptr<image_frame_job> image_job(const wxString &path, long frame, long index) {
  std::unique_ptr<frame_job> job = frame_job_for(wxFileName(path), frame, index);
  // Null is passed on, as a wrapper without a job would fail in prepare.
  if (!job) return nullptr;
  auto j = std::make_unique<reader_image_job>();
  j->job = std::move(job);
  return j;
}

// The frames read in order from frame 0, each at its own load position.
void settle_image_frames(const wxString &path) {
  std::vector<long> positions(bufp->images.size());
  std::iota(positions.begin(), positions.end(), 0L);
  settle_frame_scales(positions, path, true);
}

} // namespace

void install_image_frame_hooks() {
  // The list is positional: its order has to match the members of the hooks' type.
  set_image_frame_hooks({read_image_frame, image_eight_bit, image_source, dicom_utility::frames_held, image_job,
                         settle_frame_files, unread_frame_reason, dicom_close_open_file, settle_image_frames});
}
