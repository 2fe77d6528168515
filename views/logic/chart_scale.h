#pragma once
// The mapping of a chart: data coordinates to pixels of a window of a given
// size, whose margins are kept free for the axes. Fitting spreads the data's
// bounding box over the area inside the margins, y growing upwards.

#include <vector>

struct chart_margins {
  int top = 0, right = 0, bottom = 0, left = 0;
};

struct chart_scale {
  double x_min = 0, x_max = 1, y_min = 0, y_max = 1;
  int width = 0, height = 0;
  chart_margins margins;

  double pixel_x(double x) const;
  double pixel_y(double y) const;
  int plot_left() const { return margins.left; }
  int plot_right() const { return width - margins.right; }
  int plot_top() const { return margins.top; }
  int plot_bottom() const { return height - margins.bottom; }
};

// Fits the bounding box of every point given (pairs of equal-length x and y
// lists). An empty or flat extent is widened around its value, so every
// mapping stays finite.
struct chart_points {
  const std::vector<double> *x, *y;
};
chart_scale fit_chart(const std::vector<chart_points> &data, int width, int height, const chart_margins &margins);

// Tick values at a round step (1, 2 or 5 times a power of ten) within
// [lo, hi], at most about `most` of them.
std::vector<double> chart_ticks(double lo, double hi, int most);
