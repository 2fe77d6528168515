// Loading a directory series, a volume file, a numbered run of files or a
// single file into the frame buffer, as pending values the caller applies.
#include "core/dynabuf.h"
#include "core/ui_port.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/series_load.h"
#include "volume/series_scan.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <climits>
#include <memory>
#include <new>

namespace {

// The toolkit's assertion reports are off while the source is settled.
class assert_reports_off {
public:
  assert_reports_off() : old(wxSetAssertHandler(nullptr)) {}
  ~assert_reports_off() { wxSetAssertHandler(old); }
  assert_reports_off(const assert_reports_off &) = delete;
  assert_reports_off &operator=(const assert_reports_off &) = delete;

private:
  wxAssertHandler_t old;
};

// What is read and how.
struct load_plan {
  wxFileName source;    // the header is read from it
  wxFileName read_name; // the frames are read from it
  bool is_dir = false;
  long series = 0;
  long first_index = 0;
  long initial = 1; // the frame count until the header read gives one
  long series_frames = 0;
};

bool volume_file(const wxFileName &file) {
  return dicom_utility::read_qct_data(file, -1, -1, nullptr, nullptr) != 0 ||
         dicom_utility::read_mhd_data(file, -1, -1, nullptr, nullptr, nullptr) != 0 ||
         dicom_utility::read_nrrd_data(file, -1, -1, nullptr, nullptr, nullptr) != 0 ||
         dicom_utility::read_hdr_data(file, -1, -1, nullptr, nullptr, nullptr) != 0;
}

// A directory (after the choice of a series), a volume file, a numbered run
// or a single file. False when the directory stage ended the load.
bool settle_source(const wxFileName &file, load_plan *plan) {
  assert_reports_off quiet;
  const wxString path = file.GetFullPath();
  if (wxFileName::DirExists(path)) {
    wxFileName dir = wxFileName::DirName(path);
    dir.MakeAbsolute();
    series_source chosen;
    if (!choose_series(dir.GetPath(), scan_pulse_us, &chosen)) return false;
    plan->source = plan->read_name = chosen.source;
    plan->is_dir = chosen.is_dir;
    plan->series = chosen.series;
    plan->first_index = chosen.first_index;
    plan->initial = chosen.initial;
    plan->series_frames = chosen.frames;
    return true;
  }
  wxFileName absolute(file);
  absolute.MakeAbsolute();
  plan->source = plan->read_name = absolute;
  numbered_run run;
  if (!volume_file(absolute) && find_numbered_run(absolute.GetFullPath(), &run)) {
    plan->read_name = wxFileName(run.first);
    plan->first_index = run.number;
    plan->initial = run.hi - run.lo;
  }
  return true;
}

struct frame_loop {
  std::vector<long> accepted; // loop positions of the frames kept
  long skipped = 0;
};

// Appends an accepted frame to the frame buffer and the frame list; false,
// with both as they were, when memory runs out on the way.
bool append_frame(long i, long index, std::unique_ptr<unsigned short[]> p16, std::unique_ptr<unsigned char[]> p8,
                  std::unique_ptr<float[]> pose, long size, bool posed, frame_loop *loop) {
  const size_t kept = loop->accepted.size();
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  try {
    loop->accepted.push_back(i);
    list->push_back(index);
    if (dicom_utility::dicom.eight_bit) p16.reset();
    cip_t image(p8.release(), p16.release(), size);
    bufp->images.push_back(image);
    bufp->timestamps.push_back((uint64_t)i);
    if (posed) bufp->positions.push_back(counted_array_ptr<float>(pose.release()));
    return true;
  } catch (const std::bad_alloc &) {
    loop->accepted.resize(kept);
    list->resize(std::min(list->size(), kept));
    bufp->clear((long)kept, 0);
    return false;
  }
}

// Reads frames 0 to tries - 1 of the plan into the frame buffer.
frame_loop read_frames(const load_plan &plan, long frames, long start, long tries) {
  const long width = res->RES_BUF_WIDTH->pending_value, height = res->RES_BUF_HEIGHT->pending_value;
  const long size = res->RES_FRAME_SIZE->pending_value;
  const bool posed = res->RES_POS_REC->pending_value;
  ui().progress_begin("File Open", wxString::Format("Currently loading frame 0 of %li.\n", tries),
                      (int)std::min<long>(frames, INT_MAX), false);
  frame_loop loop;
  for (long i = 0; i < tries; ++i) {
    const bool fault = series_alloc_fault && series_alloc_fault(i);
    std::unique_ptr<float[]> pose(new (std::nothrow) float[6]{});
    std::unique_ptr<unsigned short[]> p16(fault ? nullptr : new (std::nothrow) unsigned short[(size_t)size]);
    std::unique_ptr<unsigned char[]> p8(fault ? nullptr : new (std::nothrow) unsigned char[(size_t)(width * height)]);
    if (!pose || !p16 || !p8) break;
    const long r = dicom_utility::read_dicom_data(plan.read_name, i, start + i, p16.get(), p8.get(), pose.get());
    const bool read = r == size;
    if (!read) ++loop.skipped;
    ui().progress_update((int)std::min<long>(i, INT_MAX), (read ? "Currently loading " : "Currently skipping ") +
                                                              dicom_utility::dicom.source +
                                                              wxString::Format(" frame %li of %li.", i, tries));
    if (!read) continue;
    if (!append_frame(i, start + i, std::move(p16), std::move(p8), std::move(pose), size, posed, &loop)) break;
    if (plan.is_dir && (long)loop.accepted.size() >= plan.series_frames) break;
  }
  ui().progress_end();
  return loop;
}

} // namespace

