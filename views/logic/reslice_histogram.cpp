/*
 * Builds the grey-value histogram of the image buffer, lays it out as a plot with draggable
 * handles, and applies the drags to the display window and the volume rows. Counting goes from
 * sampled pixels through bins to log-scaled heights; histogram_plot_of then fixes the axis that
 * handles_of and histogram_marks_of share. Handles 0 and 1 are the window's edges, and handle i +
 * 2 belongs to volume row i. In histogram_editor a press picks the handle, motion applies small
 * steps, and release stores the window and ends coarse rendering. A dragged window stays in the
 * editor's pending values until the release, while rows change at once.
 */
#include "views/logic/reslice_histogram.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long whole_range_top = 65535;

// Rounds to the nearest whole step, at least 1: a size of 512 gives 2, one of 1000 gives 3.
long step_of(long size) { return std::max(1L, (long)(size / 300.0 + 0.5)); }

// Frames below `frames` that the buffer holds, every step-th.
template <class F> void each_sampled_frame(dynabuf &buf, long frames, long step, F &&f) {
  // The frame count may exceed what the buffer holds, so the smaller of the two bounds the loop.
  const long held = std::min(frames, (long)buf.images.size());
  for (long i = 0; i < held; i += step) {
    cip_t image = buf.imagecp(i);
    if (image.ptr) f(image);
  }
}

template <class T>
void count_pixels(const T *pixels, long width, long height, const histogram_steps &s, std::vector<uint64_t> &counts) {
  for (long y = 0; y < height; y += s.row) {
    const T *row = pixels + y * width;
    for (long x = 0; x < width; x += s.column)
      ++counts[row[x]];
  }
}

rgba_f text_colour(bool light) { return light ? rgba_f{0, 0, 0, 1} : rgba_f{1, 1, 1, 1}; }

double clamp_byte(double v) { return std::clamp(v, 0.0, 255.0); }

// Both callers run make_pending_writes_happen() afterwards.
void raise_redraw() { res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2); }

// RES_DYNAMIC_VOLUME on for the drag, so that the 3D view renders coarsely.
void set_dynamic_volume() {
  bool_res_t *d = res->RES_DYNAMIC_VOLUME;
  // Called at each motion, so it writes only while the flag or its pending value is still off.
  if (!(d->value && d->pending_value)) d->write_no_changeprocs(true);
}

} // namespace

histogram_steps histogram_sampling(long frames, long width, long height) {
  return {step_of(frames), step_of(width), step_of(height)};
}

std::vector<uint64_t> count_samples16(dynabuf &buf, long frames, long width, long height) {
  std::vector<uint64_t> counts(65536, 0);
  const histogram_steps s = histogram_sampling(frames, width, height);
  each_sampled_frame(buf, frames, s.frame, [&](const cip_t &image) {
    // Images without 16-bit pixels add nothing to the counts.
    if (image.ptr->pixels16) count_pixels(image.ptr->pixels16, width, height, s, counts);
  });
  return counts;
}

std::vector<uint64_t> count_samples8(dynabuf &buf, long frames, long width, long height) {
  std::vector<uint64_t> counts(256, 0);
  const histogram_steps s = histogram_sampling(frames, width, height);
  each_sampled_frame(buf, frames, s.frame, [&](const cip_t &image) {
    image.update();
    const shared_image *p = image.ptr;
    // A frame of another size than the buffer's is not read past its end.
    if (p->pixels && p->size >= (int64_t)width * height) count_pixels(p->pixels, width, height, s, counts);
  });
  return counts;
}

histogram_counts bins_of_bytes(const std::vector<uint64_t> &counts) {
  histogram_counts h;
  h.bins.assign(256, 0);
  // Value 0 is left out, so however frequent it is it cannot set the peak that log_scaled divides
  // by.
  for (size_t i = 1; i < 256 && i < counts.size(); ++i)
    h.bins[i] = (double)counts[i];
  h.low = 1;
  h.high = 255;
  return h;
}

