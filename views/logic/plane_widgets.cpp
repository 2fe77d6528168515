/*
 * Turns drags and arrow keys into moves of a reslice plane, keeping a small picture state (a
 * sphere's orientation or a grid's offset) in step with it. Each handler looks the plane up again
 * by index, so a plane that has gone or lost its builder is simply not moved. Motion handlers work
 * on the difference from last_x and last_y and then overwrite them, so the caller has to set these
 * at the press; for the trackzgrid, trackzgrid_start does it. Key handlers first let
 * widget_common_key deal with keys other than arrows.
 */
#include "views/logic/plane_widgets.h"

#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "views/logic/reslice_source.h"
#include "volume/colour_tables.h"

#include <cmath>

// For an arrow `out` is left unwritten, so the caller may read it only after a true result.
bool widget_common_key(int key, bool shift, widget_key *out) {
  if (key == key_left || key == key_right || key == key_up || key == key_down) return false;
  *out = key == key_tab ? (shift ? widget_key::focus_previous : widget_key::focus_next) : widget_key::passed_on;
  return true;
}

reslice_info *movable_plane(int index) {
  reslice_info *p = reslice_plane(index);
  return p && p->located && p->engine ? p : nullptr;
}

// Without a colour map the flag is written as false.
void begin_plane_drag() { res->RES_DYNAMIC_UPDATE->write(colourmap && colourmap->set_dynamic_resolutions()); }

void end_plane_drag() { res->RES_DYNAMIC_UPDATE->write(false); }

namespace {

void turn_plane(int index, const quat_t &q, const matrix16d &view) {
  reslice_info *p = movable_plane(index);
  if (!p) return;
  const plane_axes turned = turn_by_increment({p->normal, p->up}, q, view);
  // The centre is passed back unchanged, so the plane turns about its own middle.
  p->set_reslice_plane_position(turned.normal, p->centre, turned.up, true);
}

} // namespace

void trackball_motion(trackball_state &s, int index, int x, int y, int cw, int ch, const matrix16d &view) {
  // The previous pointer position has to be read here, before it is overwritten below.
  const vertex2d a = trackball_units(s.last_x, s.last_y, cw, ch), b = trackball_units(x, y, cw, ch);
  const quat_t delta = trackquats(a.x, a.y, b.x, b.y);
  s.orientation = add_quats(delta, s.orientation);
  s.last_x = x;
  s.last_y = y;
  turn_plane(index, delta, view);
}

widget_key trackball_key(trackball_state &s, int index, int key, bool shift, const matrix16d &view) {
  widget_key out;
  if (widget_common_key(key, shift, &out)) return out;
  // Checked before the sphere turns: unlike a drag, a key press on an immovable plane leaves the
  // sphere alone too.
  if (!movable_plane(index)) return widget_key::ignored;
  const long degrees = res->RES_CURSOR_ROTATION->value;
  if (degrees == 0) return widget_key::ignored;
  const quat_t q = trackball_key_increment(key, shift, degrees);
  s.orientation = add_quats(q, s.orientation);
  turn_plane(index, q, view);
  return widget_key::moved;
}

void trackgrid_motion(grid_state &s, int index, int x, int y, int cw, int ch) {
  // Fractions of the widget, with y flipped to count upwards. The view is 8 units across, so 50
  // pixels in a widget 400 wide give 0.125 and slide the grid by one unit.
  const double fx = double(x - s.last_x) / cw, fy = double(s.last_y - y) / ch;
  s.offset_x += 8 * fx;
  s.offset_y += 8 * fy;
  s.last_x = x;
  s.last_y = y;
  if (fx == 0 && fy == 0) return;
  reslice_info *p = movable_plane(index);
  if (!p) return;
  const double xs = res->RES_XSCALE->value;
  // Scaled to half the plane's height in cm, as r is to half its width, so a drag across the whole
  // widget shifts the centre by half the plane.
  const vertex3d u = p->up * ((double)p->height * 0.5 * xs / p->up.length());
  const vertex3d side = u.cross(p->normal);
  const vertex3d r = side * ((double)p->width * 0.5 * xs / side.length());
  p->set_reslice_plane_cent(p->centre + r * fx - u * fy, true);
}

