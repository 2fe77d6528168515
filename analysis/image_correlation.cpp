// A correction's life: construction, the frames added one by one, the fit and
// its judgement, the previews and the writing of the result into the document.

#include "analysis/image_correlation.h"

#include "core/landmark.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool any_16bit_frame() {
  for (const cip_t &im : bufp->images)
    if (im.ptr && im.ptr->pixels16) return true;
  return false;
}

// The row of frame pixels that row `y` (pixels) of a frame's drawing sits on.
int row_of(double y, long h) { return (int)std::clamp((long)(y + 0.5), 0L, h - 1); }

} // namespace

// Takes down the frame size and calibration that later steps work from. A condition that rules the
// correction out clears `usable` rather than throwing; add and optimise then return false, find
// returns -1 and apply changes nothing.
image_correlation::image_correlation(bool show_progress, bool pressure) : correct_pressure(pressure) {
  resource_t &r = *res;
  width = r.RES_BUF_WIDTH->value;
  height = r.RES_BUF_HEIGHT->value;
  // The minimum of 40 rows also keeps row 10, the reference row of the pressure code, inside the
  // row offsets.
  if (height <= 39 || width <= 0 || !r.RES_POS_REC->value) usable = false;
  // The 8-bit pixels of 16-bit frames are windowed again from their unchanged
  // 16-bit values, so a de-squashed image would not last while the contours
  // and landmarks stayed moved: pressure is corrected on 8-bit data only.
  if (usable && correct_pressure && any_16bit_frame()) {
    wxLogWarning("Pressure correction needs 8-bit frames: it cannot be applied to 16-bit data.");
    usable = false;
  }
  // The order matters: the first six go to the matrices as they stand, and apply_landmarks takes
  // the pixel height from [6] and the pixel width from [7].
  calibration_values[0] = r.RES_XTRANS->value;
  calibration_values[1] = r.RES_YTRANS->value;
  calibration_values[2] = r.RES_ZTRANS->value;
  calibration_values[3] = r.RES_AZIMUTH->value;
  calibration_values[4] = r.RES_ELEVATION->value;
  calibration_values[5] = r.RES_ROLL->value;
  calibration_values[6] = r.RES_YSCALE->value;
  calibration_values[7] = r.RES_XSCALE->value;
  const double *c = calibration_values;
  calibration.forward(c[0], c[1], c[2], c[3], c[4], c[5]);
  inverse_calibration.inverse(c[0], c[1], c[2], c[3], c[4], c[5]);
  if (correct_pressure && height > 0) {
    row_shift.reset(new (std::nothrow) float[(size_t)height]);
    if (row_shift)
      std::fill(row_shift.get(), row_shift.get() + height, 0.0f);
    else
      usable = false;
  }
  // `progress` means more than an open bar: accept_movement takes it as the sign that there is a
  // user to ask.
  if (show_progress) {
    const long frames = r.RES_BUF_FRAMES->value;
    ui().progress_begin(correct_pressure ? "Correcting positions and probe pressure from image data\n"
                                         : "Correcting positions from image data\n",
                        wxString::Format("Currently correcting frame 0 of %li.", frames), (int)frames, true);
    progress = true;
  }
}

image_correlation::~image_correlation() { end_progress(); }

// The flag is cleared before the bar is closed, so a second call does nothing. That lets a cancel
// in add, every way out of optimise and the destructor all call it.
void image_correlation::end_progress() {
  if (!progress) return;
  progress = false;
  ui().progress_end();
}

// Frames with 16-bit data have their 8-bit pixels refreshed on each call, so the pointer returned
// reflects the present windowing. Null when the record has no image.
const unsigned char *image_correlation::pixels_of(const corr_t &r) {
  if (!r.frame_image.ptr) return nullptr;
  if (r.frame_image.ptr->pixels16) r.frame_image.update();
  return r.frame_image.ptr->pixels;
}

