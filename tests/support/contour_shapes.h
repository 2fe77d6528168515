#pragma once
// Contours for tests, in pixels of their frame.

#include "core/contour.h"

#include <algorithm>
#include <initializer_list>

inline contour make_contour(std::initializer_list<vertex2d> v, bool closed = true) {
  contour c;
  c.vertices = v;
  c.closed = closed;
  return c;
}

// A closed square from (x0, y0); clockwise on screen (y down) unless asked otherwise.
inline contour square(double x0, double y0, double side, bool clockwise_on_screen = true) {
  contour c = make_contour({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
  if (!clockwise_on_screen) std::reverse(c.vertices.begin(), c.vertices.end());
  return c;
}
