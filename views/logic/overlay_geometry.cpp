/*
 * Computes where the 2D views' overlays lie and what their labels say, as plain values for a
 * caller to draw. The functions work from their arguments and keep nothing between calls. Caliper
 * marks pass through the image_to_window mapping and so through y_window_position, while the zoom
 * box and the scale bar are laid out directly in window pixels from the font size s. A result
 * whose `shown` is false holds no geometry to draw, so that flag has to be tested first.
 */
#include "views/logic/overlay_geometry.h"

#include <cmath>

double y_window_position(double v, int window_height, int shown_height, bool invert) {
  if (!invert) return (window_height - 1) - v;
  // A shown part shorter than the window leaves free rows below it, which the inverted position
  // has to skip: with 500 window rows and 300 shown, v = 0 lands at 200.
  return window_height < shown_height ? v : v + window_height - shown_height;
}

zoom_box zoom_box_geometry(double s, int window_width, int window_height, int zoomed_width, int zoomed_height,
                           int offset_x, int offset_y, bool mirrored, bool display) {
  zoom_box z;
  if ((zoomed_width <= window_width && zoomed_height <= window_height) || !display) return z;
  z.shown = true;
  const double bw = 1.5 * s, bh = bw * zoomed_height / zoomed_width;
  z.outline = {window_width - 1.25 * bw, window_width - 0.25 * bw, 0.25 * bh, 1.25 * bh};
  // An axis on which the image fits the window takes the box's full extent, so the part does not
  // outgrow the outline.
  const double vw = window_width < zoomed_width ? bw * window_width / zoomed_width : bw;
  const double vh = window_height < zoomed_height ? bh * window_height / zoomed_height : bh;
  z.part.left = z.outline.left + offset_x * bw / zoomed_width;
  z.part.right = z.part.left + vw;
  // At offset 0 the part touches the outline's top, or its bottom when mirrored; a growing
  // offset_y moves it towards the other end.
  z.part.top =
      mirrored ? z.outline.bottom + vh + offset_y * bh / zoomed_height : z.outline.top - offset_y * bh / zoomed_height;
  z.part.bottom = z.part.top - vh;
  return z;
}

wxString scale_unit_name(double u) {
  const struct {
    double unit;
    const char *name;
  } names[] = {{1e6, "km"}, {1e3, "m"}, {10, "cm"}, {1, "mm"}, {1e-3, "um"}, {1e-6, "nm"}};
  // scale_bar_geometry reaches small units by repeated division, so the match allows for rounding.
  for (const auto &n : names)
    if (std::fabs(u - n.unit) <= 1e-9 * n.unit) return n.name;
  return "??";
}