// The record matrices carry the calibration on their right (pose * calibration, see add).
// Multiplying by the inverse takes it off again and leaves the six pose values in the order that
// the document stores.
void image_correlation::set_corrected_pose(corr_t &r) const {
  double p[6];
  (r.corrected_mtx * inverse_calibration).decompose(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
  for (int k = 0; k < 6; ++k)
    r.corrected_pose[k] = (float)p[k];
}

// Each frame is compared with the last one accepted, not with frame i - 1, so the order of the
// calls defines the chain. The first frame anchors it and keeps its recorded pose.
bool image_correlation::add(long i) {
  if (!usable) return false;
  if (i < 0 || i >= (long)bufp->positions.size() || i >= (long)bufp->images.size()) return false;
  counted_array_ptr<float> pose = bufp->positioncp(i);
  if (!pose) return false;
  const cip_t image = bufp->imagecp(i);
  // A frame of another size than the correction was made for cannot be compared.
  if (!image.ptr || image.ptr->size < (int64_t)width * height) return false;
  // A cancel is final: with `usable` cleared, later calls of add and optimise fail too.
  if (progress) {
    const long frames = res->RES_BUF_FRAMES->value;
    if (!ui().progress_update((int)i, wxString::Format("Currently correcting frame %li of %li.", i, frames))) {
      usable = false;
      end_progress();
      return false;
    }
  }
  // Taken before the push, so that it is the index the new record is about to get.
  new_index = (long)records.size();
  corr_t rec;
  rec.frame_index = i;
  rec.frame_image = image;
  rec.recorded_mtx.forward(pose.get());
  rec.recorded_mtx = rec.recorded_mtx * calibration;
  if (correct_pressure) {
    rec.row_offset.reset(new (std::nothrow) float[(size_t)height]);
    if (!rec.row_offset) {
      usable = false;
      return false;
    }
    std::fill(rec.row_offset.get(), rec.row_offset.get() + height, 0.0f);
  }
  if (previous_index < 0) {
    rec.corrected_mtx = rec.recorded_mtx;
    std::copy(pose.get(), pose.get() + 6, rec.corrected_pose);
    records.push_back(rec);
  } else {
    // The record has to be in `records` before correlate runs, since from here on it is reached
    // through new_index and no longer through the local copy.
    records.push_back(rec);
    correlate();
    if (correct_pressure) {
      // The offsets are zeroed between the two steps, so squash starts from a clear array. When
      // memory is short and there is no resampled frame, they stay zero.
      std::unique_ptr<unsigned char[]> resampled = interpolate();
      corr_t &n = records[(size_t)new_index];
      std::fill(n.row_offset.get(), n.row_offset.get() + height, 0.0f);
      if (resampled) squash(resampled.get());
    }
  }
  // Moved on only after success, so a frame turned down above leaves the previous partner in place
  // for the next call.
  previous_index = new_index;
  return true;
}

// Closes the current chain. It needs at least two records, since one frame has no neighbour to be
// compared with. Afterwards the records are gone and the chains are back at identity, so a later
// add would start a new chain whose results are appended to the earlier ones.
bool image_correlation::optimise(double *position_movement, double *pressure_movement) {
  *position_movement = *pressure_movement = 0;
  if (!usable || records.size() < 2) {
    usable = false;
    end_progress();
    return false;
  }
  if (progress)
    ui().progress_update((int)records.back().frame_index, "Optimising corrected positions to recorded positions");
  if (correct_pressure) adjust_pressure();
  bool ok = true;
  adjust_positions(position_movement, pressure_movement, &ok);
  if (!ok) {
    usable = false;
    end_progress();
    return false;
  }
  results.insert(results.end(), records.begin(), records.end());
  records.clear();
  previous_index = -1;
  correction_chain.identity();
  lateral_chain.identity();
  if (row_shift) std::fill(row_shift.get(), row_shift.get() + height, 0.0f);
  // The results are already stored at this point, but a refusal clears `usable` and find then
  // hides them. The judgement has to come before end_progress, which clears the flag that allows
  // the user to be asked.
  if (!accept_movement(*position_movement, *pressure_movement)) usable = false;
  end_progress();
  return usable;
}

// Movements are in cm and shown in mm, hence the factor 10. A position movement of 0.3 cm passes
// without a question when a bar is open, but is refused without one, where the limit is 0.2 cm.
bool image_correlation::accept_movement(double position_movement, double pressure_movement) {
  // No one can be asked: only small corrections pass.
  if (!progress) return position_movement <= 0.2 && pressure_movement <= 0.2;
  wxString question;
  if (correct_pressure && (position_movement > 0.5 || pressure_movement > 2.0))
    question = wxString::Format("Maximum movement of data is:\n %.2lf mm due to pressure\n %.2lf mm due to "
                                "positions.\n\nCorrections over 20 mm (pressure) or 5 mm (positions) are unlikely "
                                "to be reliable:\ncontinue with these results anyway?",
                                10 * pressure_movement, 10 * position_movement);
  else if (!correct_pressure && (position_movement > 0.5 || pressure_movement > 0.5))
    question = wxString::Format("Maximum movement of data is:\n %.2lf mm due to positions.\n\nCorrections over 5 mm "
                                "are unlikely to be reliable:\ncontinue with these results anyway?",
                                10 * position_movement);
  // An empty question means that the movements are within the limits, and nobody is asked.
  return question.empty() || ui().question(question, "Correction unreliable", false) == wxYES;
}

// The first match wins, so a frame that was added twice is represented by its earlier result;
// apply follows the same rule.
long image_correlation::find(long i) const {
  if (!usable) return -1;
  for (size_t k = 0; k < results.size(); ++k)
    if (results[k].frame_index == i) return (long)k;
  return -1;
}

// Without a usable result the recorded pose is returned. A corrected pose is handed out as a fresh
// copy, so a caller who writes to it leaves `results` alone.
counted_array_ptr<float> image_correlation::corrected_pos(long i) {
  const long k = find(i);
  if (k < 0) return bufp->positioncp(i);
  auto *copy = new float[6];
  std::copy(results[(size_t)k].corrected_pose, results[(size_t)k].corrected_pose + 6, copy);
  return counted_array_ptr<float>(copy);
}

// Resamples the frame row by row, with linear interpolation between two source rows. `dst` must
// have room for the document's full w * h bytes, even when a column range is given.
void image_correlation::corrected_frame(long i, unsigned char *dst, long first_column, long last_column) {
  const long w = res->RES_BUF_WIDTH->value, h = res->RES_BUF_HEIGHT->value;
  const long c0 = std::clamp(first_column, 0L, w), c1 = last_column < 0 ? w - 1 : std::min(last_column, w - 1);
  const size_t bytes = (size_t)(w * h);
  // The offsets have one entry per row of the size at construction, so after a change of frame
  // size the recorded image is used instead.
  const long k = (w == width && h == height) ? find(i) : -1;
  if (k < 0 || !correct_pressure || !results[(size_t)k].row_offset) {
    const cip_t im = bufp->imagecp(i);
    const unsigned char *src = nullptr;
    if (im.ptr && im.ptr->size >= (int64_t)bytes) {
      if (im.ptr->pixels16) im.update();
      src = im.ptr->pixels;
    }
    if (src)
      std::memcpy(dst, src, bytes);
    else
      std::memset(dst, 0, bytes);
    return;
  }
  const corr_t &r = results[(size_t)k];
  const unsigned char *src = pixels_of(r);
  if (!src) {
    std::memset(dst, 0, bytes);
    return;
  }
  const float *off = r.row_offset.get();
  const bool doppler = res->RES_BUF_DOPPLER->value;
  // Doppler pixels fall into three value classes that must not be blended. Halfway between 100 and
  // 200 lies 150, which belongs to a class neither pixel is in, so the nearer row is taken, the
  // lower one on a tie.
  auto cls = [](int p) { return p <= 127 ? 0 : p <= 191 ? 1 : 2; };
  for (long j = 0; j < h; ++j) {
    unsigned char *out = dst + j * w;
    // Row 10 is the fixed row and maps to itself. With off[100] = 3 and off[10] = 0.5, row 100 is
    // read from 102.5: b is 102, c is 128, and rows 102 and 103 count equally.
    const float a = (float)j + off[j] - off[10];
    // Interpolation also reads row b + 1, so positions from h - 1 on give black. The negated
    // comparison catches a NaN as well, before it is cast.
    if (!(a >= 0) || (long)a >= h - 1) {
      if (c1 >= c0) std::memset(out + c0, 0, (size_t)(c1 - c0 + 1));
      continue;
    }
    const long b = (long)a;
    const int c = (int)((a - (float)b) * 256);
    const unsigned char *p0 = src + b * w, *p1 = p0 + w;
    for (long x = c0; x <= c1; ++x) {
      if (doppler && cls(p0[x]) != cls(p1[x]))
        out[x] = c < 256 - c ? p0[x] : p1[x];
      else
        out[x] = (unsigned char)((p0[x] * (256 - c) + p1[x] * c) >> 8);
    }
  }
}

// Writes straight into the document's poses and pixels. A second call would take the same row
// offsets out of the images and contours again.
void image_correlation::apply() {
  if (!usable) return;
  const long w = width, h = height;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[(size_t)(w * h)]);
  std::vector<long> result_of_frame(bufp->images.size() + 1, -1);
  for (size_t k = 0; k < results.size(); ++k) {
    const corr_t &r = results[k];
    const long f = r.frame_index;
    if (f < 0 || f >= (long)bufp->positions.size()) continue;
    if (f < (long)result_of_frame.size() && result_of_frame[(size_t)f] < 0) result_of_frame[(size_t)f] = (long)k;
    if (float *pose = bufp->positions[(size_t)f].get()) std::copy(r.corrected_pose, r.corrected_pose + 6, pose);
    if (correct_pressure && buffer && r.frame_image.ptr && r.frame_image.ptr->pixels &&
        r.frame_image.ptr->size >= w * h) {
      // The result goes through a separate buffer because the rows are read from the very pixels
      // that are then replaced.
      corrected_frame(f, buffer.get());
      std::memcpy(r.frame_image.ptr->pixels, buffer.get(), (size_t)(w * h));
    }
  }
  // Contours and landmarks are moved by the matrices and offsets kept in `results`, so the poses
  // and pixels already overwritten above do not disturb them.
  apply_objects(result_of_frame);
  apply_landmarks();
  if (correct_pressure) res->RES_CORRECTED_PRESSURE->write_no_changeprocs(true);
  res->RES_CORRECTED_POS->write_no_changeprocs(true);
  base_res_t::make_pending_writes_happen();
}

