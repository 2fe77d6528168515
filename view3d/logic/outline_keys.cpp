// The 3D view's keys: display toggles, the dialogs for the centre, the scroll
// point and the view vectors, reflecting the shape model, and the arrows.

#include "core/geometry_limits.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "surface/fit_model.h"
#include "view3d/logic/outline_interaction.h"
#include "view3d/logic/outline_navigation.h"

#include <wx/defs.h>

namespace {

// The write leaves the new value pending, and the flush on the next line then makes it happen, the
// same pairing set_viewpoint uses for its six numbers.
void toggle(bool_res_t *r) {
  r->write_no_changeprocs(!r->value);
  base_res_t::make_pending_writes_happen();
}

// The numbers typed into one of the view's dialogs; false when they are not to
// be used. A number out of range is not a slip of the keyboard: say why.
bool typed_numbers(const wxString &text, const wxString &caption, size_t count, std::vector<double> *v) {
  // Only a number out of range gets a message. Any other text that cannot be used makes the
  // dialog's action end quietly with the view as it was.
  const dialog_numbers r = parse_numbers(text, count, v);
  if (r == dialog_numbers::out_of_range) ui().message(GEOMETRY_DIALOG_REFUSAL, caption);
  return r == dialog_numbers::taken;
}

} // namespace

// Letters are matched in both cases, and the modifiers matter only to the arrows. The result says
// whether the key belongs to the view, not whether anything changed.
bool outline_interaction::on_key(int key, bool control, bool shift) {
  resource_t &r = *res;
  switch (key) {
  case WXK_SPACE:
  case 'G':
  case 'g':
    toggle(r.RES_DISPLAY_COG);
    return true;
  case 'P':
  case 'p':
    toggle(r.RES_DISPLAY_PIXELS);
    return true;
  case 'L':
  case 'l':
    // wireframe is a plain member and not a resource, so no change procedure asks for the paint
    // and it has to be requested here.
    view.wireframe = !view.wireframe;
    host.redraw();
    return true;
  case 'C':
  case 'c':
    centre_dialog();
    return true;
  case 'S':
  case 's':
    scroll_dialog();
    return true;
  case 'V':
  case 'v':
    view_dialog();
    return true;
  case 'R':
  case 'r':
    // Reflecting needs task page 1 and a model. Without them the key does nothing but still counts
    // as used.
    if (r.RES_CURRENT_TASK_PAGE->value == 1)
      if (fit_model *m = r.RES_FIT_MODEL->value) m->reflect_registration_matrix();
    return true;
  case WXK_LEFT:
  case WXK_RIGHT:
  case WXK_UP:
  case WXK_DOWN:
    arrow(key, control, shift);
    return true;
  default:
    return false;
  }
}

void outline_interaction::centre_dialog() {
  // The text starts from cg_applied, the centre the matrices were last built with, which can
  // differ from a cg that is set but not yet applied.
  const vertex3d &c = view.cg_applied;
  wxString text = wxString::Format("%.3lf %.3lf %.3lf", c.x, c.y, c.z);
  std::vector<double> v;
  const wxString caption = "Centre of gravity in 3D window";
  if (!host.ask_text("Current centre of gravity (x y z).\nEdit if you want to change this.", caption, &text) ||
      !typed_numbers(text, caption, 3, &v))
    return;
  // cg alone changes nothing on screen: init_viewport copies it into the matrices, so
  // need_viewport goes with it.
  view.cg = vertex3d(v[0], v[1], v[2]);
  view.need_viewport = true;
  host.redraw();
}

void outline_interaction::scroll_dialog() {
  wxString text = wxString::Format("%.3lf %.3lf", view.focus_x, view.focus_y);
  std::vector<double> v;
  const wxString caption = "Scroll point in 3D window";
  if (!host.ask_text("Current scroll point (x y).\nEdit if you want to change this.", caption, &text) ||
      !typed_numbers(text, caption, 2, &v))
    return;
  view.focus_x = v[0];
  view.focus_y = v[1];
  // set_focus clamps each number to 0..1, so a typed 1.4 becomes 1, and works out the scroll
  // offsets from the result.
  view.set_focus(v[0], v[1]);
}

void outline_interaction::view_dialog() {
  vertex3d z, x;
  view.get_viewpoint(&z, &x);
  wxString text = wxString::Format("%.3lf %.3lf %.3lf %.3lf %.3lf %.3lf", x.x, x.y, x.z, z.x, z.y, z.z);
  std::vector<double> v;
  const wxString caption = "Orientation in 3D window";
  if (!host.ask_text("Current view vectors - right (x y z) then front (x y z).\nEdit if you want to change these.",
                     caption, &text) ||
      !typed_numbers(text, caption, 6, &v))
    return;
  // The text lists right before front while set_viewpoint takes front first, hence the last three
  // numbers lead. Vectors that give no usable axes leave the orientation unchanged.
  view.set_viewpoint(vertex3d(v[3], v[4], v[5]).norm(), vertex3d(v[0], v[1], v[2]).norm());
}

void outline_interaction::arrow(int key, bool control, bool shift) {
  const resource_t &r = *res;
  const double a = r.RES_CURSOR_ROTATION->value;
  // One step is the movement setting times the mean of the two scales: with scales 0.02 and 0.04
  // and a movement of 10 it is 0.3.
  const double m = (r.RES_XSCALE->value + r.RES_YSCALE->value) / 2 * r.RES_CURSOR_MOVEMENT->value;
  const arrow_step s = arrow_for_key(key, shift, control, a, m);
  if (!s.any()) return;
  vertex3d F, R;
  view.get_viewpoint(&F, &R);
  const arrowed_view v = apply_arrow(F, R, view.cg_applied, s);
  // The centre is stored before set_viewpoint, whose flush can run change procedures that should
  // already find it. A step that only moves the centre touches no resource value, so the viewport
  // flag and redraw follow explicitly.
  view.cg = v.cg;
  view.set_viewpoint(v.z, v.x);
  view.need_viewport = true;
  host.redraw();
}
