// Loading a directory series, a volume file, a numbered run of files or a
// single file into the frame buffer, as pending values the caller applies.
#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "core/ui_port.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_frame_read.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/frame_job.h"
#include "volume/frame_scales.h"
#include "volume/open_messages.h"
#include "volume/series_load.h"
#include "volume/series_scan.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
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
  std::vector<long> series_files; // of a directory: the indices of the series' files, ascending
};

// The messages logged while it lives, held back from the log in place before.
class held_messages : public wxLog {
public:
  held_messages() : previous_(wxLog::SetActiveTarget(this)) {}
  ~held_messages() override { wxLog::SetActiveTarget(previous_); }
  held_messages(const held_messages &) = delete;
  held_messages &operator=(const held_messages &) = delete;
  const std::vector<logged_message> &held() const { return held_; }

protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &) override {
    held_.push_back({level, msg});
  }

private:
  wxLog *previous_;
  std::vector<logged_message> held_;
};

// Whether a volume reader takes the file. What a reader that takes it finds
// in it the header read that follows says, once; for a file none takes, what
// they found is said here.
bool volume_file(const wxFileName &file) {
  std::vector<logged_message> said;
  bool taken = false;
  {
    held_messages held;
    taken = dicom_utility::read_qct_data(file, -1, -1, nullptr, nullptr) != 0 ||
            dicom_utility::read_mhd_data(file, -1, -1, nullptr, nullptr, nullptr) != 0 ||
            dicom_utility::read_nrrd_data(file, -1, -1, nullptr, nullptr, nullptr) != 0 ||
            dicom_utility::read_hdr_data(file, -1, -1, nullptr, nullptr, nullptr) != 0;
    said = held.held();
  }
  if (!taken)
    for (const logged_message &m : said)
      wxLogGeneric(m.level, "%s", m.text);
  return taken;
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
    plan->series_files = chosen.files;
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
  bool cancelled = false;
  bool ended = false; // the file ends before the frame that failed
  long ended_at = 0;  // the index that frame was read with
};

