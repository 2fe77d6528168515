// Building a reslice plane's image: every placed frame's slab is crossed with
// each slice of the plane, the samples inside its polygon are taken from the
// frame (bilinear or nearest pixel), the nearest frame wins (or the nearest
// on each side are blended), and the slices of a thick plane are compounded.

#include "analysis/reslice_internals.h"
#include "analysis/reslice_slices.h"

#include "analysis/image_correlation.h"
#include "core/band_workers.h"
#include "core/usable_cpus.h"

#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "resources/volume_lines.h"
#include "surface/surface_interp.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/windowing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <span>
#include <thread>
#include <wx/log.h>

unsigned reslice_internals::threads = 0;
bool reslice_internals::fail_frame_records = false;
bool reslice_internals::one_at_a_time = false;

using namespace reslice_slices;

namespace {

int flow(double q) { return q <= 127 ? 0 : q < 192 ? (int)(127 - q) : (int)(q - 192); }

// Samples columns c0 to c1 of the row, one at a time.
template <class T, side S>
void sample_run(const modes &m, const reslice_frame_t &f, const T *src, double ox, double oy, double oz, cell *row,
                long c0, long c1) {
  for (long c = c0; c <= c1; ++c)
    sample_one<T, S>(m, f, src, ox, oy, oz, row, c);
}

// Samples row r of a frame's polygon, columns c0 to c1, into the arrays.
template <class T, bool Linear>
void sample_columns(const modes &m, const frame_cut &cut, const T *src, long r, long c0, long c1, const grids &g) {
  const reslice_frame_t &f = *cut.frame;
  const double ox = cut.origin.x + (double)r * f.row_step.x, oy = cut.origin.y + (double)r * f.row_step.y,
               oz = cut.origin.z + (double)r * f.row_step.z;
  cell *row = g.cells + r * g.ws;
  if (!Linear) {
    sample_run<T, side::any>(m, f, src, ox, oy, oz, row, c0, c1);
    return;
  }
  // z = oz + c cz never turns back along the row, so the columns on the side
  // of c0 and those on the other side are two runs, each sampled without
  // asking which side it is on. The turn is estimated and then made exact.
  const double cz = f.column_step.z;
  auto in_front = [&](long c) { return oz + (double)c * cz > 0; };
  const bool first_front = in_front(c0);
  long turn = c1 + 1;
  if (cz != 0) {
    const double at = floor_of(-oz / cz) + 1;
    turn = at <= (double)c0 ? c0 + 1 : at > (double)c1 ? c1 + 1 : (long)at;
    while (turn > c0 + 1 && in_front(turn - 1) != first_front)
      --turn;
    while (turn <= c1 && in_front(turn) == first_front)
      ++turn;
  }
  if (first_front) {
    sample_run<T, side::front>(m, f, src, ox, oy, oz, row, c0, turn - 1);
    sample_run<T, side::back>(m, f, src, ox, oy, oz, row, turn, c1);
  } else {
    sample_run<T, side::back>(m, f, src, ox, oy, oz, row, c0, turn - 1);
    sample_run<T, side::front>(m, f, src, ox, oy, oz, row, turn, c1);
  }
}

// A frame's rows sampled one sample at a time.
template <class T> struct single_rows {
  const modes &m;
  const frame_cut &cut;
  const T *src;
  const grids &g;
  void operator()(long r, long c0, long c1) const {
    if (m.linear)
      sample_columns<T, true>(m, cut, src, r, c0, c1, g);
    else
      sample_columns<T, false>(m, cut, src, r, c0, c1, g);
  }
};

// A frame's part of rows lo to hi - 1 of a slice; `fetch` as for scan_four.
template <class T>
void scan_frame(const modes &m, const frame_cut &cut, const T *src, long lo, long hi, const span_rows *spans,
                const grids &g, bool fetch) {
  if (m.four)
    scan_four(m, cut, src, lo, hi, spans, g, fetch);
  else
    scan_frame(cut, lo, hi, spans, g, single_rows<T>{m, cut, src, g});
}

// A grey slab's maximum and minimum so far at a cell, given a slice's value
// there; the minimum passes over slices without data (0).
inline void keep_maximum(float &a, float v) {
  if (v > a) a = v;
}
inline void keep_minimum(float &a, float v) {
  if (a <= 0 || (v > 0 && v < a)) a = v;
}

void compound(const modes &m, float &a, float v, int slice) {
  switch (m.compounding) {
  case 0:
    keep_maximum(a, v);
    break;
  case 1:
    keep_minimum(a, v);
    break;
  case 3:
    if (a >= 192) {
      if ((v >= 192 && v > a) || (v < 192 && v - 128 > a - 192)) a = v;
    } else if ((v < 192 && v > a) || (v >= 192 && v - 192 > a - 128)) {
      a = v;
    }
    break;
  case 4:
    if (a <= 0) {
      a = v;
    } else if (v > 0) {
      if (a >= 192) {
        if ((v >= 192 && v < a) || (v < 192 && a - 192 > v - 128)) a = v;
      } else if ((v < 192 && v < a) || (v >= 192 && a - 128 > v - 192)) {
        a = v;
      }
    }
    break;
  default: {
    const double c = slice;
    if (a <= 127 && v <= 127) {
      a = (float)(a * (1 - 1 / (c + 1)) + v / (c + 1));
    } else {
      const double mean = (c * flow(a) + flow(v)) / (c + 1);
      a = (float)(mean < 0 ? 127 - mean : mean + 192);
    }
  }
  }
}

// How a slice's value at a cell comes from its samples: the nearest frame's
// (nearest mode), or the blend of the nearest frames on either side.
enum class blend { none, grey, doppler };

// Whether a distance is the mark of no frame found: a float equals a number
// other than 0 only when its bits do, and bits compare without the checks for
// NaN that a float comparison makes.
inline bool unfound(float dist, float mark) { return std::bit_cast<uint32_t>(dist) == std::bit_cast<uint32_t>(mark); }

// The value of a slice at a cell; a blend needs both sides (0 without).
template <blend B> inline float slice_value(const cell &c) {
  if (B == blend::none) return c.value;
  if (unfound(c.dist, far_front) || unfound(c.back_dist, far_back)) return c.dist == c.back_dist ? c.value : 0;
  if (c.dist == c.back_dist) return c.value;
  const double u = (double)c.dist / ((double)c.dist - (double)c.back_dist);
  if (B == blend::doppler) {
    const long w = (long)(u * 256);
    return (float)(globcmap_t::InterpDoppler((long)c.back_value, (long)c.value, w * 256, (256 - w) * 256) & 0xff);
  }
  return (float)((1 - u) * c.value + u * c.back_value);
}

// A thick plane's slice added into the compounded values of cells a to b - 1,
// by add(index, cell, slice value), each cell then left as the next slice
// starts it: one pass over the cells a slice, rather than one to blend, one to
// compound and one to reset.
template <blend B, class Add> void add_slice(const grids &g, size_t a, size_t b, Add add) {
  cell *cells = g.cells;
  for (size_t i = a; i < b; ++i) {
    cell &c = cells[i];
    add(i, c, slice_value<B>(c));
    c = no_sample;
  }
}

template <blend B> void add_slice(const modes &m, const grids &g, size_t a, size_t b, int counter) {
  float *acc = g.acc, *counts = g.counts;
  if (m.doppler) {
    add_slice<B>(g, a, b, [&](size_t i, const cell &, float v) { compound(m, acc[i], v, counter); });
    return;
  }
  const adding how = counts               ? (m.direct16 ? adding::data_mean : adding::mean)
                     : m.compounding == 1 ? adding::minimum
                                          : adding::maximum;
  if (B == blend::grey && m.four) a = add_slice_four(how, g, a, b);
  switch (how) {
  case adding::data_mean:
    // A 16-bit sample may be any value: it was taken when a frame was found
    // (on both sides, for a linear one).
    add_slice<B>(g, a, b, [=](size_t i, const cell &c, float v) {
      if (!unfound(c.dist, far_front) && (B == blend::none || !unfound(c.back_dist, far_back)))
        acc[i] += v, counts[i] += 1;
    });
    break;
  case adding::mean:
    // An average is that of the slab's samples: slices without data there
    // add nothing.
    add_slice<B>(g, a, b, [=](size_t i, const cell &, float v) {
      if (v > 0) acc[i] += v, counts[i] += 1;
    });
    break;
  case adding::maximum:
    add_slice<B>(g, a, b, [=](size_t i, const cell &, float v) { keep_maximum(acc[i], v); });
    break;
  case adding::minimum:
    add_slice<B>(g, a, b, [=](size_t i, const cell &, float v) { keep_minimum(acc[i], v); });
    break;
  }
}

// Rows lo to hi - 1 of the sample grid for one slice: every frame in index
// order, the blend of the two sides and, for a thick plane, the compounding.
// The cells are reset before the first slice (a thin plane's only one) and,
// as a thick plane's slices are added, after each; `fetch` as for scan_four.
void slice_rows(const modes &m, std::span<const frame_cut> cuts, const span_rows *spans, const grids &g, long lo,
                long hi, bool first, int counter, bool fetch) {
  cell *cells = g.cells;
  const size_t a = (size_t)(lo * g.ws), b = (size_t)(hi * g.ws);
  if (first) {
    std::fill(cells + a, cells + b, no_sample);
    if (g.acc) std::fill(g.acc + a, g.acc + b, 0.0f);
    if (g.counts) std::fill(g.counts + a, g.counts + b, 0.0f);
  }
  for (const frame_cut &cut : cuts) {
    if (cut.pixels16)
      scan_frame(m, cut, cut.pixels16, lo, hi, spans, g, fetch);
    else
      scan_frame(m, cut, cut.pixels8, lo, hi, spans, g, fetch);
  }
  if (!m.linear) {
    if (m.thick) add_slice<blend::none>(m, g, a, b, counter);
  } else if (m.doppler) {
    if (m.thick)
      add_slice<blend::doppler>(m, g, a, b, counter);
    else
      for (size_t i = a; i < b; ++i)
        cells[i].value = slice_value<blend::doppler>(cells[i]);
  } else if (m.thick) {
    add_slice<blend::grey>(m, g, a, b, counter);
  } else {
    for (size_t i = a; i < b; ++i)
      cells[i].value = slice_value<blend::grey>(cells[i]);
  }
}

// Sample rows lo to hi - 1 into the image, each sample filling the columns
// of its block.
void convert_rows(const modes &m, const grids &g, long lo, long hi, int step, long w, unsigned char *image) {
  for (long r = lo; r < hi; ++r) {
    unsigned char *out = image + r * step * w;
    for (long c = 0; c < g.ws; ++c) {
      const size_t i = (size_t)(r * g.ws + c);
      const double a = g.result(i);
      unsigned char q;
      if (m.direct16) {
        // The mean windowed as the frames are windowed.
        q = g.counts[i] > 0 ? window_level_of(m.window16, a) : 0;
      } else if (a <= 0) {
        q = 0;
      } else {
        q = a < 0.5 ? 1 : a >= 255.5 ? 255 : (unsigned char)(long)(a + 0.5);
      }
      out[c * step] = q;
    }
    if (step == 1) continue;
    for (long x = 0; x < w; ++x)
      out[x] = out[x - x % step];
  }
}

unsigned thread_count() {
  if (reslice_internals::threads > 0) return reslice_internals::threads;
  return usable_cpus();
}

// Row bounds of `count` bands, each a run of whole rows with about the same
// work: every row costs its cells' resetting, blending and converting, and
// each frame's polygon its area spread evenly over the rows it spans.
std::vector<long> balanced_bands(std::span<const frame_cut> cuts, long rows, long columns, long count) {
  std::vector<double> cost((size_t)rows + 1, 0.0);
  for (const frame_cut &cut : cuts) {
    double area = 0, top = cut.points[0].y, bottom = top;
    for (int i = 0; i < cut.count; ++i) {
      const vertex2d &a = cut.points[i], &b = cut.points[(i + 1) % cut.count];
      area += a.x * b.y - b.x * a.y;
      top = std::min(top, a.y), bottom = std::max(bottom, a.y);
    }
    const long r0 = std::max(0L, (long)std::ceil(top)), r1 = std::min(rows - 1, (long)std::floor(bottom));
    if (r1 < r0) continue;
    const double per_row = std::fabs(area) / 2 / (double)(r1 - r0 + 1);
    cost[(size_t)r0] += per_row;
    cost[(size_t)r1 + 1] -= per_row;
  }
  double total = 0, spread = 0;
  for (long r = 0; r < rows; ++r) {
    spread += cost[(size_t)r];
    cost[(size_t)r] = total;
    total += std::max(spread, 0.0) + 0.5 * (double)columns;
  }
  cost[(size_t)rows] = total;
  // cost now holds the work before each row.
  std::vector<long> bounds{0};
  long r = 0;
  for (long k = 1; k < count; ++k) {
    const double goal = total * (double)k / (double)count;
    while (r < rows && cost[(size_t)r] < goal)
      ++r;
    bounds.push_back(std::max(r, bounds.back()));
  }
  bounds.push_back(rows);
  return bounds;
}

// Shares rows 0 to rows - 1 out over the kept threads, in bands of equal
// work taken in turn; each band is a block of whole rows that no other
// thread writes.
template <class Work> void in_bands(std::span<const frame_cut> cuts, const grids &g, Work work) {
  const unsigned t = thread_count();
  // A band's cells stay in the core's own cache from their reset through
  // every frame's samples to their conversion: a whole large plane's do not.
  constexpr long band_bytes = 128 * 1024;
  const long rows_per_band = std::max(1L, band_bytes / (g.ws * (long)sizeof(cell)));
  if (t == 1 || g.hs < 2) {
    for (long lo = 0; lo < g.hs; lo += rows_per_band)
      work(lo, std::min(g.hs, lo + rows_per_band));
    return;
  }
  // Several bands a thread, so that a thread the system holds up leaves its
  // later bands to the others.
  const long count = std::max((long)t * 4, (g.hs + rows_per_band - 1) / rows_per_band);
  const std::vector<long> bounds = balanced_bands(cuts, g.hs, g.ws, std::min<long>(g.hs, count));
  // The threads are kept from build to build: a plane that is dragged is
  // built many times a second.
  band_workers::kept(t).run((long)bounds.size() - 1, [&](long k) {
    if (bounds[(size_t)k] < bounds[(size_t)k + 1]) work(bounds[(size_t)k], bounds[(size_t)k + 1]);
  });
}

std::unique_ptr<span_rows> crop_spans(const surface_interp *s, reslice_info *plane, int step, double offset) {
  return s->intersection(-2, plane, step, offset);
}

void log_no_frame_records() {
  wxLogger(wxLOG_Error, __FILE__, __LINE__, "build_reslice", wxLOG_COMPONENT)
      .Log("Failed to allocate buffer for image rasterisation information.");
}

} // namespace

