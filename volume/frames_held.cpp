// How many frames the image data a data file names can give, so that a frame
// count read from the data file is checked before anything is sized from it.

#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/volume_limits.h"

#include <wx/filename.h>

#include <algorithm>

namespace {

constexpr long most = static_cast<long>(volume_limits::max_frames);

// The frames of a file of several whose pixel data lie in the file: whole
// uncompressed frames, or one fragment at least for each compressed one.
long frames_in_file(const dicom_header &h) {
  if (h.encapsulated) return std::min<long>(h.number_of_frames, static_cast<long>(h.fragments.size()));
  const uint64_t frame_bytes = uint64_t(h.rows) * uint64_t(h.columns) * uint64_t(std::max(h.samples, 1)) *
                               uint64_t(std::max(h.bits_allocated / 8, 1));
  return static_cast<long>(std::min<uint64_t>(uint64_t(h.number_of_frames), h.pixel_length / frame_bytes));
}

} // namespace

long dicom_utility::frames_held(const wxString &path) {
  if (wxFileName::DirExists(path)) return directory_file_count(path);
  const std::shared_ptr<const dicom_open_file> f = dicom_open(std::string(path.fn_str()));
  if (!f || f->parsed != dicom_parse_result::pixel_data || f->h.rows <= 0 || f->h.columns <= 0) return most;
  if (f->h.multi_frame) return std::min(frames_in_file(f->h), most);
  // One frame a file: the run goes on while the next number names a file.
  long run = 1;
  while (run < most) {
    const wxString next = name_for_index(path, run, true);
    if (next == path || !wxFileName::IsFileReadable(next)) break;
    ++run;
  }
  return run;
}