long dicom_utility::load_dicom_files(wxFileName file) {
  // The file the frames came from is not kept past the load.
  struct close_at_end {
    ~close_at_end() { dicom_close_open_file(); }
  } close;
  load_plan plan;
  if (!settle_source(file, &plan)) return 0;

  const wxFileName data = data_file_name(plan.source, plan.is_dir, plan.series);
  if (data.FileExists()) {
    wxLogWarning("This data has already been converted to Dorvanix format. Please load '%s' instead.",
                 data.GetFullName());
    return 0;
  }

  res->RES_ASCII_FILENAME->write_no_changeprocs(data);
  res->RES_BUF_FRAMES->write_no_changeprocs(plan.initial);
  read_dicom_data(plan.source, -1, plan.first_index, nullptr, nullptr, nullptr);
  const long frames = res->RES_BUF_FRAMES->pending_value;
  const long width = res->RES_BUF_WIDTH->pending_value, height = res->RES_BUF_HEIGHT->pending_value;
  res->RES_FRAME_SIZE->write_no_changeprocs(width * height);
  // A file that holds all its frames is read alone, whatever numbered files lie
  // beside it.
  if (!plan.is_dir && plan.source.GetFullPath() == multi_frame_file) plan.read_name = plan.source;
  const long start = plan.is_dir ? plan.first_index : 0;

  frame_loop loop = read_frames(plan, frames, start, frames - start);
  const long read = (long)loop.accepted.size();
  if (loop.skipped > 0 || read < frames) {
    res->RES_BUF_FRAMES->write_no_changeprocs(read);
    if (read == 0) {
      wxLogWarning("Failed to read image data from file.\nThese files do not contain image data,\nor are in a format "
                   "not understood by Kelmorant.\n");
      return 0;
    }
    long kept = read;
    if (!plan.is_dir) {
      if (read + loop.skipped < frames) {
        // Out of memory: leave room for the work to come.
        kept = apply_memory_rule(read, frames, width, height);
        bufp->clear(kept, 0);
      } else {
        wxLogWarning("Loaded %li frames of data with size %li x %li.\nIgnored a further %li frames in a different "
                     "series, or with different sizes or scales.\n",
                     read, width, height, loop.skipped);
      }
    }
    loop.accepted.resize((size_t)kept);
    pick_tables(loop.accepted);
    // Nothing kept is no document.
    if (kept == 0) return 0;
  }

  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(plan.read_name.GetFullName());
  return 1;
}