// Leaves out the padding value and all below it, then trims empty values at both ends. With
// padding at the top value, or nothing counted above it, the whole 16-bit range is used.
histogram_counts bins_of_stored(const std::vector<uint64_t> &counts, unsigned short padding) {
  const auto count = [&](long v) { return v >= 0 && v < (long)counts.size() ? counts[(size_t)v] : 0; };
  long lo = 0, hi = whole_range_top;
  bool whole = padding == whole_range_top;
  if (!whole) {
    lo = padding + 1;
    while (lo < whole_range_top && count(lo) == 0)
      ++lo;
    hi = whole_range_top;
    while (hi >= 0 && count(hi) == 0)
      --hi;
    // Nothing was found above the padding: lo ran to the top while hi stopped below it, or at -1
    // when every count is 0.
    whole = hi < lo;
  }
  if (whole) {
    lo = 0;
    hi = whole_range_top;
  }
  histogram_counts h;
  // Keeps the number of bins at 1000 or less: a range of 0 to 4095 gets 5 values per bin and 820
  // bins. The last bin may cover fewer values.
  h.values_per_bin = (hi - lo) / 1000 + 1;
  const long g = h.values_per_bin;
  h.bins.assign((size_t)((hi - lo) / g + 1), 0);
  for (long v = lo; v <= hi; ++v)
    h.bins[(size_t)((v - lo) / g)] += (double)count(v);
  h.low = lo;
  h.high = hi;
  return h;
}

std::vector<float> log_scaled(const std::vector<double> &bins) {
  std::vector<float> out(bins.size(), 0.0f);
  const double m = bins.empty() ? 0 : *std::max_element(bins.begin(), bins.end());
  if (m <= 0) return out;
  // The fullest bin comes out at about 1, one with a hundredth of its count at about 0.6 and an
  // empty one at 0. The small added term keeps the logarithm finite for empty bins.
  for (size_t i = 0; i < bins.size(); ++i)
    out[i] = float(std::log10(bins[i] / m + 0.00001) / 5 + 1);
  return out;
}

volume_histogram build_volume_histogram(dynabuf &buf) {
  resource_t &r = *res;
  volume_histogram v;
  const long frames = r.RES_BUF_FRAMES->read(nullptr), w = r.RES_BUF_WIDTH->read(nullptr),
             h = r.RES_BUF_HEIGHT->read(nullptr);
  // Too small a buffer returns the histogram empty, which histogram_marks_of and
  // histogram_editor::press take as nothing to show or drag.
  if (frames <= 1 || w <= 9 || h <= 9) return v;
  // Decides both the counting and the axis: 16-bit values are later mapped by slope and intercept,
  // 8-bit ones are used as they are.
  v.sixteen_bit = r.RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit;
  const histogram_counts c = v.sixteen_bit
                                 ? bins_of_stored(count_samples16(buf, frames, w, h), dicom_utility::dicom.padding)
                                 : bins_of_bytes(count_samples8(buf, frames, w, h));
  v.histogram = log_scaled(c.bins);
  v.histogram_bins = (long)v.histogram.size();
  v.histogram_low = float(c.low);
  v.histogram_high = float(c.high);
  return v;
}

window_values current_window() {
  resource_t &r = *res;
  return {r.RES_DICOM_WIN_CENTRE->read(nullptr), r.RES_DICOM_WIN_WIDTH->read(nullptr), r.RES_DICOM_HUM->read(nullptr),
          r.RES_DICOM_HUB->read(nullptr)};
}

histogram_plot histogram_plot_of(const volume_histogram &h, const window_values &w, int font, int window_width,
                                 int window_height, const std::function<int(const wxString &)> &text_width) {
  histogram_plot p;
  p.font = font;
  p.x0 = (int)(font * 3.3) + 10;
  // Widens the left margin when the "Frequency" label needs more room than the font size suggests.
  if (text_width) p.x0 = std::max(p.x0, text_width("Frequency") + 20);
  p.y0 = font + 10;
  p.width = window_width - p.x0 - 10;
  p.height = window_height - p.y0 - 10;
  p.sixteen_bit = h.sixteen_bit;
  // 8-bit data has no display window here, so t0 and t1 keep their defaults.
  if (!h.sixteen_bit) {
    p.v_lo = h.histogram_low;
    p.v_hi = h.histogram_high;
    return p;
  }
  p.v_lo = h.histogram_low * w.slope + w.intercept;
  p.v_hi = h.histogram_high * w.slope + w.intercept;
  // t measures along the window, 0 at its lower edge and 1 at its upper one. With centre 50 and
  // width 400, data from -1000 to 1000 runs from t0 = -2.125 to t1 = 2.875.
  p.t0 = (p.v_lo - w.centre) / w.width + 0.5;
  p.t1 = (p.v_hi - w.centre) / w.width + 0.5;
  // A range of one value, or a window of no width, gives no axis to place
  // anything on: the plot then spans the window.
  if (!std::isfinite(p.t0) || !std::isfinite(p.t1) || p.t0 == p.t1) {
    p.t0 = 0;
    p.t1 = 1;
  }
  return p;
}

