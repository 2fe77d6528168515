// The settings a measurement can work with: a value outside them (from a
// settings or data file, or a script) is refused by name rather than taken in
// some other sense.

#include "analysis/thickness.h"
#include "core/no_value.h"

#include <cmath>
#include <cstdio>

namespace {

using stored_values::none;
// The ranges the Thickness page offers: lines of 1 to 100 mm, bundles of 0 to
// 50 lines either side, techniques 0 to 8.
constexpr double shortest_line = 0.1, longest_line = 10; // cm
constexpr long widest = 50;
constexpr long last_technique = 8;

std::string format(const char *pattern, const char *name, double value, const char *what) {
  char text[400];
  std::snprintf(text, sizeof text, pattern, name, value, what);
  return text;
}

} // namespace

std::string thickness_setting_refusal(const thickness_settings &s) {
  if (s.type < 0 || s.type > last_technique)
    return format("%s is %.0f, which names no measurement technique: %s.", "RES_THICKNESS_TYPE", (double)s.type,
                  "the techniques are numbered 0 to 8");
  if (!(s.line >= shortest_line && s.line <= longest_line))
    return format("%s is %g cm, a line the measurement cannot use: %s.", "RES_THICKNESS_LINE", s.line,
                  "it measures along lines of 0.1 to 10 cm");
  if (s.width < 0 || s.width > widest)
    return format("%s is %.0f, a bundle the measurement cannot use: %s.", "RES_THICKNESS_WIDTH", (double)s.width,
                  "it lays 0 to 50 lines either side of the line through the point");
  // A given blur is a Gaussian width, never negative; a blur of a quarter of
  // the line or more leaves no cortex to find along it (a fitted one that
  // wide fails the fit).
  const double widest_blur = s.line / 4;
  for (const auto &[name, value] : {std::pair{"RES_THICKNESS_GAUSS", s.gauss}, {"RES_THICKNESS_RECT", s.rect}})
    if (value != none && !(value >= 0 && value < widest_blur)) {
      char what[160];
      std::snprintf(what, sizeof what, "a given blur lies from 0 to below a quarter of the line, %g cm", widest_blur);
      return format("%s is %g cm, a blur the measurement cannot use: %s.", name, value, what);
    }
  return std::string();
}
