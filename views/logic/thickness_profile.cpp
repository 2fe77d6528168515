/*
 * Turns a fitted line's samples into window geometry for the plot, without drawing anything. The
 * layout function first sets up the axes, and each curve and the layer edges then pass through
 * that one mapping, so they line up with each other and with the labels. Nothing is clamped to the
 * window here: values beyond the display window land outside the axes and are left to the scissor
 * box.
 */
#include "views/logic/thickness_profile.h"

#include "analysis/thickness.h"

#include <algorithm>
#include <cmath>

double profile_axes::y_of(double v) const {
  // The window's centre gives 127. With centre 1024 and width 2048, value 8 gives 0, the bottom,
  // and 2048 gives 255, just under y0 + L.
  const double g = (v - centre) * 256 / width + 127;
  return L * g / 256 + y0;
}

double profile_axes::x_of(double p) const { return plot_w * p / length + plot_left; }

// Whole-number division cuts the fraction: 4 samples over 100 pixels fall at 0, 33, 66 and 100. n
// must be at least 2.
int profile_axes::sample_x(long j) const { return plot_left + int(j * plot_w / (n - 1)); }

std::vector<std::vector<vertex2d>> profile_polylines(const double *values, const double *data, double invalid,
                                                     const profile_axes &a) {
  std::vector<std::vector<vertex2d>> lines;
  std::vector<vertex2d> run;
  const auto end_run = [&](double single_end) {
    // A line needs two vertices, so a lone sample becomes a short level dash.
    if (run.size() == 1) run.push_back({single_end, run[0].y});
    if (!run.empty()) lines.push_back(std::move(run));
    // The moved-from vector is cleared so that the next run surely starts empty.
    run.clear();
  };
  for (long j = 0; j < a.n; ++j) {
    // The measured data decides the gaps even when the values are the model's, so both curves
    // break at the same samples.
    if (data[j] > invalid)
      run.push_back({double(a.sample_x(j)), a.y_of(values[j])});
    else
      end_run((j - 0.5) * a.plot_w / (a.n - 1) + a.plot_left);
  }
  end_run(a.plot_left + a.plot_w);
  return lines;
}

namespace {

// The piecewise-constant density profile with its layer edges, from beyond
// the outer layer to beyond the inner one; the scissor box cuts both ends.
std::vector<vertex2d> layer_model(const thickness &f, const profile_axes &a) {
  std::vector<vertex2d> v;
  // Half a plot width beyond the left axis, so that the first level enters from outside the
  // scissor box.
  const double far_left = a.plot_left - a.plot_w / 2;
  double from = far_left;
  if (f.outer_layer) {
    const double y = a.y_of(f.density_outer_far), yl = a.y_of(f.density_outer_layer);
    const double s = a.x_of(f.outer_layer_start), e = a.x_of(f.outer_layer_end);
    v.insert(v.end(), {{far_left, y}, {s, y}, {s, yl}, {e, yl}});
    from = e;
  }
  const double ya = a.y_of(f.density_a), yb = a.y_of(f.density_b), yc = a.y_of(f.density_c);
  // Taking the larger edge keeps the ramp from running backwards when the endocortical edge lies
  // before the inner one.
  const double xo = a.x_of(f.outer_edge), xi = a.x_of(f.inner_edge);
  // An endocortical zone is a ramp down to the inner density; without one the step is vertical.
  v.insert(v.end(), {{from, ya}, {xo, ya}, {xo, yb}, {xi, yb}, {a.x_of(std::max(f.inner_edge, f.endo_edge)), yc}});
  if (f.inner_layer) {
    const double yl = a.y_of(f.density_inner_layer), yf = a.y_of(f.density_inner_far);
    const double s = a.x_of(f.inner_layer_start), e = a.x_of(f.inner_layer_end);
    v.insert(v.end(), {{s, yc}, {s, yl}, {e, yl}, {e, yf}});
  }
  v.push_back({double(a.plot_left + a.plot_w * 3 / 2), v.back().y});
  return v;
}

} // namespace

std::optional<profile_plot> thickness_profile_layout(const thickness &fit, const thickness_display_settings &s, int W,
                                                     int H, int F, int label_w) {
  // Fewer than two samples would divide by zero in sample_x, and a zero or NaN length would spoil
  // x_of.
  const long n = fit.num_samples;
  // Positions need two samples and a line of some length.
  if (!fit.sampled || n < 2 || long(fit.profile.size()) < n || !(fit.line_length > 0)) return std::nullopt;
  profile_plot p;
  profile_axes &a = p.axes;
  const int indent = F * 25 / 10;
  a.L = H - F - 20;
  a.y0 = F + 10;
  a.plot_left = indent + 10;
  // The axis runs from indent + 10 over right - 25 pixels, so it ends 15 pixels before the key's
  // separator whatever the indent.
  p.right = W - F - label_w - 20 - indent;
  a.plot_w = p.right - 25;
  a.centre = s.win_centre;
  a.width = s.win_width;
  a.length = fit.line_length;
  a.n = n;
  const int L = a.L, y0 = a.y0, left = a.plot_left, w = a.plot_w;
  p.axis_lines = {{double(left), double(y0 + L)}, {double(left), double(y0)}, {double(left + w), double(y0)}};

  const double C = s.win_centre, Wn = s.win_width;
  p.labels.push_back({wxString::Format("%i", int(std::trunc(C - 127 * Wn / 256 + 0.5))), {10, double(y0)}, {0, 0.6}});
  p.labels.push_back({s.units, {10, double(y0 + L / 2)}, {0, 0.6}});
  p.labels.push_back(
      {wxString::Format("%i", int(std::trunc(C + 128 * Wn / 256 + 0.5))), {10, double(y0 + L)}, {0, 0.3}});
  const double below = y0 - F;
  p.labels.push_back({"0", {double(left), below}, {0, 1}});
  p.labels.push_back({"mm", {double(left + w / 2), below}, {0, 1}});
  // Centimetres to millimetres: a line of 2.5 reads 25.00.
  p.labels.push_back({wxString::Format("%.2f", fit.line_length * 10), {double(left + w - indent + 10), below}, {0, 1}});
  p.scissor[0] = left;
  p.scissor[1] = y0;
  // One pixel more than the plot's width and height, so that its last column and row are kept.
  p.scissor[2] = p.right - 24;
  p.scissor[3] = H - F - 19;
  p.line_width = F * 0.625 / 10;

  const double *data = fit.profile.data();
  if (s.show_data) p.data = profile_polylines(data, data, s.invalid, a);
  // Without a fit only the measured curve is shown; the model, layers and markers all depend on
  // it.
  if (!fit.fitted) return p;
  if (s.show_func && long(fit.model.size()) >= n) {
    p.model = profile_polylines(fit.model.data(), data, s.invalid, a);
    p.model_dashed = fit.blur_error == thickness::no_estimate && fit.density_c_error == thickness::held_fixed;
  }
  if (s.show_step) {
    p.layers = layer_model(fit, a);
    const double top = y0 + L;
    const double at = w * fit.point_fraction + left;
    p.markers.push_back({{at, double(y0)}, {at, top}});
    if (fit.offset != 0) {
      // The offset is in centimetres, the point a fraction of the line: 0.1 on a 2 cm line shifts
      // the marker by 0.05 of the width.
      const double off = (fit.offset / fit.line_length + fit.point_fraction) * w + left;
      p.markers.push_back({{off, double(y0)}, {off, top}});
    }
  }
  return p;
}