bool reslice_internals::build_once() {
  const bool labels = res->RES_CMAP_LABELS->value, doppler = res->RES_BUF_DOPPLER->value;
  const double h = info->slice_half_thickness;
  modes m{};
  m.bilinear = !doppler && !labels;
  m.linear = info->linear && !labels;
  m.skip_zero = labels || res->RES_MASKED_DATA->value > 0;
  m.doppler = doppler;
  // Offsets into a frame are 32-bit when taken four at a time.
  m.four = m.linear && m.bilinear && !one_at_a_time && four_at_a_time() &&
           res->RES_BUF_WIDTH->value * res->RES_BUF_HEIGHT->value < (1L << 30);
  if (!info->located) return false;

  busy = true;
  delete[] image;
  image = nullptr;
  built_width = built_height = 0;
  struct unbusy {
    bool &b;
    ~unbusy() { b = false; }
  } clear_busy{busy};
  const long n_frames = res->RES_BUF_FRAMES->value;
  if (n_frames <= 0 || !bufp) return false;
  const long w = info->width, hgt = info->height;
  // The sampling steps divide by width - 1 and height - 1.
  if (w < 2 || hgt < 2 || w > max_reslice_side || hgt > max_reslice_side) return false;
  const int step = std::max(xy_res, 1);
  m.bw = res->RES_BUF_WIDTH->value;
  m.bh = res->RES_BUF_HEIGHT->value;
  if (m.bw < 1 || m.bh < 1) return false;

  std::unique_ptr<reslice_frame_t[]> frames(fail_frame_records ? nullptr
                                                               : new (std::nothrow) reslice_frame_t[(size_t)n_frames]);
  if (!frames) {
    log_no_frame_records();
    return false;
  }
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[(size_t)(w * hgt)]);
  if (!arrays) arrays = std::make_shared<build_arrays>();
  build_arrays &kept = *arrays;
  grids g;
  g.ws = (w - 1) / step + 1;
  g.hs = (hgt - 1) / step + 1;
  const size_t cells = (size_t)(g.ws * g.hs);
  g.cells = build_arrays::at_least(kept.cells, kept.cells_size, cells);
  if (!out || !g.cells) return false;

  // Slices.
  long k_half = 0;
  double spacing = 0;
  if (h > 0) {
    const long n = (long)(h / (std::max(z_res, 1) * xscale));
    if (n + 1 > 0) {
      k_half = n + 1;
      spacing = h / (double)k_half;
    }
  }
  m.thick = k_half > 0;
  if (m.thick) {
    g.acc = build_arrays::at_least(kept.acc, kept.acc_size, cells);
    if (!g.acc) return false;
    const bool ave = info->compound == RESLICE_AVERAGE;
    const int c = info->compound == RESLICE_MINIMUM ? 1 : 0;
    m.compounding = doppler ? (ave ? 5 : 3 + c) : (ave && !labels ? 2 : c);
    if (m.compounding == 2) {
      g.counts = build_arrays::at_least(kept.counts, kept.counts_size, cells);
      if (!g.counts) return false;
    }
  }
  // Only a grey mean averages 16-bit data values; every other plane, Doppler
  // frames among them, compounds the levels the frames show.
  m.direct16 = m.thick && m.compounding == 2 && res->RES_BUF_DICOM->value && !dicom_utility::dicom.eight_bit;
  m.hum = res->RES_DICOM_HUM->value;
  m.add16 = res->RES_DICOM_HUB->value - res->RES_DICOM_WIN_CENTRE->value;
  m.window16 = window_coefficients(1, 0, 0, res->RES_DICOM_WIN_WIDTH->value);

  // Plane corners and the frame records. Sample (c, r) stands for the block
  // of step x step pixels from pixel (c step, r step) on, and is taken at the
  // block's centre: the pixels it fills, and the coarse grid that readers
  // such as the resliced export take from every step-th pixel, are where the
  // sample lies.
  const double x0 = step / 2.0;
  vertex3d p0, px, py, pz;
  info->reslice_to_world(x0, x0, 0, &p0);
  info->reslice_to_world((double)(w - 1) + x0, x0, 0, &px);
  info->reslice_to_world(x0, (double)(hgt - 1) + x0, 0, &py);
  info->reslice_to_world(x0, x0, spacing, &pz);
  const long poses = (long)bufp->positions.size();
  // With the correction switched on, a pending correction's poses and, when it
  // covers pressure, its de-squashed frames stand for the recorded ones.
  image_correlation *correction = pressure ? res->RES_CORRELATION->value : nullptr;
  const bool corrected_frames = correction && correction->correct_pressure && !m.direct16;
  const vertex3d corners[4] = {vertex3d(0, 0, 0), vertex3d(0, (double)m.bh * yscale, 0),
                               vertex3d((double)m.bw * xscale, (double)m.bh * yscale, 0),
                               vertex3d((double)m.bw * xscale, 0, 0)};
  vertex3d previous[4];
  reslice_frame_t *last_placed = nullptr;
  for (long f = 0; f < n_frames; ++f) {
    reslice_frame_t &r = frames[(size_t)f];
    const counted_array_ptr<float> held = f >= poses   ? counted_array_ptr<float>()
                                          : correction ? correction->corrected_pos(f)
                                                       : bufp->positions[(size_t)f];
    const float *pose = held.get();
    if (!pose) continue;
    r.placed = true;
    matrix16d to_frame;
    to_frame.inverse(pose);
    to_frame = inverse_calibration * to_frame;
    auto in_frame = [&](const vertex3d &p) {
      const vertex3d q = to_frame * p;
      return vertex3d(q.x / xscale, q.y / yscale, q.z);
    };
    const vertex3d a = in_frame(p0);
    r.column_step = (in_frame(px) - a) * ((double)step / (double)(w - 1));
    r.row_step = (in_frame(py) - a) * ((double)step / (double)(hgt - 1));
    r.slice_step = in_frame(pz) - a;
    r.origin = a - r.slice_step * (double)k_half;
    // The slab reaches the larger gap to a neighbour (half of it for the
    // nearest frame), but never across a jump of more than an eighth of the
    // frame's width.
    matrix16d to_world;
    to_world.forward(pose);
    to_world = to_world * calibration;
    vertex3d here[4];
    for (int i = 0; i < 4; ++i)
      here[i] = to_world * corners[i];
    if (last_placed) {
      const vertex3d z = to_world.get_z();
      double gap = 0;
      for (int i = 0; i < 4; ++i)
        gap = std::max(gap, std::fabs((here[i] - previous[i]).dot(z)));
      double slab = 1e-5;
      if (gap >= 1e-5) slab = (m.linear ? gap : gap / 2) + 1e-5;
      if (slab > 0.125 * (here[3] - here[0]).length()) slab = 1e-5;
      r.slab = slab;
      last_placed->slab = std::max(last_placed->slab, slab);
    }
    std::copy(here, here + 4, previous);
    last_placed = &r;
  }

  // 16-bit frames windowed once, before the slices; a cancel keeps the frames so far.
  const long images = (long)bufp->images.size();
  long last_frame = n_frames - 1;
  if (!m.direct16 && res->RES_DICOM_FILTER_Z->value == 0) {
    long_progress progress(
        "Windowing 16-bit data",
        [](long i, long n) { return wxString::Format("Currently windowing/filtering frame %i of %li.\n", (int)i, n); },
        n_frames, true, false);
    for (long f = 0; f < n_frames; ++f) {
      if (!frames[(size_t)f].placed) continue;
      if (f < images) bufp->images[(size_t)f].update();
      if (!progress.step(f)) {
        last_frame = f;
        break;
      }
    }
  }

  const vertex2d clip[4] = {vertex2d(-1e-5, -1e-5), vertex2d((double)(w - 1) / step + 1e-5, -1e-5),
                            vertex2d((double)(w - 1) / step + 1e-5, (double)(hgt - 1) / step + 1e-5),
                            vertex2d(-1e-5, (double)(hgt - 1) / step + 1e-5)};
  const long slices = 2 * k_half + 1;
  int64_t clock = long_progress::clock_us();
  bool dialog = false;
  // A thick plane's slices are built a group at a time: each band takes every
  // slice of the group in turn while its cells stay in the core's cache, and
  // the threads are shared out once a group rather than once a slice. A group
  // keeps each slice's crossing frames, within a budget of memory; progress and
  // cancel are seen between groups.
  const size_t cuts_per_slice = (size_t)std::max(1L, n_frames);
  const long budget = std::max(1L, (long)((8u << 20) / (cuts_per_slice * sizeof(frame_cut))));
  const long group = std::min(budget, std::min(slices, 8L));
  // A few slices left after the last whole group join it: the first slice of
  // a group reads its frames' pixels from memory, the others mostly from the
  // cache, and a slab of 2K + 1 slices would often end in a group of one.
  const long rest = slices % group;
  const bool joined = slices > group && rest > 0 && rest < (group + 1) / 2 && group + rest <= budget;
  const long longest = joined ? group + rest : group;
  std::vector<frame_cut> &cuts = kept.cuts;
  if (cuts.size() < cuts_per_slice * (size_t)longest) cuts.resize(cuts_per_slice * (size_t)longest);
  std::vector<std::unique_ptr<span_rows>> spans((size_t)longest);
  std::vector<size_t> listed((size_t)longest);
  // Corrected frames, made once each when a slice first crosses them.
  std::vector<std::unique_ptr<unsigned char[]>> corrected((size_t)(corrected_frames ? n_frames : 0));
  // The crop spans of slice k.
  auto slice_spans = [&](long k) {
    std::unique_ptr<span_rows> spans;
    const int crop = info->surface;
    surface_interp **surfaces = res->RES_SURFACE->value;
    if (surfaces && crop >= 0 && crop < res_object_count && surfaces[crop]) {
      spans = crop_spans(surfaces[crop], info, step, (double)k * spacing);
    } else if (surfaces && crop == -2) {
      for (long o = 0; o < base_res_t::max_objects && o < res_object_count; ++o) {
        if (!surfaces[o]) continue;
        std::unique_ptr<span_rows> more = crop_spans(surfaces[o], info, step, (double)k * spacing);
        if (!spans)
          spans = std::move(more);
        else
          add_intersections(spans, more);
      }
    }
    if (spans && info->invert_crop) invert_intersections(spans);
    if (spans) spans->resize((size_t)g.hs);
    return spans;
  };
  // Each frame's polygon and pixels at the frames' present origins, here on the
  // calling thread, in the next free entry from `into`, which only a crossing
  // frame keeps; how many were listed, or -1 without memory for a frame.
  auto list_crossing = [&](frame_cut *into) -> long {
    long n_listed = 0;
    for (long f = 0; f <= last_frame && f < n_frames; ++f) {
      reslice_frame_t &r = frames[(size_t)f];
      if (!r.placed || f >= images) continue;
      frame_cut &cut = into[n_listed];
      int crossing[12];
      std::fill(crossing, crossing + 12, -1);
      int n = find_intersections(&r.origin, &r.column_step, &r.row_step, cut.points, crossing, r.slab);
      order_intersections(cut.points, crossing, n);
      n = clip_intersection_to_poly(cut.points, n, clip, 4);
      if (n < 3) continue;
      cut.count = n;
      find_end_intersections(cut.points, n, &cut.top, &cut.bottom);
      cut.frame = &r;
      cut.origin = r.origin;
      cut.pixels8 = nullptr;
      cut.pixels16 = nullptr;
      const cip_t &im = bufp->images[(size_t)f];
      if (!im.ptr) continue;
      if (corrected_frames) {
        std::unique_ptr<unsigned char[]> &own = corrected[(size_t)f];
        if (!own) {
          own.reset(new (std::nothrow) unsigned char[(size_t)(m.bw * m.bh)]);
          if (!own) return -1;
          correction->corrected_frame(f, own.get());
        }
        cut.pixels8 = own.get();
      } else if (m.direct16 && im.ptr->pixels16) {
        cut.pixels16 = im.ptr->pixels16;
      } else {
        if (im.ptr->pixels16) im.update();
        cut.pixels8 = im.ptr->pixels;
      }
      if (!cut.pixels8 && !cut.pixels16) continue;
      ++n_listed;
    }
    return n_listed;
  };
  long done = 0;
  for (long c0 = 0, c1; c0 < slices; c0 = c1) {
    c1 = std::min(slices, c0 + group);
    if (joined && c1 == slices - rest) c1 = slices;
    if (m.thick) {
      const int64_t now = long_progress::clock_us();
      bool update = false;
      if (dialog) {
        update = now - clock > 100999;
      } else if (now - clock > 250999 && c0 - k_half < -(k_half / 2)) {
        ui().progress_begin("Calculating thick reslice",
                            wxString::Format("Currently processing slice %i of %i.\n", 0, (int)(2 * k_half)),
                            (int)slices, true);
        dialog = update = true;
      }
      if (update) {
        if (!ui().progress_update((int)c0,
                                  wxString::Format("Currently processing slice %i of %i.", (int)c0, (int)(2 * k_half))))
          break;
        clock = long_progress::clock_us();
      }
    }
    for (long c = c0; c < c1; ++c) {
      const size_t i = (size_t)(c - c0);
      spans[i] = slice_spans(c - k_half);
      const long n = list_crossing(cuts.data() + i * cuts_per_slice);
      if (n < 0) {
        if (dialog) ui().progress_end();
        return false;
      }
      listed[i] = (size_t)n;
      if (c < slices - 1)
        for (long f = 0; f < n_frames; ++f)
          frames[(size_t)f].origin += frames[(size_t)f].slice_step;
    }
    in_bands(std::span<const frame_cut>(cuts.data(), listed[0]), g, [&](long lo, long hi) {
      for (long c = c0; c < c1; ++c) {
        const size_t i = (size_t)(c - c0);
        slice_rows(m, std::span<const frame_cut>(cuts.data() + i * cuts_per_slice, listed[i]), spans[i].get(), g, lo,
                   hi, c == 0, (int)c, c == c0);
        if (c == slices - 1) convert_rows(m, g, lo, hi, step, w, out.get());
      }
    });
    done = c1;
  }
  if (dialog) ui().progress_end();
  // A cancelled thick build shows the slices compounded so far.
  if (done == 0 && g.acc) std::fill(g.acc, g.acc + cells, 0.0f);
  if (done == 0 && g.counts) std::fill(g.counts, g.counts + cells, 0.0f);
  if (done < slices) in_bands({}, g, [&](long lo, long hi) { convert_rows(m, g, lo, hi, step, w, out.get()); });
  // Rows between sample rows copy the sample row of their block.
  for (long y = 0; y < hgt; ++y) {
    const long from = y - y % step;
    if (from != y) std::copy(out.get() + from * w, out.get() + (from + 1) * w, out.get() + y * w);
  }
  image = out.release();
  built_width = w;
  built_height = hgt;
  return true;
}
