#pragma once
// The arithmetic of moving around the 3D view with the mouse and the keys, fed
// plain values: the wheel's zoom, view angle and model scale, the zoom and
// angle drags, turning the view by a drag, panning, the arrow keys, and the
// numbers typed into the view's small dialogs. Lengths in centimetres, angles
// in degrees, pointer positions in window pixels.

#include "core/geometry.h"

#include <vector>
#include <wx/string.h>

// ---- the wheel ---------------------------------------------------------------------

// The notches of one wheel event, rotation / delta (a delta of 0 or less counts
// as the usual 120), held within ±10 so that no event can zoom to 0 or infinity.
double wheel_notches(int rotation, int delta);
// RES_SCROLL_ZOOM, percent per notch, as used: held within 1 to 100.
double usable_scroll_zoom(double percent);
// The zoom after `notches` at `percent` per notch: forward multiplies by
// 1 + step, back divides by 1 - step, so a notch back undoes a notch forward.
double wheel_zoom(double zoom, double notches, double percent);
// The view angle after `notches` with Shift: the angle less percent × notches,
// the change truncated toward zero, held within 0 to 90.
long wheel_view_angle(long angle, double notches, double percent);
// The shape model's scale factor for `notches` with Control: 1 / (1 - notches / 20).
double wheel_model_scale(double notches);

// ---- drags -------------------------------------------------------------------------

// The zoom of a Drag-zoom drag: 100 pixels right of the press double the zoom
// at the press, 100 pixels left halve it.
double drag_zoom(double zoom_at_press, long press_x, long x);
// The view angle of a Drag-zoom drag with Shift: the angle at the press plus a
// degree per three pixels right of the press point, held within 0 to 90.
long drag_view_angle(long angle_at_press, long press_x, long x);
// The zoom a Drag-zoom click fits the scene with: the smaller of w and h times
// xscale / extent.
double click_fit_zoom(int w, int h, double xscale, double extent);

// The view after a drag of (dx, dy) pixels: a degree per pixel, the left button
// turning about the screen line along (dy, dx, 0) and the middle button twisting
// about the line of sight, both about the centre of the view at `eye_distance`.
matrix16d dragged_view(const matrix16d &modelview, double eye_distance, double dx, double dy, bool left, bool middle);
// View z (the third row) and view x (the first row) of a view matrix.
void view_rows(const matrix16d &view, vertex3d *z, vertex3d *x);

// A scroll offset panned by d pixels over a scene `scene` pixels wide in a window
// `window` wide: the offset less d, truncated, held within 0 to scene - window.
int panned_offset(int offset, double d, int scene, int window);

// ---- keys --------------------------------------------------------------------------

// What one arrow press asks: tilt, turn and twist (degrees), moves up and right (cm).
struct arrow_step {
  double tilt = 0, turn = 0, twist = 0, up = 0, right = 0;
  bool any() const { return tilt != 0 || turn != 0 || twist != 0 || up != 0 || right != 0; }
};
// The step of arrow key `key` (WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN): turning
// or tilting by `angle`, twisting with Shift, moving by `move` with Control.
arrow_step arrow_for_key(int key, bool shift, bool control, double angle, double move);

struct arrowed_view {
  vertex3d z, x; // view z (front) and view x (right)
  vertex3d cg;   // the centre of the view
};
// The view after one arrow step from view z `front`, view x `right` and the
// centre last drawn around.
arrowed_view apply_arrow(const vertex3d &front, const vertex3d &right, const vertex3d &cg_applied, const arrow_step &s);

// The numbers of a dialog text: exactly `count` numbers separated by blanks,
// tabs, line ends, commas or semicolons, each within the geometry rule. Any
// other count or a word is refused; a NaN, an infinity or a number beyond the
// bound is out of range, which the dialog says. out is set only when taken.
enum class dialog_numbers { taken, refused, out_of_range };
dialog_numbers parse_numbers(const wxString &text, size_t count, std::vector<double> *out);