// Gives each handle its place and its scale, the change in value per pixel dragged. The scale also
// marks presence: hit_handle and histogram_marks_of pass over a handle whose first scale is 0.
histogram_handles handles_of(const histogram_plot &p, const window_values &w, const volume_object *rows, int count) {
  histogram_handles h;
  if (!p.usable()) return h;
  const double span = p.t1 - p.t0;
  const double mid = p.y0 + p.height / 2.0;
  if (p.sixteen_bit) {
    for (int i = 0; i < 2; ++i) {
      h.handles[(size_t)i] = vertex2d(p.x_of(i), mid);
      // Window units per pixel: a span of 5 windows of width 400 on a plot 1000 pixels wide makes
      // 2. The second scale is 0 because these handles move only sideways.
      h.handle_scales[(size_t)i] = {span * w.width / p.width, 0};
    }
  }
  for (int i = 0; i < count && i + 2 < histogram_handle_count; ++i) {
    const volume_object &row = rows[i];
    if (!row.enabled) continue;
    // A row's level of 0 to 255 is spread over the window from t = 0 to 1, and its opacity over
    // the plot's height.
    h.handles[(size_t)i + 2] = vertex2d(p.x_of(row.level / 255.0), p.y0 + p.height * row.opacity / 255.0);
    h.handle_scales[(size_t)i + 2] = {span * 255 / p.width, 255.0 / p.height};
  }
  return h;
}

int hit_handle(const histogram_handles &h, vertex2d pointer, double sensitivity) {
  for (int i = 0; i < histogram_handle_count; ++i) {
    if (h.handle_scales[(size_t)i].first == 0) continue;
    const vertex2d d = h.handles[(size_t)i] - pointer;
    // The first handle in reach wins, not the nearest, so a window edge goes before a row lying on
    // top of it.
    if (std::sqrt(d.x * d.x + d.y * d.y) < 2 * sensitivity) return i;
  }
  return -1;
}

int histogram_colour_entry(double t) {
  if (t < 0) return 0;
  if (t > 1) return 255;
  // Truncates, so only t = 1 itself reaches 255 here; t = 0.5 gives 127.
  return (int)(t * 255);
}

