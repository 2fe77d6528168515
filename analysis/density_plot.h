#pragma once
// What the cortical density estimate shows: the result text with its
// question, and the plotted series from the estimation histogram (per bin the
// weight W, negative for a rejected bin, the weighted sum S of apparent peak
// densities and the weighted sum Q of their squares; bin i stands for an
// apparent mass of 150 i density units x mm).

#include <vector>
#include <wx/string.h>

struct plot_series {
  std::vector<double> x, y;
  void add(double px, double py) { x.push_back(px), y.push_back(py); }
};

// The estimate's results as the engine leaves them.
struct density_estimate_result {
  double density = 1400, density_var = 0, background = 0, background_var = 0, blur = 0, blur_var = 0;
  double blur_in = 0, blur_out = 0; // in-plane and out-of-plane widths, mm
};

// "Estimated real cortical density is ..." without the question.
wxString density_result_text(const density_estimate_result &r, const wxString &units);
// The question after the text: a warning when the density's standard
// deviation exceeds 40 or its contrast over the background exceeds 5000.
wxString density_question(const density_estimate_result &r);

// The series of a successful estimate, bins 0 to `last`.
struct density_plot_series {
  plot_series used, outlier, lower, upper, presumed, theoretical;
};
density_plot_series estimate_series(const double *W, const double *S, const double *Q, long last,
                                    const density_estimate_result &r);
// The model's apparent peak density at real thickness x mm.
double theoretical_peak(double x, double density, double background, double blur);

// The series of the raw data after a failed estimate: thickness presuming a
// density of 1000.
struct raw_plot_series {
  plot_series measurement, lower, upper;
};
raw_plot_series raw_series(const double *W, const double *S, const double *Q, long last);

// The highest bin holding data, 0 when none does.
long last_filled_bin(const double *W, long bins);

// Where the plot is saved: beside the data file, named after it and, when one
// object was chosen, that object (made safe for a file name).
wxString density_image_path(const wxString &data_file, const wxString &object_name, bool one_object);
