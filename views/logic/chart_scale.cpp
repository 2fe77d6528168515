// Chart mapping and ticks.

#include "views/logic/chart_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Needs x_max to differ from x_min, which fit_chart ensures. Values outside the range are not
// clamped and land beyond the plot area.
double chart_scale::pixel_x(double x) const {
  return plot_left() + (x - x_min) / (x_max - x_min) * (plot_right() - plot_left());
}

double chart_scale::pixel_y(double y) const {
  return plot_bottom() - (y - y_min) / (y_max - y_min) * (plot_bottom() - plot_top());
}

namespace {

void widen(double &lo, double &hi) {
  // Negated so that a NaN lands here too. With no finite point the bounds are still inf and -inf,
  // and become 0 to 1.
  if (!(lo <= hi)) {
    lo = 0, hi = 1;
  } else if (lo == hi) {
    // A flat 5 becomes 4.5 to 5.5; a flat 0 has no size to take a tenth of and becomes -1 to 1.
    const double half = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= half, hi += half;
  }
}

} // namespace

chart_scale fit_chart(const std::vector<chart_points> &data, int width, int height, const chart_margins &margins) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  chart_scale s;
  s.width = width, s.height = height, s.margins = margins;
  s.x_min = s.y_min = inf, s.x_max = s.y_max = -inf;
  for (const chart_points &p : data)
    for (size_t i = 0; i < p.x->size() && i < p.y->size(); ++i) {
      const double x = (*p.x)[i], y = (*p.y)[i];
      // One bad coordinate drops the whole point, so its other one does not stretch the range.
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      s.x_min = std::min(s.x_min, x), s.x_max = std::max(s.x_max, x);
      s.y_min = std::min(s.y_min, y), s.y_max = std::max(s.y_max, y);
    }
  widen(s.x_min, s.x_max);
  widen(s.y_min, s.y_max);
  return s;
}

std::vector<double> chart_ticks(double lo, double hi, int most) {
  std::vector<double> ticks;
  if (!(hi > lo) || most < 1) return ticks;
  const double rough = (hi - lo) / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  // For 0 to 10 and most = 5, rough is 2 and power 1, so the step is 2 and the ticks 0, 2 up to
  // 10: six, one more than most.
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * power >= rough) {
      step = f * power;
      break;
    }
  // The slack keeps a tick at hi that rounding put just above it.
  for (double k = std::ceil(lo / step); k * step <= hi + step * 1e-9; k += 1) {
    const double tick = std::fabs(k * step) < step * 1e-9 ? 0.0 : k * step;
    // A range narrower than the values' precision gives a step k += 1 can no
    // longer advance; the ticks would repeat for ever.
    if (!ticks.empty() && tick <= ticks.back()) break;
    ticks.push_back(tick);
  }
  return ticks;
}