// `handles` has to come from the same plot and rows, since row i takes its point from handle i +
// 2.
histogram_marks histogram_marks_of(const volume_histogram &h, const histogram_plot &p, const histogram_handles &handles,
                                   const volume_object *rows, int count, const wxString &units, bool light,
                                   const std::function<int(const wxString &)> &text_width) {
  histogram_marks m;
  if (h.histogram.empty() || !p.usable()) return m;
  m.text = text_colour(light);
  const int f = p.font, x0 = p.x0, y0 = p.y0, W = p.width, H = p.height;
  const wxString low = wxString::Format("%.0f", p.v_lo), high = wxString::Format("%.0f", p.v_hi);
  // Without a measuring function the width is estimated from the number of characters.
  const int high_w = text_width ? text_width(high) : (int)(f * (double)high.length() / 2.7);
  m.labels = {
      {units, vertex2d(x0 + W / 2, y0 - f), vertex2d(0, 1)},
      {"Frequency", vertex2d(10, y0 + H / 2), vertex2d(0, 0.6)},
      {low, vertex2d(x0, y0 - f), vertex2d(0, 1)},
      {high, vertex2d(x0 + W - high_w - 10, y0 - f), vertex2d(0, 1)},
  };
  // A font size below 2 makes the stripe 0, and the loop below would then not advance; the check
  // for a positive stripe prevents that.
  const int stripe = f / 2;
  if (stripe > 0 && H >= stripe)
    for (int k = 0; k < H && k + stripe <= H; k += 2 * stripe) {
      m.stripes.push_back(vertex2d(x0, y0 + k));
      m.stripes.push_back(vertex2d(x0 + W, y0 + k + stripe));
    }
  m.window_from = vertex2d(p.x_of(0), y0);
  m.window_to = vertex2d(p.x_of(1), y0 + H);
  const size_t n = h.histogram.size();
  if (n == 1) {
    // One bin has no width to divide: it runs flat across the plot.
    const double y = y0 + H * h.histogram[0];
    m.bars = {{(double)x0, y, p.t0}, {(double)x0 + W, y, p.t1}};
  } else {
    for (size_t i = 0; i < n; ++i) {
      const double s = double(i) / double(n - 1);
      // The first and last bins sit on the plot's edges, hence n - 1. The third value is the bar's
      // t, which runs evenly from t0 to t1.
      m.bars.push_back({x0 + double(i) * W / double(n - 1), y0 + H * h.histogram[i], (1 - s) * p.t0 + s * p.t1});
    }
  }
  for (int i = 0; i < count; ++i)
    if (rows[i].enabled) {
      const double x = p.x_of(rows[i].level / 255.0);
      m.rows.push_back({vertex2d(x, y0), vertex2d(x, y0 + H)});
    }
  for (int i = 0; i < histogram_handle_count; ++i)
    if (handles.handle_scales[(size_t)i].first != 0) m.points.push_back(handles.handles[(size_t)i]);
  for (int i = 0; i < count && i + 2 < histogram_handle_count; ++i)
    if (rows[i].enabled) {
      const colour_t &c = rows[i].colour;
      m.row_points.push_back({handles.handles[(size_t)i + 2], rgba_f{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1}});
    }
  return m;
}

// Cuts the window down to the data range. Centre 50 and width 400 cover -150 to 250; with data
// from 0 to 1000 that leaves 0 to 250, so centre 125 and width 250.
window_clip clipped_window(double centre, double width, double v_lo, double v_hi) {
  // A negative slope swaps the ends, so they are put in order first.
  const double a = std::min(v_lo, v_hi), b = std::max(v_lo, v_hi);
  const double lo = centre - width / 2, hi = centre + width / 2;
  if (lo >= a && hi <= b) return {};
  double from = std::max(a, lo), to = std::min(b, hi);
  // A window beside the data, not over it, is brought over the whole range.
  if (to < from) {
    from = a;
    to = b;
  }
  // The width is kept at 1 or more, even where the overlap is a single value.
  return {true, (from + to) / 2, std::max(1.0, to - from)};
}

window_clip dragged_window(int handle, double dx, double centre, double width) {
  // The moving edge stops one unit short of the other.
  if (handle == 0) dx = std::min(dx, width - 1);
  if (handle == 1) dx = std::max(dx, 1 - width);
  // Below a width of 1 the limits above would themselves force a move, so the window stays as it
  // is.
  if (width < 1) dx = 0;
  // Moving the centre by half of dx holds the other edge still. With centre 50, width 400 and dx =
  // 20, handle 1 gives centre 60 and width 420, and the lower edge stays at -150.
  window_clip w{dx != 0, centre + dx / 2, handle == 0 ? width - dx : width + dx};
  return w;
}

void drag_row(volume_object &row, double dl, double dop) {
  // Clamped before rounding, so the results stay within 0 to 255 and the opacity fits its byte.
  row.level = (long)(clamp_byte(row.level + dl) + 0.5);
  row.opacity = (uint8_t)(clamp_byte(row.opacity + dop) + 0.5);
}

// The handlers stored in m hold pointers to this editor and to m, so both have to stay alive and
// in place for as long as the handlers can be called.
void histogram_editor::connect(reslice_interaction &m) {
  m.histogram_press = [this, &m](const mouse_input &e) { press(e, m); };
  m.histogram_event = [this, &m](const mouse_input &e) { event(e, m); };
}

// The stored window, or during an edge drag the pending one, which the settings do not hold yet.
window_values histogram_editor::shown_window() const {
  window_values w = current_window();
  if (window_pending) {
    w.centre = pending_centre;
    w.width = pending_width;
  }
  return w;
}

