#pragma once
// The layer-model fitter held by RES_THICKNESS: the profile it last sampled along
// a line through a surface point and the layer model fitted to it. The fitting
// itself belongs to the thickness mapping; this record is what the views read.

#include "core/geometry.h"

#include <vector>

class thickness {
public:
  // The first member: the last fit succeeded.
  bool fitted = false;
  // Set once a profile has been sampled.
  bool holds_profile = false;

  // The sampling lines in frame pixels (line 0 runs through the surface point) and
  // the frame each sampled in.
  std::vector<vertex2d> line_start;
  std::vector<vertex2d> line_end;
  std::vector<long> line_frame;

  static constexpr int min_samples = 50;
  int n = min_samples;
  std::vector<double> samples; // n image values along line 0 from its outer end
  std::vector<double> blurred; // n values of the blurred model

  double line_length = 0; // cm
  double surface_fraction = 1.0 / 3.0;
  double extra_offset = 0; // cm along the line, 0 for none

  // Edge positions, cm from the outer end of line 0.
  double cortex_outer = 0, cortex_inner = 0;
  double endocortical = 0; // 0 for none
  double outer_layer_start = 0, outer_layer_end = 0;
  double inner_layer_start = 0, inner_layer_end = 0;

  // Densities of the deconvolved model, in image units, from outside in.
  double density_beyond_outer = 0, density_outer_layer = 0, density_outer_gap = 0, density_cortex = 0,
         density_inside = 0, density_inner_layer = 0, density_beyond_inner = 0;
  bool outer_layer = false;
  bool inner_layer = false;

  // Where the fit was made: the frame, the bundle's half width in lines, the surface
  // point (x, y in frame pixels, z in x-pixel units out of the frame) and the unit
  // sampling direction in frame axes (negated when the line was reversed).
  long frame = 0;
  long line_width = 0;
  vertex3d point;
  vertex3d normal;

  static constexpr double no_estimate = 1e10;
  static constexpr double held_fixed = 1e-4;
  double blur_error = no_estimate;
  double inner_density_error = no_estimate;

  // Forgets the fit and the sampled profile (the frames changed).
  void reset();

  // Fits the layer model along `direction` through `point` of `frame` and keeps the
  // profile and the result. The thickness mapping installs the fitter; without one
  // the record only forgets its previous fit.
  void fit_at_point(long frame, vertex3d point, vertex3d direction, bool fixed, double width, vertex3d, double);

  using fitter = bool (*)(thickness &record, long frame, vertex3d point, vertex3d direction, bool fixed, double width,
                          vertex3d normal, double limit);
  static fitter fit_proc;
};

// Lets the catalogue make and free the record (before the catalogue is made).
void install_thickness_record();
