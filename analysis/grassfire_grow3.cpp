// Region growing through the frames: waves of front voxels over the voxels
// the colour tables select in their own slice, with gap bridging or sheet
// tracing where the region meets a voxel that fails, then the box, filling,
// labelling and the slices' contours.

#include "analysis/grassfire.h"
#include "analysis/grassfire_tuning.h"

#include "analysis/object_surfaces.h"
#include "core/band_workers.h"
#include "core/dynabuf.h"
#include "core/landmark.h"
#include "core/ui_port.h"
#include "resources/curve_names.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

ui_port *grassfire::progress = nullptr;
bool grassfire::cancelled = false;

namespace {

int64_t steady_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Progress is touched only after this long since the last touch.
using grassfire_tuning::touch_interval_us;

} // namespace

int64_t (*grassfire::clock_us)() = steady_us;

bool grassfire::pulse(const wxString &message) {
  if (cancelled) return false;
  if (progress && !progress->progress_pulse(message)) cancelled = true;
  return !cancelled;
}

bool grassfire::slice_limit::beyond(long x, long y, long f) const {
  if (f < 0 || f >= (long)pose.size() || !has_pose[f]) return true;
  const vertex3d p = pose[f] * vertex3d(x * xscale, y * yscale, 0.0);
  return (p - seed).length2() > limit2;
}

bool grassfire::grow3(unsigned char *state, unsigned char **table, vertex3s seed, bool connected,
                      const slice_limit *limit) {
  // Only bridging and tracing make the region depend on the order of the front.
  if (jump_thresh <= 0) return grow3_runs(state, table, seed, connected, limit);
  return grow3_waves(state, table, seed, connected, limit);
}

bool grassfire::grow3_waves(unsigned char *state, unsigned char **table, vertex3s seed, bool connected,
                            const slice_limit *limit) {
  const bool ridges = res->RES_SEGMENT_RIDGES->read(nullptr), valleys = res->RES_SEGMENT_VALLEYS->read(nullptr);
  const bool diagonals = ridges || valleys;
  const std::size_t plane = (std::size_t)w * h, size = plane * frames;
  // Without an edge rule a voxel passes by its value alone: one table look-up.
  const bool by_value = colourmap->edge_threshold == 0;
  const unsigned char *pass = colourmap->threshold_flags, *excluded = colourmap->anti_flags;
  auto passes = [&](long x, long y, long f) {
    const unsigned char *img = table[f];
    return by_value ? pass[img[(std::size_t)y * w + x]] != 0 : thresholded(img, (int)x, (int)y);
  };

  std::vector<vertex3s> wave, next;
  std::size_t scan = 0;
  auto next_start = [&]() {
    for (; scan < size; ++scan) {
      const long f = (long)(scan / plane), rest = (long)(scan % plane);
      if ((state[scan] & 7) == 0 && passes(rest % w, rest / w, f)) {
        state[scan] = (unsigned char)((state[scan] & ~7) | 1);
        wave.push_back({(int16_t)(rest % w), (int16_t)(rest / w), (int16_t)f});
        ++scan;
        return;
      }
    }
  };
  if (connected) {
    unsigned char &s = state[(seed.z * (std::size_t)h + seed.y) * w + seed.x];
    s = (unsigned char)((s & ~7) | 1);
    wave.push_back(seed);
  } else {
    next_start();
  }

  int64_t watch = clock_us();
  double processed = 0;
  // The front voxel's own index and pixel give its neighbours' by fixed
  // offsets: no index arithmetic per neighbour, and the call inlines.
  auto visit = [&](std::size_t i, const unsigned char *px, long x, long y, long f) __attribute__((always_inline)) {
    unsigned char &s = state[i];
    if ((s & 7) != 0) return;
    if (by_value ? pass[*px] != 0 : thresholded(table[f], (int)x, (int)y)) {
      s = (unsigned char)((s & ~7) | 1);
      next.push_back({(int16_t)x, (int16_t)y, (int16_t)f});
    } else if (jump_thresh > 0 && !excluded[*px]) {
      ignited3(state, table, (int)x, (int)y, (int)f, next);
    }
  };
  const std::size_t row = (std::size_t)w;
  while (!wave.empty()) {
    for (const vertex3s q : wave) {
      const long x = q.x, y = q.y, f = q.z;
      const std::size_t at = (std::size_t)y * row + x, i = f * plane + at;
      unsigned char &s = state[i];
      // A barrier voxel in the wave (put there by the valley sheet that laid
      // it, or reached by one after joining) does not spread: its neighbours
      // beyond the sheet would carry the region over it.
      if ((s & 7) == 4) continue;
      if (limit && limit->beyond(x, y, f)) {
        s = 0;
        continue;
      }
      const unsigned char *px = table[f] + at;
      if (x > 0) visit(i - 1, px - 1, x - 1, y, f);
      if (x < w - 1) visit(i + 1, px + 1, x + 1, y, f);
      if (y > 0) visit(i - row, px - row, x, y - 1, f);
      if (y < h - 1) visit(i + row, px + row, x, y + 1, f);
      if (f > 0) visit(i - plane, table[f - 1] + at, x, y, f - 1);
      if (f < frames - 1) visit(i + plane, table[f + 1] + at, x, y, f + 1);
      if (diagonals) {
        if (x > 0 && y > 0) visit(i - row - 1, px - row - 1, x - 1, y - 1, f);
        if (x > 0 && y < h - 1) visit(i + row - 1, px + row - 1, x - 1, y + 1, f);
        if (x < w - 1 && y > 0) visit(i - row + 1, px - row + 1, x + 1, y - 1, f);
        if (x < w - 1 && y < h - 1) visit(i + row + 1, px + row + 1, x + 1, y + 1, f);
      }
      if ((s & 7) == 1) s = (unsigned char)((s & ~7) | 2);
    }
    processed += (double)wave.size();
    if (clock_us() - watch > touch_interval_us) {
      if (!pulse(wxString::Format("Connected component analysis: %.02f %% voxels in object",
                                  processed * 100.0 / (double)size)))
        return false;
      watch = clock_us();
    }
    wave.swap(next);
    next.clear();
    if (wave.empty() && !connected) next_start();
  }
  return true;
}

