#pragma once
// One frame of a load read in two halves, whatever reader took the file, so
// that a load reads and converts its frames on every core with the result of
// one thread: prepare fills the frame's buffers and touches nothing shared
// (any thread); commit gives what the reader protocol's frame read would have
// given (the description of the data, the tables, the log, the result), on
// the loading thread in frame order.

#include <wx/filename.h>

#include <atomic>
#include <cstdint>
#include <memory>

struct frame_job {
  virtual ~frame_job() = default;
  unsigned short *pixels16 = nullptr;
  unsigned char *pixels8 = nullptr;
  // Any thread, once the buffers are set.
  virtual void prepare() = 0;
  // The loading thread, in frame order: read_dicom_data's result for the
  // frame; pose receives the frame's pose when it has one.
  virtual long commit(float *pose) = 0;

  // How many jobs of raw volume files (NIfTI, Analyze, NRRD, MetaImage,
  // TIFF) have been prepared: lets tests see which way a load went.
  static std::atomic<long> raw_prepared;

protected:
  // Before a raw slice lands: the pages of the buffer it fills (pixels8 for
  // 8-bit frames, else pixels16), faulted in at once.
  void fault_in_frame(bool eight_bit, int64_t pixels);
};

class raw_file;

// A slice of a raw volume file, read where it lies.
struct raw_slice_job : frame_job {
  long frame = 0, index = 0;
  std::shared_ptr<const raw_file> data;
  int64_t at = 0; // where the slice's samples begin in data
};

// After frame 0 of a load: the job for frame `frame` (index as for
// read_dicom_data; its buffers still to be set) when the reader that took the
// file reads that frame in halves; null when the frame must go through
// read_dicom_data.
std::unique_ptr<frame_job> frame_job_for(const wxFileName &file, long frame, long index);

// The jobs of each reader that reads in halves, for frame_job_for: null when
// the reader's own frame read must take the frame.
std::unique_ptr<frame_job> hdr_frame_job(const wxFileName &file, long frame, long index);
std::unique_ptr<frame_job> nrrd_frame_job(const wxFileName &file, long frame, long index);
std::unique_ptr<frame_job> mhd_frame_job(const wxFileName &file, long frame, long index);
std::unique_ptr<frame_job> image_frame_job_for(const wxFileName &file, const wxFileName &name, long frame, long index);
