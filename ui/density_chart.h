#pragma once
// The charts of the cortical density estimate: the fit over the measurements
// after a successful estimate, the raw measurements after a failed one, and
// the dialog that shows either.

#include "analysis/density_plot.h"
#include "ui/chart.h"

// Size of the plot window, in pixels.
constexpr int density_chart_width = 800, density_chart_height = 400;

// The fit: measurements used and rejected, their spread, the presumed
// density, the model's curve, a legend and the result text; fitted to the
// plot window's size.
chart estimate_chart(const density_plot_series &s, const wxString &units, const wxString &text);
// The raw measurements at thicknesses presuming a density of 1000.
chart raw_data_chart(const raw_plot_series &s, const wxString &units);

// Shows the chart in a modal "Density distribution" dialog of its own and
// returns, once closed, the chart as the window last drew it (its size may
// have changed); the dialog is destroyed before returning.
chart show_density_dialog(chart c);
