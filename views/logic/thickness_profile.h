#pragma once
// The Thickness page's profile plot in the reslice view, left of the surface
// key: the values sampled along the last fitting line, the blurred model fitted
// to them and the deconvolved layer model, with the surface point marked.
// Window pixels, y upwards from the bottom edge.

#include "views/logic/thickness_key.h"

#include <optional>
#include <vector>

class thickness;

// Where values and line positions go on the plot.
struct profile_axes {
  int plot_left = 0, plot_w = 0;
  int L = 0, y0 = 0;
  double centre = 1024, width = 2048; // the display window
  double length = 1;                  // of the line, cm
  long n = 2;                         // samples

  // Height of value v: its grey level in the display window, scaled to L.
  double y_of(double v) const;
  // Position p (cm from the line's outer end).
  double x_of(double p) const;
  // Sample j of n.
  int sample_x(long j) const;
};

// `values` drawn at the samples, one polyline per run of samples whose data
// value lies above `invalid`; a run of one sample is given a second vertex
// half a sample to its right (or at the plot's right end for the last sample).
std::vector<std::vector<vertex2d>> profile_polylines(const double *values, const double *data, double invalid,
                                                     const profile_axes &a);

struct profile_plot {
  profile_axes axes;
  int right = 0;                     // the plot's right limit
  std::vector<vertex2d> axis_lines;  // up the left side, along the bottom
  std::vector<overlay_label> labels; // value axis, then position axis
  int scissor[4] = {0, 0, 0, 0};     // x, y, width, height
  double line_width = 1;
  std::vector<std::vector<vertex2d>> data;  // cyan
  std::vector<std::vector<vertex2d>> model; // red
  bool model_dashed = false;                // the blur and the inner density were not estimated
  std::vector<vertex2d> layers;             // the deconvolved model, red
  std::vector<line_segment> markers;        // dashed red
};
// Nothing when the fitter holds no sampled profile. label_w is the key's
// label column (thickness_key::label_w).
std::optional<profile_plot> thickness_profile_layout(const thickness &fit, const thickness_display_settings &s, int W,
                                                     int H, int F, int label_w);
