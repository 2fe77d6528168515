#pragma once
// The Thickness page's texts and decisions: the eight result lines from the last
// single-point fit or from a surface's error-weighted averages, the unit-dependent
// labels and items, and what a batch of setting changes recolours, raises and
// rewrites.

#include "core/geometry.h"

#include <array>
#include <optional>
#include <wx/arrstr.h>
#include <wx/string.h>

using result_lines = std::array<wxString, 8>;

// The last single-point fit as the page reads it (edges along the sampling line in
// cm; an error of 1e10 means not found).
struct fit_summary {
  bool held = false, ok = false;
  double outer_edge = 0, inner_edge = 0, gap_edge = 0, endo_edge = 0, blur_sigma = 0;
  double cortical_density = 0, inner_density = 0, residual_rms = 0;
  double thickness_err = 1e10, gap_err = 1e10, blur_err = 1e10, endo_err = 1e10, density_err = 1e10,
         inner_density_err = 1e10;
  bool outer_layer_fitted = false;
  vertex3d fit_normal{0, 0, 1}, fit_direction{0, 0, 1};
};

// A surface average as its sums over the usable vertices, S = sum v/e^2 and
// W = sum 1/e^2; none when a value or error array is absent.
using average_sums = std::optional<std::pair<double, double>>;
struct surface_summary {
  wxString name;
  // thickness, blur, endocortical, outer gap, density (thickness errors), inner density
  average_sums sums[6];
};

// No fit and no surface chosen (also the lines at creation).
result_lines unmeasured_lines();
result_lines fit_lines(const fit_summary &fit, const wxString &units);
result_lines surface_lines(const surface_summary &surface, const wxString &units);

// The three relabelled slider captions for the unit text: density range, density
// offset, mass range.
std::array<wxString, 3> density_labels(const wxString &units);
// The ten items of "Display: " for the unit text.
wxArrayString map_items(const wxString &units);

// What one batch of the page's resources changing asks for.
struct thickness_batch {
  bool display, scales, map_or_colour, smoothing, redisplay, units, frames;
  bool surfaces; // the surfaces, the objects' names or the current surface
};
struct thickness_actions {
  bool raise_redisplay; // the views redraw the thickness display
  bool relabel;         // the density labels and map items follow the units
  bool recolour;        // every surface with thickness results is coloured again
  bool rewrite_lines;
};
thickness_actions thickness_batch_actions(const thickness_batch &b, long frames);
