#pragma once
// The Thickness page's surface key in the reslice view: the colour bar of the
// measure that surfaces are coloured by, its range, ticks and units, and the
// boxes for values below and above the range and for points without a value.
// Window pixels, y upwards from the bottom edge; F is the text size.

#include "views/logic/overlay_geometry.h"

#include <functional>
#include <vector>
#include <wx/string.h>

// What the key and the profile plot read from the catalogue.
struct thickness_display_settings {
  long map = 0;        // measure shown (RES_THICKNESS_DISP_MAP)
  long colour_map = 3; // RES_THICKNESS_DISP_COL
  long scale_mm = 40, scale_hu = 20, zero_hu = 0, scale_humm = 8;
  wxString units = "??";
  bool dark_ink = false; // light background: outlines, axes and text in black
  double win_centre = 1024, win_width = 2048;
  double invalid = 0; // the padding value in units: samples at or below it are gaps
  bool show_data = true, show_func = true, show_step = true;
};
thickness_display_settings read_thickness_display_settings();

// The key's range and tick spacing for the measure.
struct key_scale {
  double range = 0.1; // R, at least 0.1
  double low = 0;     // lo
  double top = 0.1;   // lo + R
  double step = 0.02;
  int decimals = 2; // of the tick labels
  wxString unit;
  int width = 0; // label column in sixteenths of F
};
key_scale thickness_key_scale(const thickness_display_settings &s);

// The key's first tick from 0: below lo by less than a step when lo is
// negative (lo itself gets no tick), else the first multiple at or above lo.
double first_key_tick(double low, double step);

struct key_box {
  window_box at;
  int entry = 0; // of the colour map
};
struct ramp_pair {
  int y = 0;
  int entry = 0;
};

struct thickness_key {
  int colour_map = 0;
  int L = 0, y0 = 0;
  int x0 = 0, x1 = 0; // the bar's edges
  int label_w = 0;    // pixels: at least the widest label
  int x_lab = 0;      // where the labels start
  key_scale scale;
  std::vector<ramp_pair> ramp; // quad strip pairs across the bar, bottom up
  key_box boxes[3];            // no value, below the range, above it
  std::vector<window_box> outlines;
  std::vector<overlay_label> labels; // title, "N/A", the ends, then the ticks' that fit
  std::vector<double> tick_values;
  std::vector<line_segment> ticks;
  window_box separator; // between the key and the plot
};
// The key in a W × H window with text size F. The label column is F·width/16
// wide, widened to the widest label where text_width (a text's pixels) is
// given and measures one wider, so no label reaches into the bar.
thickness_key thickness_key_layout(const thickness_display_settings &s, int W, int H, int F,
                                   const std::function<int(const wxString &)> &text_width = {});