void image_correlation::apply_objects(const std::vector<long> &result_of_frame) {
  contour_object *objects = res->RES_OBJECT->value;
  if (!objects) return;
  const long h = height;
  bool adjusted = false;
  const long count = std::min<long>(base_res_t::get_max_objects(), res_object_count);
  for (long o = 0; o < count; ++o) {
    contour_object &obj = objects[o];
    if (obj.sets.empty()) continue;
    if (correct_pressure)
      for (contour_set &set : obj.sets) {
        if (set.frame < 0 || set.frame >= (long)result_of_frame.size()) continue;
        const long k = result_of_frame[(size_t)set.frame];
        if (k < 0 || !results[(size_t)k].row_offset) continue;
        const float *off = results[(size_t)k].row_offset.get();
        // Corrected row j is read from j + off[j] - off[10], so a point moves the opposite way.
        // With off[200] = 5 and off[10] = 1, a vertex at 200.4 goes to 196.4.
        for (contour &c : set.contours)
          for (vertex2d &v : c.vertices)
            v.y -= off[row_of(v.y, h)] - off[10];
        set.area = -1;
        adjusted = true;
      }
    // Reset even when no vertex moved, because the new poses alone change the space between the
    // contours.
    obj.volume = -1;
    updated_object(false, true, false, o, -1, -1, true);
  }
  if (adjusted) base_res_t::make_pending_writes_happen();
}