void histogram_editor::press(const mouse_input &e, reslice_interaction &m) {
  resource_t &r = *res;
  if (data.histogram.empty()) return;
  // Handles are placed from the bottom edge while the event counts from the top, hence the flip.
  const vertex2d at(e.x, m.view.window_height - e.y);
  drag_handle = hit_handle(drawn, at, (double)r.RES_MOUSE_SENSITIVITY->read(nullptr));
  // Clears what an earlier drag may have left, so that the release does not store it.
  rows_moved = window_pending = false;
  if (drag_handle >= 0) {
    m.handle_dragging = true;
    m.drag_start_x = e.x;
    m.drag_start_y = e.y;
  }
  // What follows runs even when no handle was hit: a press on a 16-bit histogram also trims a
  // window that reaches beyond the data.
  if (!data.sixteen_bit || r.RES_CMAP_LABELS->read(nullptr)) return;
  const window_values w = current_window();
  const double v_lo = data.histogram_low * w.slope + w.intercept, v_hi = data.histogram_high * w.slope + w.intercept;
  const window_clip c = clipped_window(w.centre, w.width, v_lo, v_hi);
  if (!c.changed) return;
  r.RES_DICOM_WIN_CENTRE->write_no_changeprocs(c.centre);
  r.RES_DICOM_WIN_WIDTH->write_no_changeprocs(c.width);
  raise_redraw();
  base_res_t::make_pending_writes_happen();
}

void histogram_editor::event(const mouse_input &e, reslice_interaction &m) {
  if (e.dragging())
    motion(e, m);
  else if (e.ends_gesture())
    release(m);
}

void histogram_editor::motion(const mouse_input &e, reslice_interaction &m) {
  resource_t &r = *res;
  if (drag_handle < 0 || drag_handle >= histogram_handle_count) return;
  const handle_scale s = drawn.handle_scales[(size_t)drag_handle];
  // drag_start_x moves along with each motion, so dx is the step since the last event, not since
  // the press.
  const double dx = (e.x - m.drag_start_x) * s.first;
  set_dynamic_volume();
  if (drag_handle < 2) {
    if (!r.RES_CMAP_LABELS->read(nullptr)) {
      // The first step copies the stored window; later steps build on the pending values, as the
      // settings do not change until the release.
      if (!window_pending) {
        const window_values w = current_window();
        pending_centre = w.centre;
        pending_width = w.width;
        window_pending = true;
      }
      const window_clip w = dragged_window(drag_handle, dx, pending_centre, pending_width);
      pending_centre = w.centre;
      pending_width = w.width;
    }
  } else if (volume_object *rows = r.RES_VOLUME->read(nullptr)) {
    // The rows change in place; the step that undoes them is recorded at the
    // release, from the copy the store keeps of them.
    drag_row(rows[drag_handle - 2], dx, (m.drag_start_y - e.y) * s.second);
    m.host.reset_volume_map_choice();
    rows_moved = true;
    r.RES_UPDATE_VOLUME_MAP->write_no_changeprocs(-1, -2, -2, -2);
  }
  base_res_t::make_pending_writes_happen();
  m.drag_start_x = e.x;
  m.drag_start_y = e.y;
  m.repaint();
}

void histogram_editor::release(reslice_interaction &m) {
  resource_t &r = *res;
  m.handle_dragging = false;
  // A window dragged back to where it began is not written and raises no redraw.
  if (window_pending && !r.RES_CMAP_LABELS->read(nullptr) &&
      (pending_centre != r.RES_DICOM_WIN_CENTRE->value || pending_width != r.RES_DICOM_WIN_WIDTH->value)) {
    r.RES_DICOM_WIN_CENTRE->write_no_changeprocs(pending_centre);
    r.RES_DICOM_WIN_WIDTH->write_no_changeprocs(pending_width);
    raise_redraw();
  }
  window_pending = false;
  // Read before the flag is cleared, because the choice of the VOLUME write below still depends on
  // it.
  const bool dynamic = r.RES_DYNAMIC_VOLUME->value || r.RES_DYNAMIC_VOLUME->pending_value;
  if (dynamic) r.RES_DYNAMIC_VOLUME->write_no_changeprocs(false);
  if (rows_moved)
    r.VOLUME->write_no_changeprocs(drag_handle - 2, -2, -2, -2);
  else if (dynamic)
    r.VOLUME->write_no_changeprocs(-2, -2, -2, -2);
  rows_moved = false;
  drag_handle = -1;
  base_res_t::make_pending_writes_happen();
}
