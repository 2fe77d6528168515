/*
 * Turns plain input numbers from the wheel, drags, arrow keys and typed text into a new zoom,
 * angle, matrix, scroll offset or set of numbers. Nothing is stored between calls, so the caller
 * keeps each result and passes it back in next time. The zoom and angle drags start from the value
 * at the press and the total distance moved, so rounding does not build up during a drag. An arrow
 * key takes two steps: arrow_for_key chooses one kind of movement, and apply_arrow then works out
 * the new axes and centre from it.
 */
#include "view3d/logic/outline_navigation.h"

#include "core/geometry_limits.h"
#include "view3d/logic/view_geometry.h"

#include <wx/defs.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cmath>

double wheel_notches(int rotation, int delta) {
  const double d = delta > 0 ? delta : 120;
  return std::clamp(rotation / d, -10.0, 10.0);
}

// NaN needs its own test because std::clamp would hand it back unchanged.
double usable_scroll_zoom(double percent) { return std::isnan(percent) ? 1.0 : std::clamp(percent, 1.0, 100.0); }

double wheel_zoom(double zoom, double notches, double percent) {
  // At 10 percent, two notches forward take a zoom of 1 to 1.2, and two back divide by 1.2.
  // Neither branch can divide by zero, since 1 - step exceeds 1 for a backward turn.
  const double step = percent * notches / 100;
  return notches < 0 ? zoom / (1 - step) : zoom * (1 + step);
}

long wheel_view_angle(long angle, double notches, double percent) {
  return std::clamp(angle - (long)std::trunc(percent * notches), 0L, 90L);
}

// Relies on the limit of wheel_notches: 10 notches give 2 and -10 give about 0.67, while 20 would
// divide by zero.
double wheel_model_scale(double notches) { return 1 / (1 - notches / 20); }

double drag_zoom(double zoom_at_press, long press_x, long x) {
  const double g = double(press_x - x) / 100;
  return g < 0 ? zoom_at_press * (1 - g) : zoom_at_press / (1 + g);
}

long drag_view_angle(long angle_at_press, long press_x, long x) {
  // The integer division drops the remainder, so moving up to two pixels either way leaves the
  // angle alone.
  return std::clamp(angle_at_press + (x - press_x) / 3, 0L, 90L);
}

double click_fit_zoom(int w, int h, double xscale, double extent) {
  return std::min(w * xscale / extent, h * xscale / extent);
}

matrix16d dragged_view(const matrix16d &modelview, double eye_distance, double dx, double dy, bool left, bool middle) {
  const double L = std::sqrt(dx * dx + dy * dy);
  const double a = dx + dy >= 0 ? L : -L;
  matrix16d M;
  // The rightmost factor acts first: the centre of the view is brought to the origin, turned
  // there, then put back at its distance from the eye. The left button's axis already carries the
  // drag's direction and so takes the size of a; the twist has a fixed axis and needs the sign.
  M.forward(0, 0, -eye_distance);
  if (left) M = M * matrix16d().around_axis(vertex3d(0, 0, 0), vertex3d(dy, dx, 0), std::fabs(a));
  if (middle) M = M * matrix16d().forward(0, 0, 0, a, 0, 0);
  M = M * matrix16d().forward(0, 0, eye_distance);
  return M * modelview;
}

void view_rows(const matrix16d &view, vertex3d *z, vertex3d *x) {
  *z = vertex3d(view.m[2], view.m[6], view.m[10]);
  *x = vertex3d(view.m[0], view.m[4], view.m[8]);
}

int panned_offset(int offset, double d, int scene, int window) {
  // A scene narrower than the window gives an upper limit of 0, which keeps the clamp's bounds in
  // order and the offset at 0.
  return std::clamp((int)std::trunc(offset - d), 0, std::max(0, scene - window));
}

arrow_step arrow_for_key(int key, bool shift, bool control, double angle, double move) {
  arrow_step s;
  const bool forward = key == WXK_RIGHT || key == WXK_UP;
  const double sign = forward ? 1 : -1;
  const bool across = key == WXK_LEFT || key == WXK_RIGHT;
  if (!across && key != WXK_UP && key != WXK_DOWN) return s;
  // Control is tested before Shift, so it wins when both are held.
  if (control)
    (across ? s.right : s.up) = sign * move;
  else if (shift)
    s.twist = sign * angle;
  else
    (across ? s.turn : s.tilt) = sign * angle;
  return s;
}

arrowed_view apply_arrow(const vertex3d &front, const vertex3d &right, const vertex3d &cg_applied,
                         const arrow_step &s) {
  using geometry::to_radians;
  const vertex3d U = front.cross(right);
  const double t = to_radians(s.tilt), u = to_radians(s.turn), w = to_radians(s.twist);
  const vertex3d F1 = (front * std::cos(t) - U * std::sin(t)).norm();
  const vertex3d F2 = (F1 * std::cos(u) - right * std::sin(u)).norm();
  const vertex3d U1 = (U * std::cos(w) - U.cross(F2) * std::sin(w)).norm();
  const vertex3d R1 = U1.cross(F2);
  // The centre moves against the step, so the scene appears to move up or right on the screen.
  return {F2, R1, cg_applied - U1 * s.up - R1 * s.right};
}

dialog_numbers parse_numbers(const wxString &text, size_t count, std::vector<double> *out) {
  // wxTOKEN_STRTOK drops empty tokens, so "1, 2" counts as two numbers and blank text as none.
  const wxArrayString tokens = wxStringTokenize(text, " \t\r\n,;", wxTOKEN_STRTOK);
  if (tokens.size() != count) return dialog_numbers::refused;
  std::vector<double> v(count);
  for (size_t i = 0; i < count; ++i)
    if (!tokens[i].ToCDouble(&v[i])) return dialog_numbers::refused;
  if (!geometry_values_ok(v.data(), count)) return dialog_numbers::out_of_range;
  *out = v;
  return dialog_numbers::taken;
}