// Appends an accepted frame to the frame buffer and the frame list; false,
// with both as they were, when memory runs out on the way.
bool append_frame(long i, long index, frame16_ptr p16, std::unique_ptr<unsigned char[]> p8,
                  std::unique_ptr<float[]> pose, long size, bool posed, frame_loop *loop) {
  const size_t kept = loop->accepted.size();
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  try {
    loop->accepted.push_back(i);
    list->push_back(index);
    if (dicom_utility::dicom.eight_bit) p16.reset();
    cip_t image(p8.release(), std::move(p16), size);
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

// The buffers of one frame; none when memory runs out.
struct frame_buffers {
  std::unique_ptr<float[]> pose;
  frame16_ptr p16;
  std::unique_ptr<unsigned char[]> p8;
  bool ok() const { return pose && p16 && p8; }
};

// Workers allocate at once; the test hook is asked one at a time.
std::mutex alloc_fault_mutex;

frame_buffers allocate_frame(long i, long size, long pixels, frame_pool &pool) {
  bool fault = false;
  if (series_alloc_fault) {
    std::lock_guard<std::mutex> lock(alloc_fault_mutex);
    fault = series_alloc_fault(i);
  }
  frame_buffers b;
  b.pose.reset(new (std::nothrow) float[6]{});
  if (!fault) {
    b.p16 = pool.take(i);
    b.p8.reset(new (std::nothrow) unsigned char[(size_t)pixels]);
  }
  return b;
}

// What the frame loop reads and where it puts it.
struct loop_frame {
  const load_plan &plan;
  long start, tries, size;
  bool posed;
  frame_pool &pool;
  frame_loop loop;

  // Whether a frame that was not read ends the load: its file ends before
  // it, or could not be read as the frames before it were. Of a directory,
  // only a file the search found in the series: the others are other series
  // or no image data at all; nor one read whole whose pixels no reading here
  // takes, which its reader has named.
  bool ends_load(long i) const {
    if (!plan.is_dir) return dicom_utility::data_ended;
    return !dicom_utility::frame_refused &&
           std::binary_search(plan.series_files.begin(), plan.series_files.end(), start + i);
  }

  // Frame i read with result r: progress, then the frame buffer. False ends
  // the loop (memory, Cancel, or the series complete).
  bool take(long i, long r, frame_buffers b) {
    const bool read = r == size;
    // A file that ends before this frame holds none of the later ones: asking
    // for each would open it again and read it up to there every time. The
    // frames after it are not read either, so that none takes its place.
    if (!read && ends_load(i)) {
      loop.ended = true;
      loop.ended_at = start + i;
      return false;
    }
    if (!read) ++loop.skipped;
    const bool go_on =
        ui().progress_update((int)std::min<long>(i, INT_MAX), (read ? "Currently loading " : "Currently skipping ") +
                                                                  dicom_utility::dicom.source +
                                                                  wxString::Format(" frame %li of %li.", i, tries));
    if (read && !append_frame(i, start + i, std::move(b.p16), std::move(b.p8), std::move(b.pose), size, posed, &loop))
      return false;
    if (!go_on) {
      loop.cancelled = true;
      return false;
    }
    return !(read && plan.is_dir && (long)loop.accepted.size() >= plan.series_frames);
  }

  bool read_one(long i, long pixels) {
    frame_buffers b = allocate_frame(i, size, pixels, pool);
    if (!b.ok()) return false;
    const long r = dicom_utility::read_dicom_data(plan.read_name, i, start + i, b.p16.get(), b.p8.get(), b.pose.get());
    return take(i, r, std::move(b));
  }
};

// Frames `first` to tries - 1 read and decoded on several threads, taken in
// order: the result of read_one for each. Returns the first frame not tried
// (the file's reader does not read in halves from there on).
long read_parallel(loop_frame &lf, long first, long pixels, unsigned threads, bool *go_on) {
  struct item {
    frame_buffers b;
    std::unique_ptr<frame_job> job;
  };
  return run_in_batches<std::unique_ptr<frame_job>, item>(
      first, lf.tries, threads,
      [&](long i, std::unique_ptr<frame_job> *job) {
        *job = frame_job_for(lf.plan.read_name, i, lf.start + i);
        return *job != nullptr;
      },
      [&](long i, std::unique_ptr<frame_job> job) {
        item it;
        it.b = allocate_frame(i, lf.size, pixels, lf.pool);
        it.job = std::move(job);
        if (!it.b.ok()) return it;
        it.job->pixels16 = it.b.p16.get();
        it.job->pixels8 = it.b.p8.get();
        it.job->prepare();
        return it;
      },
      [&](long i, item it) {
        if (!it.b.ok()) return false;
        const long r = it.job->commit(it.b.pose.get());
        return lf.take(i, r, std::move(it.b));
      },
      go_on);
}

// What a load that ended at the frame read with `index` says: the file that
// ends early, and where the frames were read from when that is another.
wxString ended_early_text(const load_plan &plan, long index, long read, long of) {
  const wxString source = plan.read_name.GetFullPath();
  const wxString file = dicom_utility::frame_file_name(plan.read_name, index);
  if (file == source)
    return wxString::Format("The file ends early: only %li of %li frames were read from '%s'.", read, of, source);
  return wxString::Format("The file '%s' ends early: only %li of %li frames were read from '%s'.", file, read, of,
                          source);
}

// Reads frames 0 to tries - 1 of the plan into the frame buffer.
frame_loop read_frames(const load_plan &plan, long frames, long start, long tries) {
  const long width = res->RES_BUF_WIDTH->pending_value, height = res->RES_BUF_HEIGHT->pending_value;
  const long size = res->RES_FRAME_SIZE->pending_value;
  // The frames' 16-bit pixels come from one mapping; those not taken go back
  // when the loop ends.
  frame_pool pool(tries, size);
  loop_frame lf{plan, start, tries, size, res->RES_POS_REC->pending_value, pool, {}};
  // The dialog offers no Cancel; a port that reports one anyway ends the loop
  // with the frames read so far.
  ui().progress_begin("File Open", wxString::Format("Currently loading frame 0 of %li.\n", tries),
                      (int)std::min<long>(frames, INT_MAX), false);
  // Frame 0 on this thread: it resets the reader state and settles which
  // reader takes the frames that follow.
  bool go_on = tries > 0 && lf.read_one(0, width * height);
  const unsigned threads = load_thread_count();
  long i = 1;
  if (go_on && threads > 1 && tries > 2) i = std::max(i, read_parallel(lf, 1, width * height, threads, &go_on));
  // 8-bit frames give their 16-bit slots back at once: nothing to fault in.
  if (go_on && i < tries && !dicom_utility::dicom.eight_bit) pool.prefault_from(i);
  for (; go_on && i < tries; ++i)
    go_on = lf.read_one(i, width * height);
  ui().progress_end();
  return std::move(lf.loop);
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
  // A header no reader could describe gives no frames to read: the reader that
  // refused it has said why, and asking for each frame would say it again.
  if (read_dicom_data(plan.source, -1, plan.first_index, nullptr, nullptr, nullptr) <= 0) {
    res->RES_BUF_FRAMES->write_no_changeprocs(0);
    wxLogWarning("%s", image_data_refusal(file.GetFullPath()));
    return 0;
  }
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
    // A file that ends early is named here, once, whichever reader met its end.
    if (loop.ended)
      wxLogWarning("%s",
                   ended_early_text(plan, loop.ended_at, read, plan.is_dir ? plan.series_frames : frames - start));
    if (read == 0) {
      wxLogWarning("%s", image_data_refusal(file.GetFullPath()));
      return 0;
    }
    long kept = read;
    // Cancel, and a file that ends early, keep the frames read so far.
    if (!loop.ended && !plan.is_dir && !loop.cancelled) {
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
  settle_frame_scales(loop.accepted, plan.source.GetFullPath(), false);

  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(plan.read_name.GetFullName());
  return 1;
}