void grassfire::get_extents3(unsigned char *state) {
  // Each slice finds its own box; the boxes are joined in slice order.
  struct box {
    long x0, x1, y0, y1;
  };
  const std::size_t plane = (std::size_t)w * h;
  std::vector<box> boxes((std::size_t)std::max(frames, 0L), box{w, -1, h, -1});
  band_workers::kept(thread_count()).run(frames, [&](long f) {
    box b{w, -1, h, -1};
    for (long y = 0; y < h; ++y) {
      unsigned char *row = state + (std::size_t)f * plane + (std::size_t)y * w;
      long x = 0;
      for (;;) {
        // Untouched stretches are skipped eight bytes at a time.
        for (uint64_t word; x + 8 <= w; x += 8) {
          std::memcpy(&word, row + x, 8);
          if (word != 0) break;
        }
        if (x >= w) break;
        const long end = std::min(x + 8, w);
        for (; x < end; ++x) {
          unsigned char &c = row[x];
          if (c == 0) continue;
          c &= 7;
          if (c == 4) {
            c = 0;
            continue;
          }
          b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
          b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
      }
    }
    boxes[(std::size_t)f] = b;
  });
  xmin = w, ymin = h, fmin = frames;
  xmax = ymax = fmax = -1;
  for (long f = 0; f < frames; ++f) {
    const box &b = boxes[(std::size_t)f];
    if (b.x1 < 0) continue;
    xmin = std::min(xmin, b.x0), xmax = std::max(xmax, b.x1);
    ymin = std::min(ymin, b.y0), ymax = std::max(ymax, b.y1);
    fmin = std::min(fmin, f), fmax = std::max(fmax, f);
  }
  xmin = std::max(xmin - 2, 0L), xmax = std::min(xmax + 2, w - 1);
  ymin = std::max(ymin - 2, 0L), ymax = std::min(ymax + 2, h - 1);
  fmin = std::max(fmin - 2, 0L), fmax = std::min(fmax + 2, frames - 1);
}

void grassfire::remove_ridge_labels3(unsigned char *state) {
  if (!(res->RES_SEGMENT_RIDGES->read(nullptr) || res->RES_SEGMENT_VALLEYS->read(nullptr)) || jump_thresh == 0) return;
  for (long f = fmin; f <= fmax; ++f)
    for (long y = ymin; y <= ymax; ++y)
      for (long x = xmin; x <= xmax; ++x) {
        unsigned char &c = state[(f * (std::size_t)h + y) * w + x];
        c &= 7;
        if (c == 4) c = 0;
      }
}

bool grassfire::segment_volume(unsigned char *state, unsigned char **table, vertex3s seed, bool connected,
                               const slice_limit *limit, long &n) {
  if (pulse("Initialising object state")) {
    const std::size_t plane = (std::size_t)w * h;
    band_workers::kept(thread_count()).run(frames, [&](long f) {
      std::memset(state + (std::size_t)f * plane, 0, plane);
    });
  }
  if (pulse("Connected component analysis")) grow3(state, table, seed, connected, limit);
  if (pulse("Find extent of object")) get_extents3(state);
  if (pulse("Topological analysis")) fill_in_holes3(state, table);
  if (n >= 2 && pulse("Label separate objects")) label_object3(seed, n, state, table);
  return !cancelled;
}

namespace {

// The run's hold on its frames: counted copies keep every slice's pixels
// alive while the table points at them.
struct slice_table {
  std::vector<cip_t> held;
  std::vector<unsigned char *> pixels;
  std::vector<std::unique_ptr<unsigned char[]>> blanks;

  bool build(long first, long step, long count, std::size_t plane) {
    for (long f = 0; f < count; ++f) {
      cip_t im = bufp->imagecp(first + f * step);
      im.update();
      unsigned char *px = im.ptr && im.ptr->pixels && (std::size_t)im.ptr->size >= plane ? im.ptr->pixels : nullptr;
      if (!px) {
        // A frame without pixels of the frame size is read as an empty one.
        blanks.emplace_back(new (std::nothrow) unsigned char[plane]());
        if (!blanks.back()) return false;
        px = blanks.back().get();
      }
      held.push_back(std::move(im));
      pixels.push_back(px);
    }
    return true;
  }
};

bool seed_passes(short frame, short x, short y) {
  cip_t im = bufp->imagecp(frame);
  im.update();
  if (!im.ptr || !im.ptr->pixels || im.ptr->size < (int64_t)grassfire::w * grassfire::h) return false;
  return grassfire::thresholded(im.ptr->pixels, x, y);
}

bool object_in_use(long o) {
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  return (surfaces && surfaces[o]) || !res->RES_OBJECT->read(nullptr)[o].sets.empty();
}

// Moves the objects that received contours down so that they follow the
// current one without gaps, in label order, with their landmarks and curves.
void pack_objects(long first, long n) {
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  long k = first;
  for (long s = first; s < first + n; ++s) {
    if (objects[s].sets.empty()) continue;
    if (s > k) {
      // Queued only: the caller applies the growing as one batch, one step.
      if (landmarks *marks = res->RES_LANDMARKS->read(nullptr)) move_landmarks(*marks, (int)s, (int)k);
      res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
      if (curve_set *curves = res->RES_CURVE->read(nullptr)) move_curves(*curves, (int)s, (int)k);
      res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
      std::swap(objects[k].sets, objects[s].sets);
      updated_object(true, true, false, s, -1, -1, false);
      updated_object(true, true, false, k, -1, -1, false);
    }
    ++k;
  }
}

} // namespace

void grassfire::segment3(short frame, short x, short y, long jump, double simplify) {
  resource_t &r = *res;
  const long objects_wanted = r.RES_SEGMENT_OBJECTS->read(nullptr);
  const bool connected = r.RES_SEGMENT_CONNECTED->read(nullptr);
  bool volume = objects_wanted >= 2 || jump > 0 || connected || r.RES_SEGMENT_TYPE->read(nullptr) != 0;
  jump_thresh = jump;
  w = r.RES_BUF_WIDTH->read(nullptr);
  h = r.RES_BUF_HEIGHT->read(nullptr);
  const long range = r.RES_SEGMENT_RANGE->read(nullptr);
  const long count = r.RES_BUF_FRAMES->read(nullptr);
  if (!bufp || w < 1 || h < 1 || frame < 0 || frame >= count || frame >= (long)bufp->images.size() || x < 0 || y < 0 ||
      x >= w || y >= h)
    return;
  if (w > max_side || h > max_side) {
    wxLogError("Frames of %ld x %ld pixels are too large to segment", w, h);
    return;
  }
  if (!seed_passes(frame, x, y)) return;
  // The grown contours replace the current object's surface.
  if (check_surface_taken((int)r.CURRENT_OBJECT->read(nullptr))) return;

  finc = r.RES_SEGMENT_FRAME->read(nullptr);
  if (finc <= 0) return;
  const long last = std::min(count, (long)bufp->images.size());
  foff = frame % finc;
  frames = (last - foff - 1) / finc + 1;
  if (frames > max_side) {
    wxLogError("%ld slices are too many to segment through the frames; use a larger frame gap", frames);
    return;
  }
  const vertex3s seed{x, y, (int16_t)(frame / finc)};

  std::unique_ptr<slice_limit> limit;
  if (range != 0) {
    limit = std::make_unique<slice_limit>();
    matrix16d calibration;
    calibration.forward(r.RES_XTRANS->read(nullptr), r.RES_YTRANS->read(nullptr), r.RES_ZTRANS->read(nullptr),
                        r.RES_AZIMUTH->read(nullptr), r.RES_ELEVATION->read(nullptr), r.RES_ROLL->read(nullptr));
    limit->xscale = r.RES_XSCALE->read(nullptr);
    limit->yscale = r.RES_YSCALE->read(nullptr);
    limit->limit2 = (range / 10.0) * (range / 10.0);
    for (long f = 0; f < frames; ++f) {
      const long data_frame = foff + f * finc;
      const bool posed = data_frame < (long)bufp->positions.size() && bufp->positions[data_frame].get();
      matrix16d pose;
      if (posed) pose.forward(bufp->positions[data_frame].get());
      limit->pose.push_back(pose * calibration);
      limit->has_pose.push_back(posed);
    }
    // A seed whose own frame has no pose leaves no voxel within the limit.
    if (limit->has_pose[seed.z])
      limit->seed = limit->pose[seed.z] * vertex3d(x * limit->xscale, y * limit->yscale, 0.0);
  }

  xmin = 0, xmax = w - 1, ymin = 0, ymax = h - 1, fmin = 0, fmax = frames - 1;
  const std::size_t plane = (std::size_t)w * (std::size_t)h;
  std::unique_ptr<unsigned char[]> state;
  if (volume) {
    // Both factors are below 2^30 and frames below 2^15, so the product fits
    // 64 bits; it must still fit the address space.
    const uint64_t voxels = (uint64_t)plane * (uint64_t)frames;
    if (voxels <= std::numeric_limits<std::size_t>::max()) {
      std::unique_ptr<unsigned char[]> spare(new (std::nothrow) unsigned char[12 * plane]);
      state.reset(allocate_state((std::size_t)voxels));
    }
    if (!state) {
      wxLogWarning("Unable to allocate enough memory for 3D segmentation.\n - switching to 2D segmentation "
                   "instead.\n\nYou could try increasing the frame gap.");
      volume = false;
    }
  }

  const bool windowing = r.RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit;
  ui_port &port = ui();
  port.progress_begin("Thresholding data",
                      windowing ? "Windowing 16-bit data\n" : "Performing connected component analysis on all data\n",
                      (int)frames, true);
  progress = &port;
  cancelled = false;
  int64_t watch = clock_us();

  slice_table table;
  const bool have_table = table.build(foff, finc, frames, plane);
  long n = 1;
  bool extract = have_table;
  if (volume && have_table) {
    const long current = r.CURRENT_OBJECT->read(nullptr);
    n = std::max(1L, objects_wanted);
    if (current + n > 200) n = 200 - current;
    n = std::min(n, 254L);
    // A run whose growing, filling or labelling was cancelled leaves a volume
    // that is not the region: nothing is extracted from it. A cancel in the
    // slice loop below only stops it: the slices done keep their contours.
    extract = segment_volume(state.get(), table.pixels.data(), seed, connected, limit.get(), n);
    if (n >= 2) {
      bool in_use = false;
      for (long o = current + 1; o < current + n; ++o)
        in_use |= object_in_use(o);
      if (in_use && !r.RES_EXPERT_MODE->read(nullptr)) {
        wxLogWarning("Some of the additional %li objects are not empty.\nPlacing all contours in current object.",
                     n - 1);
        n = 1;
      }
    }
  }
  if (n < 1) extract = false;

  const long current = r.CURRENT_OBJECT->read(nullptr);
  contour_object *objects = r.RES_OBJECT->read(nullptr);
  std::vector<contour_set> sets((std::size_t)std::max(n, 1L));
  for (long f = 0; extract && f < frames; ++f) {
    for (contour_set &s : sets)
      s = contour_set();
    if (clock_us() - watch > touch_interval_us) {
      const wxString text = volume ? "Extracting contours: frame %lli of %lli" : "2D segmentation: frame %lli of %lli";
      if (cancelled || !port.progress_update((int)f, wxString::Format(text, (long long)f, (long long)frames))) {
        cancelled = true;
        break;
      }
      watch = clock_us();
    }
    const long data_frame = foff + f * finc;
    if (volume) {
      discover_contours(table.pixels[f], state.get() + f * plane, n, sets.data(), simplify);
    } else {
      sets[0] = segment(table.pixels[f], -1, y, jump, simplify);
      // The 2D run reset the statics; the slice loop still needs its own.
      w = r.RES_BUF_WIDTH->read(nullptr), h = r.RES_BUF_HEIGHT->read(nullptr);
    }
    for (long k = 0; k < n; ++k) {
      if (sets[k].contours.empty()) continue;
      for (const contour &c : sets[k].contours)
        objects[current + k].insert_at_frame((int)data_frame, c);
      updated_object(false, true, false, current + k, data_frame, -1, true);
    }
  }
  if (n > 1) pack_objects(current, n);
  port.progress_end();
  progress = nullptr;
}

bool grassfire::test_vinc3_connections() {
  bool ok = true;
  auto d2 = [](int a, int b) {
    const vertex3s p = vinc3[a], q = b == -2 ? vertex3s{0, 0, 0} : vinc3[b];
    const int dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
  };
  for (int i = 0; i < 26; ++i) {
    int total = 0;
    for (int j = 0; j < 5 && connect4[i][j] != -1; ++j) {
      total += connect4[i][j] >= 0; // the centre is not counted
      if (d2(i, connect4[i][j]) != 1) {
        wxLogMessage("Connect4 is setup incorrectly for i=%i, j=%i", i, j);
        ok = false;
      }
    }
    for (int j = 0; j < 8 && connect8[i][j] != -1; ++j) {
      total += connect8[i][j] >= 0; // the centre is not counted
      if (d2(i, connect8[i][j]) != 2) {
        wxLogMessage("Connect8 is setup incorrectly for i=%i, j=%i", i, j);
        ok = false;
      }
    }
    for (int j = 0; j < 4 && connect26[i][j] != -1; ++j) {
      total += connect26[i][j] >= 0; // the centre is not counted
      if (d2(i, connect26[i][j]) != 3) {
        wxLogMessage("Connect26 is setup incorrectly for i=%i, j=%i", i, j);
        ok = false;
      }
    }
    const vertex3s v = vinc3[i];
    const int nonzero = (v.x != 0) + (v.y != 0) + (v.z != 0);
    const int want = nonzero == 3 ? 6 : nonzero == 2 ? 10 : 16;
    if (total != want) {
      wxLogMessage("Total connections %i instead of %i for i=%i", total, want, i);
      ok = false;
    }
  }
  return ok;
}
