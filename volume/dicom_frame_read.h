#pragma once
// A DICOM frame read in two halves, so that a load can read and decode frames
// on several threads with the result of one: dicom_prepare_frame maps, parses
// and decodes into the caller's buffers and touches nothing shared (any
// thread); dicom_commit_frame makes the series checks, the table entries, the
// description of the loaded data and the warnings, in frame order, on the
// thread that owns the log. A read made of both is the frame read of
// dicom_utility::read_dicom_file.

#include "volume/dicom_pixels.h"
#include "volume/dicom_pose.h"
#include "volume/frame_job.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

// The series reference values as they stand when a frame's read starts.
struct dicom_references {
  std::string series_uid; // empty: not yet set
  long size = 0;          // rows x columns, 0: not yet set
  double xscale = 0, yscale = 0;
};
dicom_references dicom_current_references();

struct dicom_frame_read {
  wxString path;
  long index = 0;
  bool multi_frame = false; // read as one file holding several frames
  bool mapped = false;
  dicom_parse_result parsed = dicom_parse_result::no_pixel_data;
  bool cut = false;     // the file ends before its frame's pixels end
  bool refused = false; // sizes or frame count beyond what can be loaded
  wxString warning;     // logged when the read is committed
  dicom_intensity in;
  // The values the series checks need.
  bool file_multi_frame = false; // the file itself holds several frames
  std::string series_uid;
  // What tells its image from any other: the SOP Instance UID, else (empty)
  // the file's size and the hash of its bytes.
  std::string sop_uid;
  long long bytes = -1;
  uint32_t hash = 0;
  long long pixels = -1; // what the frame holds: its pixels as the file stores them (frame_file)
  int rows = 0, columns = 0;
  bool spacing_known = false;
  double xscale = 0, yscale = 0; // mm
  long content_time = 0;
  double slice_thickness = 0;      // mm
  std::string orientation_refused; // an Image Orientation (Patient) taken as rows along x, columns along y
  bool eight_bit_without_buffer = false;
  // The decode, made only when the frame can pass the checks.
  bool decoded = false;
  dicom_pixel_status status = dicom_pixel_status::ok;
  bool eight_bit = false;
  dicom_pose_kind pose_kind = dicom_pose_kind::none;
  float pose[6] = {0, 0, 0, 0, 0, 0};
  unsigned short padding = 0;
};

// Reads frame `index` of the file at path into pixels16/pixels8 (width x
// height each) when its header matches the buffers and can pass the checks
// against refs.
dicom_frame_read dicom_prepare_frame(const wxString &path, long index, bool multi_frame, long width, long height,
                                     const dicom_references &refs, unsigned short *pixels16, unsigned char *pixels8);
// The frame read's result for load position `frame`: width x height, 0 when
// the frame is not taken. pose receives the frame's pose when it has one.
long dicom_commit_frame(const dicom_frame_read &r, long frame, float *pose);

// One frame of a load whose frames the DICOM reader takes, read in the two
// halves: made on the loading thread in frame order, prepared on any thread,
// committed on the loading thread in frame order.
struct dicom_frame_job final : frame_job {
  wxString name;
  bool multi_frame = false;
  long frame = 0, index = 0, width = 0, height = 0;
  dicom_references refs;
  dicom_frame_read read;

  void prepare() override {
    read = dicom_prepare_frame(name, index, multi_frame, width, height, refs, pixels16, pixels8);
  }
  long commit(float *pose) override { return dicom_commit_frame(read, frame, pose); }
};

// After frame 0 of a load: the job for frame `frame` (index as for
// read_dicom_data; its buffers still to be set) when the DICOM reader took the
// file, false when another reader did, so that every frame must go through
// read_dicom_data.
bool dicom_job_for(const wxFileName &file, long frame, long index, dicom_frame_job *job);