void image_correlation::apply_landmarks() {
  landmarks *list = res->RES_LANDMARKS->value;
  if (!list || results.empty()) return;
  const double xs = calibration_values[7], ys = calibration_values[6];
  const bool snap = res->RES_SNAP_LANDMARKS->value;
  bool moved = false;
  for (landmark_t &l : *list) {
    if (l.kind != LMARK_DATA && l.kind != LMARK_SPINE) continue;
    double best = 1e10, J = 0, I = 0, K = 0;
    long at = -1;
    for (size_t k = 0; k < results.size(); ++k) {
      const matrix16d &m = results[k].recorded_mtx;
      const vertex3d q = l.position.intersect(m.get_z(), m);
      // The point lies -t along the frame's normal from where it meets the plane.
      const double distance = -q.z;
      if (std::fabs(distance) < best) {
        best = std::fabs(distance);
        J = q.x;
        I = q.y;
        K = distance;
        at = (long)k;
      }
    }
    // Only landmarks within half a pixel width of a frame move. At 0.01 cm per pixel, one 0.004 cm
    // away follows its frame and one 0.006 cm away stays. The negated test also leaves out a NaN.
    if (at < 0 || !(best / xs < 0.5)) continue;
    const corr_t &r = results[(size_t)at];
    // The offsets are in rows, so the depth in cm is turned into rows here and back into cm when
    // the position is set.
    double y = I / ys;
    if (correct_pressure && r.row_offset) {
      const float *off = r.row_offset.get();
      y -= off[row_of(y, height)] - off[10];
    }
    // Snapping drops the distance from the plane, so the landmark ends up exactly on the corrected
    // frame.
    if (snap) K = 0;
    l.position = r.corrected_mtx * vertex3d(J, y * ys, K);
    moved = true;
  }
  if (moved) {
    res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }
}