scale_bar scale_bar_geometry(double s, double zoom, double xscale, bool display,
                             const std::function<int(const wxString &)> &text_width) {
  scale_bar b;
  // With s = 20, xscale = 0.01 and zoom = 1 this is 6.6 mm, which the table below rounds up to a
  // bar of 10 mm, 100 pixels long.
  const double L = s * 3.3 * 10 * xscale / zoom;
  // The negated comparison also rejects NaN.
  if (!display || !(L > 0) || !std::isfinite(L)) return b;
  b.shown = true;
  b.length_mm = L;
  double u = 1, e = L;
  if (L > 10) {
    u = 10;
    e = L / 10;
    if (e > 100) {
      u = 1000;
      e = L / 1000;
    }
  }
  // Bounded, so that an absurd pixel size cannot keep the loops going.
  for (int i = 0; i < 40 && e <= 0.5; ++i)
    u /= 1000, e = L / u;
  for (int i = 0; i < 40 && e > 500; ++i)
    u *= 1000, e = L / u;
  b.unit_mm = u;
  b.value = e;
  const struct {
    double above;
    int n;
    bool quarters;
  } steps[] = {{200, 500, false}, {100, 200, true}, {50, 100, true}, {20, 50, false},
               {10, 20, true},    {5, 10, true},    {2, 5, false},   {1, 2, true}};
  b.n = 1;
  b.quarters = true;
  // The first bound below e picks the bar's value, so the table has to stay in descending order; e
  // of 1 or less keeps n = 1.
  for (const auto &st : steps)
    if (e > st.above) {
      b.n = st.n;
      b.quarters = st.quarters;
      break;
    }
  const double len = b.n * u * zoom * 0.1 / xscale;
  b.length = len;
  const double q = 0.25 * s, x0 = 0.375 * s;
  auto tick = [&](double x, double top) { b.lines.push_back({{x0 + x, 2.5 * q}, {x0 + x, top}}); };
  b.lines.push_back({{x0, 2.5 * q}, {x0 + len, 2.5 * q}});
  tick(0, 4 * q);
  if (b.quarters) {
    tick(0.25 * len, 3.5 * q);
    tick(0.75 * len, 3.5 * q);
    tick(0.5 * len, 4 * q);
  } else {
    for (double f : {0.2, 0.4, 0.6, 0.8})
      tick(f * len, 3.5 * q);
  }
  tick(len, 4 * q);

  auto width = [&](const wxString &t) { return s > 0 ? text_width(t) / s : 0.0; };
  b.labels.push_back({"0", {x0, 6 * q}, {-0.25, 0.35}});
  if (b.quarters) {
    // The half of 1 is spelled out because "%.0lf" would drop its fraction; the other values
    // divided into quarters have whole halves.
    const wxString half = b.n == 1 ? wxString("0.5") : wxString::Format("%.0lf", b.n / 2.0);
    b.labels.push_back({half, {x0 + len / 2, 6 * q}, {-width(half) / 2, 0.35}});
  }
  const wxString end = wxString::Format("%.0lf", double(b.n));
  b.labels.push_back({end, {x0 + len, 6 * q}, {0.2 - width(end), 0.35}});
  b.unit_name = scale_unit_name(u);
  b.labels.push_back({b.unit_name, {x0 + len / 2, 1.5 * q}, {-width(b.unit_name) / 2, 0.6}});
  return b;
}

calipers_t caliper_click(calipers_t c, int view, vertex2d p) {
  if (c.view == view && c.first_set && !c.second_set) {
    c.second = p;
    c.second_set = true;
  } else {
    c.first = p;
    c.first_set = true;
    c.second_set = false;
  }
  c.view = view;
  return c;
}

caliper_marks frame_caliper_marks(const calipers_t &c, const image_to_window &map, double xscale, double yscale) {
  return caliper_marks_of(c, 0, map, xscale, yscale, "Distance measurement is %.1lf mm");
}

caliper_marks caliper_marks_of(const calipers_t &c, int view, const image_to_window &map, double xscale, double yscale,
                               const char *format) {
  caliper_marks m;
  if (c.view != view || !c.first_set) return m;
  m.shown = true;
  auto cross = [&](vertex2d p) {
    // The 3 pixels are added after zooming, so a cross keeps its size at any zoom.
    const double X = map.x(p.x);
    m.crosses.push_back({{X - 3, map.y(p.y, -3)}, {X + 3, map.y(p.y, 3)}});
    m.crosses.push_back({{X + 3, map.y(p.y, -3)}, {X - 3, map.y(p.y, 3)}});
  };
  cross(c.first);
  if (!c.second_set) return m; // status "": the first point alone clears the read-out
  cross(c.second);
  m.dotted = true;
  m.line = {map(c.first), map(c.second)};
  // Each axis is weighted by its own pixel size before the root: 30 by 40 pixels of 0.01 cm are
  // 0.5 cm, read out as 5 mm.
  const double dx = (c.second.x - c.first.x) * xscale, dy = (c.second.y - c.first.y) * yscale;
  m.status = wxString::Format(format, std::sqrt(dx * dx + dy * dy) * 10);
  return m;
}
