// How many frames the image data a data file names can give, so that a frame
// count read from the data file is checked before anything is sized from it.

#include "volume/dicom_open_file.h"
#include "volume/dicom_pixels.h"
#include "volume/dicom_utility.h"
#include "volume/volume_limits.h"

#include <wx/filename.h>

#include <algorithm>

namespace {

constexpr long most = static_cast<long>(volume_limits::max_frames);

} // namespace

long dicom_utility::frames_held(const wxString &path) {
  if (wxFileName::DirExists(path)) return directory_file_count(path);
  const std::shared_ptr<const dicom_open_file> f = dicom_open(std::string(path.fn_str()));
  if (!f || f->parsed != dicom_parse_result::pixel_data || f->h.rows <= 0 || f->h.columns <= 0) return most;
  if (f->h.multi_frame) return std::min(dicom_frames_held(f->h), most);
  // One frame a file: the run goes on while the next number names a file.
  long run = 1;
  while (run < most) {
    const wxString next = name_for_index(path, run, true);
    if (next == path || !wxFileName::IsFileReadable(next)) break;
    ++run;
  }
  return run;
}
