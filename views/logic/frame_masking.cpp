#include "views/logic/frame_masking.h"

#include "core/dynabuf.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "views/logic/canvas_model.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <wx/defs.h>
#include <wx/log.h>

std::vector<selection_run> selection_runs(const contour_set &selection, const int16_t *selection_map, long width,
                                          long height) {
  std::vector<selection_run> runs;
  if (!selection_map || selection.width <= 0 || selection.height <= 0) return runs;
  // Only the part of the box that lies on the frame.
  const long left = selection.left, top = selection.top;
  const long x0 = std::max(left, 0L), x1 = std::min(left + selection.width, width);
  const long y0 = std::max(top, 0L), y1 = std::min(top + selection.height, height);
  for (long y = y0; y < y1; ++y) {
    const int16_t *row = selection_map + (y - top) * static_cast<long>(selection.width);
    long x = x0;
    while (x < x1) {
      while (x < x1 && row[x - left] < 1)
        ++x;
      if (x == x1) break;
      const long xs = x;
      while (x < x1 && row[x - left] >= 1)
        ++x;
      runs.push_back({y, xs, x});
    }
  }
  return runs;
}

void mask_pixels(unsigned char *pixels, long long count, long width, const std::vector<selection_run> &runs,
                 bool lift_zeros) {
  if (!pixels || count <= 0) return;
  long long done = 0; // pixels before this index are masked
  for (const selection_run &r : runs) {
    const long long start = std::min<long long>(static_cast<long long>(r.y) * width + r.xs, count);
    const long long end = std::min<long long>(static_cast<long long>(r.y) * width + r.xe, count);
    if (start > done) std::memset(pixels + done, 0, static_cast<size_t>(start - done));
    if (lift_zeros)
      for (long long i = start; i < end; ++i)
        if (pixels[i] == 0) pixels[i] = 1;
    done = std::max(done, end);
  }
  if (count > done) std::memset(pixels + done, 0, static_cast<size_t>(count - done));
}

wxString masking_question(bool dicom) {
  if (dicom)
    return "Mask all recorded data using displayed region?\n\nThis will temporarily delete all data outside this "
           "mask.\nHowever the saved data will not be affected.";
  return "Mask all recorded data using displayed region?\n\nThis will permanently delete all data outside this mask.";
}

namespace {

// The frame's pixel count, 0 when the description is unusable.
long long frame_pixels(long width, long height) {
  long long n = 0;
  if (width <= 0 || height <= 0 || __builtin_mul_overflow(static_cast<long long>(width), height, &n)) return 0;
  return n;
}

void mask_frames(const contour_set &selection, const int16_t *selection_map) {
  resource_t &r = *res;
  const long frames = r.RES_BUF_FRAMES->read(nullptr);
  const long width = r.RES_BUF_WIDTH->read(nullptr), height = r.RES_BUF_HEIGHT->read(nullptr);
  const bool dicom = r.RES_BUF_DICOM->read(nullptr);
  // The first masking of recorded data, and every masking of DICOM frames (whose
  // pixels are made again from their 16-bit values), keep real zeros inside.
  const bool lift_zeros = dicom || r.RES_MASKED_DATA->read(nullptr) == 0;
  const std::vector<selection_run> runs = selection_runs(selection, selection_map, width, height);
  const long long pixels = frame_pixels(width, height);

  ui().progress_begin("Mask data", wxString::Format("Currently masking frame 0 of %li.\n", frames),
                      static_cast<int>(std::clamp(frames, 1L, static_cast<long>(INT_MAX))), false);
  for (long f = 0; f < frames; ++f) {
    // The shared record itself: every holder of the frame sees the masked pixels.
    const cip_t image = bufp->imagecp(f);
    if (image.ptr) {
      image.update();
      // A record shorter than the frame is not written beyond its end.
      mask_pixels(image.ptr->pixels, std::min<long long>(image.ptr->size, pixels), width, runs, lift_zeros);
    }
    ui().progress_update(static_cast<int>(std::min(f, static_cast<long>(INT_MAX))),
                         wxString::Format("Currently masking frame %i of %li.", static_cast<int>(f), frames));
  }
  // A write of the frames file's name always counts as a change, so the masked
  // frames reach the frames file at the next save. DICOM frames are not saved.
  if (!dicom) r.RES_BIN_IM_FILENAME->write_no_changeprocs(r.RES_BIN_IM_FILENAME->read(nullptr));
  r.RES_MASKED_DATA->write_no_changeprocs(r.RES_MASKED_DATA->read(nullptr) + 1);
  base_res_t::make_pending_writes_happen();
  ui().progress_end();

  // Undoing the step would lower RES_MASKED_DATA while the pixels stay masked,
  // and a later masking would take the masked pixels for data again.
  if (base_res_t::undo_enabled) {
    base_res_t::clear_undo_and_redo();
    wxLogMessage("Masking cannot be undone: the undo history has been cleared.");
  }
}

} // namespace

void mask_data_with_contour(contour_set &selection, const contour *stroke, std::unique_ptr<int16_t[]> &selection_map,
                            canvas_port *view) {
  if (selection.contours.empty()) {
    selection.area = -1;
    selection.frame = static_cast<int32_t>(res->RES_BUF_CURRENT_FRAME->read(nullptr));
    if (stroke) selection.contours.push_back(*stroke);
  }
  selection_map = selection.region(1, false);
  if (selection_map) {
    if (view) view->repaint();
    // Scripts are never asked.
    if (base_res_t::in_script() ||
        ui().question(masking_question(res->RES_BUF_DICOM->read(nullptr)), "Mask data", false) == wxYES)
      mask_frames(selection, selection_map.get());
  } else {
    // Without a closed contour there is no region: masking with it would
    // delete every pixel of every frame.
    wxLogDebug("mask_data_with_contour: the region has no closed contour; nothing is masked.");
  }
  selection_map.reset();
  selection.clear();
}
