#pragma once
// The Volume page's histogram editor in the reslice view, below the window: the
// histogram of the loaded frames' values, where its plot, labels, window and
// transfer-function rows lie, where their handles are, and what pressing and
// dragging a handle does to the display window and the rows. The canvas draws
// what these decide and forwards its mouse events.

#include "core/geometry.h"
#include "core/volume_object.h"
#include "views/logic/frame_overlays.h"
#include "views/logic/overlay_geometry.h"
#include "views/logic/reslice_interaction.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class dynabuf;

// Frames, columns and rows sampled: every step-th of each, from the first.
struct histogram_steps {
  long frame = 1, column = 1, row = 1;
};
// Each step is the size over 300 rounded to nearest, at least 1.
histogram_steps histogram_sampling(long frames, long width, long height);

// The sampled 16-bit values of the frames that carry them, one counter per
// stored value (65 536).
std::vector<uint64_t> count_samples16(dynabuf &buf, long frames, long width, long height);
// The sampled 8-bit values (256 counters); frames of 16-bit data are windowed
// into their 8-bit pixels first.
std::vector<uint64_t> count_samples8(dynabuf &buf, long frames, long width, long height);

// A histogram before scaling: counts per bin and the stored values covered by
// the first bin (low) and by the last (high).
struct histogram_counts {
  std::vector<double> bins;
  long low = 0, high = 0;
  long values_per_bin = 1;
};
// 256 bins of one value each, bin 0 (no data) emptied; covering 1 to 255.
histogram_counts bins_of_bytes(const std::vector<uint64_t> &counts);
// The values above the padding value, from the first to the last one present,
// in at most 1001 bins of equal width; the whole range 0-65535 (993 bins) when
// the padding is 65535 or no value above it is present.
histogram_counts bins_of_stored(const std::vector<uint64_t> &counts, unsigned short padding);
// log10(b / m + 0.00001) / 5 + 1 with m the largest bin: five decades of counts
// from 0 to just above 1. All bins 0 stay 0.
std::vector<float> log_scaled(const std::vector<double> &bins);

// The histogram the view shows.
struct volume_histogram {
  std::vector<float> histogram; // log-scaled bins; empty for none
  long histogram_bins = 0;
  float histogram_low = 0, histogram_high = 0; // stored values
  bool sixteen_bit = false;
};
// From the frames as the resources describe them: none with fewer than two
// frames or frames narrower or lower than 10 pixels.
volume_histogram build_volume_histogram(dynabuf &buf);

// The display window and the stored-to-units conversion of 16-bit data.
struct window_values {
  double centre = 0, width = 1, slope = 1, intercept = 0;
};
window_values current_window();

// The plot in window pixels (y upwards) and its value axis: the plot's left
// and right ends lie at t0 and t1 relative to the display window (0 its low
// edge, 1 its high edge).
struct histogram_plot {
  int font = 0;
  int x0 = 0, y0 = 0, width = 0, height = 0;
  double t0 = 0, t1 = 1;
  double v_lo = 0, v_hi = 0; // the ends' values as labelled
  bool sixteen_bit = false;
  // The x of window-relative position p.
  double x_of(double p) const { return x0 + width * (p - t0) / (t1 - t0); }
  bool usable() const { return width > 0 && height > 0; }
};
// The left margin is font·3.3 + 10 pixels, widened where text_width (a text's
// pixels) is given and "Frequency" needs more, so that it ends 10 pixels left of
// the plot.
histogram_plot histogram_plot_of(const volume_histogram &h, const window_values &w, int font, int window_width,
                                 int window_height, const std::function<int(const wxString &)> &text_width = {});

// Handles: 0 and 1 the window's low and high edges, 2 to 11 the rows 0 to 9.
constexpr int histogram_handle_count = 12;
struct handle_scale {
  // Change of the handle's first and second value per window pixel; a first
  // value of 0 marks the handle as absent.
  double first = 0, second = 0;
};
struct histogram_handles {
  std::array<vertex2d, histogram_handle_count> handles{};
  std::array<handle_scale, histogram_handle_count> handle_scales{};
};
histogram_handles handles_of(const histogram_plot &p, const window_values &w, const volume_object *rows, int count);
// The first present handle within twice the mouse sensitivity of the pointer
// (window pixels, y upwards); -1 for none.
int hit_handle(const histogram_handles &h, vertex2d pointer, double sensitivity);

// Everything the overlay draws, in window pixels.
struct histogram_vertex {
  double x, y;
  double t; // window-relative position, which picks the colour
};
struct histogram_marks {
  rgba_f text;                        // labels, axes, stripes, rows and handles
  std::vector<overlay_label> labels;  // units, "Frequency", low and high ends
  std::vector<vertex2d> stripes;      // corner pairs of the horizontal stripes
  vertex2d window_from, window_to;    // the display window's quad
  std::vector<histogram_vertex> bars; // top of each bin; the strip closes on y0
  std::vector<line_segment> rows;     // one vertical line per enabled row
  std::vector<vertex2d> points;       // present handles
  std::vector<std::pair<vertex2d, rgba_f>> row_points;
};
// The high end's label ends 10 pixels inside the plot's right end: by its
// measured width where text_width is given, else by an estimate from its length.
histogram_marks histogram_marks_of(const volume_histogram &h, const histogram_plot &p, const histogram_handles &handles,
                                   const volume_object *rows, int count, const wxString &units, bool light,
                                   const std::function<int(const wxString &)> &text_width = {});
// The map entry colouring window-relative position t: 0 below, 255 above.
int histogram_colour_entry(double t);

// A press's clipping of a window wider than the data: nothing when the window
// lies inside [v_lo, v_hi]; else the part inside (the whole range when they do
// not overlap), never narrower than 1.
struct window_clip {
  bool changed = false;
  double centre = 0, width = 0;
};
window_clip clipped_window(double centre, double width, double v_lo, double v_hi);
// A window edge dragged by dx units: handle 0 moves the low edge, 1 the high
// one; the other edge stays and the width stays at least 1.
window_clip dragged_window(int handle, double dx, double centre, double width);
// A row's level and opacity moved by dl and do, kept within 0-255 and rounded.
void drag_row(volume_object &row, double dl, double dop);

// The gesture on the histogram: a press with the Drag tool on the Volume page,
// then motion and release. Motions change the rows in place and the window as
// pending values of the drag; only the release applies a batch that records a
// step, so the whole drag is undone at once.
class histogram_editor {
public:
  volume_histogram data;
  histogram_handles drawn; // as last drawn
  int drag_handle = -1;
  // The window while a window edge is dragged.
  bool window_pending = false;
  double pending_centre = 0, pending_width = 0;
  bool rows_moved = false;

  // Hooks the interaction's histogram press and events to this editor.
  void connect(reslice_interaction &m);
  void press(const mouse_input &e, reslice_interaction &m);
  void event(const mouse_input &e, reslice_interaction &m);
  // The window as drawn now: the pending one during a window drag.
  window_values shown_window() const;

private:
  void motion(const mouse_input &e, reslice_interaction &m);
  void release(reslice_interaction &m);
};