widget_key trackgrid_key(grid_state &s, int index, int key, bool shift) {
  widget_key out;
  if (widget_common_key(key, shift, &out)) return out;
  reslice_info *p = movable_plane(index);
  if (!p) return widget_key::ignored;
  const double m = (double)res->RES_CURSOR_MOVEMENT->value;
  const double xs = res->RES_XSCALE->value, ys = res->RES_YSCALE->value;
  const double b = key == key_left ? -m * xs : key == key_right ? m * xs : 0;
  const double a = key == key_up ? m * ys : key == key_down ? -m * ys : 0;
  if (a == 0 && b == 0) return widget_key::ignored;
  const vertex3d u = p->up.norm();
  p->set_reslice_plane_cent(p->centre + u.cross(p->normal) * b - u * a, true);
  // Matches the drag's ratio: there half a plane width goes with 8 grid units, so a shift of b is
  // 16 * b over the full width.
  s.offset_x += 16 * b / ((double)p->width * xs);
  s.offset_y += 16 * a / ((double)p->height * xs);
  return widget_key::moved;
}

void trackzgrid_start(grid_state &s, int index, int x) {
  const reslice_info *p = reslice_plane(index);
  // The step is fixed at the start of the drag, so later motions keep its direction and length
  // even if the plane changes meanwhile. For a plane that is not located the earlier step stays.
  if (p && p->located) s.step = p->normal.norm() * ((double)(p->width + p->height) * res->RES_XSCALE->value * 0.5);
  s.last_x = x;
}

void trackzgrid_motion(grid_state &s, int index, int x, int cw) {
  const double fx = double(x - s.last_x) / cw;
  s.offset_x += 8 * fx;
  s.last_x = x;
  if (fx == 0) return;
  reslice_info *p = movable_plane(index);
  if (!p) return;
  p->set_reslice_plane_cent(p->centre + s.step * fx, true);
}

widget_key trackzgrid_key(grid_state &s, int index, int key, bool shift) {
  widget_key out;
  if (widget_common_key(key, shift, &out)) return out;
  reslice_info *p = movable_plane(index);
  if (!p) return widget_key::ignored;
  const double m = (double)res->RES_CURSOR_MOVEMENT->value;
  const double xs = res->RES_XSCALE->value, ys = res->RES_YSCALE->value, zs = res->RES_ZSCALE->value;
  const double pixel = m * (xs + ys) / 2;
  double d = 0;
  // Left and right move by the cursor step in mean pixel sizes; up and down move by one
  // RES_ZSCALE, whatever the cursor step, and fall back to the pixel move when that scale is 0.
  if (key == key_left || key == key_right)
    d = key == key_right ? pixel : -pixel;
  else if (zs != 0)
    d = key == key_up ? std::fabs(zs) : -std::fabs(zs);
  else
    d = key == key_up ? pixel : -pixel;
  if (d == 0) return widget_key::ignored;
  p->set_reslice_plane_cent(p->centre + p->normal * d, true);
  s.offset_x += 16 * d / ((double)(p->width + p->height) * xs);
  return widget_key::moved;
}

std::vector<double> grid_line_positions(double offset) {
  // trunc keeps the sign: 2.3 leaves 0.3 and gives lines at 0.3 to 3.3, then at -0.7 down to -3.7.
  // The result is therefore not sorted.
  const double f = offset - std::trunc(offset);
  std::vector<double> at;
  // Whole steps from f, not a running sum, so no rounding creeps in.
  for (int k = 0; f + k <= 4; ++k)
    at.push_back(f + k);
  for (int k = 1; f - k >= -4; ++k)
    at.push_back(f - k);
  return at;
}
