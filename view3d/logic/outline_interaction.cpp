// Dispatching the 3D view's mouse events, and navigation: the button overrides,
// the wheel, turning, twisting and panning the view, zoom and angle drags and
// moving the fitted shape model.

#include "view3d/logic/outline_interaction.h"

#include "core/landmark.h"
#include "resources/res_catalogue.h"
#include "resources/res_watch.h"
#include "surface/fit_model.h"
#include "view3d/logic/outline_navigation.h"

#include <cmath>

namespace {

// On this page a control-drag or control-wheel acts on the fitted model instead of the view.
constexpr long shape_model_page = 1;

// The values are compared with RES_TOOL, so the order matters: they count up from 0 and
// drag_zoom_tool is 6.
enum tool : long { drag_tool = 0, select_tool, mark_tool, draw_tool, measure_tool, erase_tool, drag_zoom_tool };

long current_tool() { return res->RES_TOOL->value; }

bool on_shape_model_page() { return res->RES_CURRENT_TASK_PAGE->value == shape_model_page; }

} // namespace

// With a gesture open, a motion or enter event without any button held means that the release went
// unseen. It is passed on as a leave at the same position, so that on_mouse can close the gesture.
mouse_input seen_end(const mouse_input &e, bool gesture_open) {
  if (!gesture_open || e.any_held() || (e.kind != mouse_kind::motion && e.kind != mouse_kind::enter)) return e;
  mouse_input end = e;
  end.kind = mouse_kind::leave;
  return end;
}

outline_interaction::outline_interaction(outline_model &view_, outline_host &host_) : view(view_), host(host_) {
  // Must exist before the loop registers it. `watched` keeps the registrations for the destructor.
  change_proc = new pmf_functor<outline_interaction>(this, &outline_interaction::changed);
  for (base_res_t *r : std::initializer_list<base_res_t *>{res->LANDMARK, res->CURVE, res->CONT})
    watch_resource(r, change_proc, &watched);
}

outline_interaction::~outline_interaction() {
  // Unwatching comes first; otherwise the resources would still hold a change_proc that has been
  // deleted.
  unwatch_resources(change_proc, watched);
  delete change_proc;
}

// ---- the batch --------------------------------------------------------------------------

void outline_interaction::apply() {
  // The old value is restored rather than false, so that a nested apply does not end the
  // protection of the outer one.
  const bool was = applying;
  applying = true;
  base_res_t::make_pending_writes_happen();
  applying = was;
}

void outline_interaction::raise(flag_res_t *flag, long index, long count) {
  // The flag is recorded first and delivered inside apply, where changed() ignores it as the
  // interaction's own.
  flag->write_no_changeprocs(index, count, -2, -2);
  apply();
}

// Another hand changed what a drag or sweep holds by index (an undo): drop it.
void outline_interaction::changed() {
  // Writes delivered by apply come from the gesture itself and must not cancel it.
  if (applying) return;
  const resource_t &r = *res;
  if (r.LANDMARK->changed && view.moving_landmark) {
    view.moving_landmark = false;
    // After an outside change the index may name another landmark, so it is cleared along with the
    // drag.
    view.selected_landmark = -1;
  }
  if (r.CURVE->changed && view.moving_curve_point) {
    view.abandon_drawn_curve();
    selected_point = selected_curve = -1;
  }
  // While the selection dialog is up the sweep is kept, even though contours changed.
  if (r.CONT->changed && (selecting_contours || selecting_objects) && !selection_dialog_up) drop_sweep();
}

// ---- dispatch ---------------------------------------------------------------------------

void outline_interaction::on_mouse(const mouse_input &event) {
  resource_t &r = *res;
  // Uses gesture_open as the earlier events left it, so this must come before the flag is updated.
  const mouse_input e = seen_end(event, gesture_open);
  const bool pressed = e.kind == mouse_kind::press;
  const bool ends = e.ends_gesture();
  if (pressed) gesture_open = true;
  if (ends) gesture_open = false;
  // An override may switch the tool, so it runs before press, which chooses its action by the
  // current tool.
  overrides.follow(e, pressed, [this](long n) { return host.set_tool(n); });
  host.take_focus();
  if (pressed) {
    if (view.volume_active) {
      // Set before the press is handled and cleared before the release is, so the redraws a
      // release asks for come after the dynamic state has ended.
      r.RES_DYNAMIC_VOLUME->write(true);
    }
    press(e);
  }
  if (ends) {
    if (view.volume_active) {
      r.RES_DYNAMIC_VOLUME->write(false);
    }
    release(e);
    // Whatever the gesture, a picture left at a drag's quality is drawn once in full.
    if (view.volume_active && view.coarse_volume) host.redraw();
  }
  if (e.dragging()) motion(e);
  if (e.kind == mouse_kind::wheel && e.wheel_rotation != 0) wheel(e);
}

void outline_interaction::press(const mouse_input &e) {
  switch (current_tool()) {
  case drag_tool:
    // The model is tested first, so control with any button on that page moves it. Without that, a
    // button other than left, middle or right starts nothing and leaves the stored position alone.
    if (e.control && on_shape_model_page()) {
      moving_model = true;
    } else if (e.button == left_button || e.button == middle_button || e.button == right_button) {
      rotating = true;
    } else {
      return;
    }
    mouse_x = e.x;
    mouse_y = e.y;
    break;
  case mark_tool: {
    vertex3d p;
    // `p` is filled by depth_point, so mark_press runs only when that succeeds; with the marks
    // hidden the depth is not even asked for.
    if (res->RES_SEE_MARK->value && host.depth_point(e.x, e.y, &p)) mark_press(e, p);
    break;
  }
  case draw_tool:
    draw_press(e);
    break;
  case measure_tool:
    measure_press(e);
    break;
  case erase_tool:
    erase_press(e);
    break;
  case drag_zoom_tool:
    // Here the press position stays fixed for the whole drag. Each motion is worked out from it
    // and the zoom or angle at the press, so rounding does not build up.
    mouse_x = e.x;
    mouse_y = e.y;
    if (e.shift) {
      angling = true;
      angle_at_press = view.view_angle;
    } else {
      view.zooming = true;
      zoom_at_press = view.zoom;
    }
    break;
  default:
    break;
  }
}

void outline_interaction::motion(const mouse_input &e) {
  resource_t &r = *res;
  // The gestures are tested in the same order as in release, so both act on the same one if
  // several flags are set.
  if (rotating) {
    // Without movement there is nothing to turn or pan, and the update at the end is skipped.
    if (e.x == mouse_x && e.y == mouse_y) return;
    const double dx = float(e.x - mouse_x), dy = float(e.y - mouse_y);
    mouse_x = e.x;
    mouse_y = e.y;
    if (e.right)
      pan(dx, dy);
    else
      view_drag(e, dx, dy);
  } else if (moving_model) {
    model_drag(e);
  } else if (view.zooming && current_tool() == drag_zoom_tool) {
    r.RES_OUTLINE_ZOOM->write(drag_zoom(zoom_at_press, long(mouse_x), e.x));
  } else if (angling && current_tool() == drag_zoom_tool) {
    r.RES_OUTLINE_VIEW_ANGLE->write(drag_view_angle(angle_at_press, long(mouse_x), e.x));
  } else if (view.moving_landmark) {
    mark_drag(e);
  } else if (view.moving_curve_point) {
    draw_drag(e);
  } else if (selecting_contours || selecting_objects) {
    sweep_motion(e);
  } else {
    return;
  }
  host.update();
}

void outline_interaction::release(const mouse_input &e) {
  if (rotating) {
    rotating = false;
    // view_drag wrote the view axes without running change procedures; this delivers them once, at
    // the end of the drag.
    apply();
    host.redraw();
  } else if (moving_model) {
    moving_model = false;
  } else if (view.zooming) {
    if (current_tool() == drag_zoom_tool) zoom_release(e);
    // Cleared before do_size and the redraw, so that both see the zoom drag as finished.
    view.zooming = false;
    if (!view.changing_scrollbars) view.do_size(view.client_width, view.client_height);
    host.redraw();
  } else if (angling) {
    angling = false;
    host.redraw();
  } else if (view.moving_landmark) {
    mark_release();
  } else if (view.moving_curve_point) {
    draw_release();
  } else if (selecting_contours || selecting_objects) {
    sweep_end(e);
  }
}

// ---- the wheel --------------------------------------------------------------------------

void outline_interaction::copy_locked_zoom() {
  resource_t &r = *res;
  // With the lock off, the other three views keep their own zoom.
  if (!r.RES_LOCK_ZOOM->value) return;
  const double z = r.RES_OUTLINE_ZOOM->value;
  for (double_res_t *other : {r.RES_CENTRE_ZOOM, r.RES_CORNER_ZOOM, r.RES_REVIEW_ZOOM})
    other->write(z);
}

void outline_interaction::wheel(const mouse_input &e) {
  resource_t &r = *res;
  const double n = wheel_notches(e.wheel_rotation, e.wheel_delta);
  const double S = usable_scroll_zoom(r.RES_SCROLL_ZOOM->value);
  if (e.shift) {
    r.RES_OUTLINE_VIEW_ANGLE->write(wheel_view_angle(view.view_angle, n, S));
  } else if (e.control && on_shape_model_page()) {
    // Without a model the wheel does nothing here; it does not fall back to zooming the view.
    if (fit_model *m = r.RES_FIT_MODEL->value) m->set_scaled_registration_matrix(m->registration, wheel_model_scale(n));
  } else {
    r.RES_OUTLINE_ZOOM->write(wheel_zoom(r.RES_OUTLINE_ZOOM->value, n, S));
    copy_locked_zoom();
  }
}

// ---- drags ------------------------------------------------------------------------------

void outline_interaction::view_drag(const mouse_input &e, double dx, double dy) {
  resource_t &r = *res;
  // Two rows of the dragged matrix are enough to store the orientation, since the third follows
  // from them. The six parts are written without change procedures so that no listener sees a
  // half-updated pair.
  const matrix16d v = dragged_view(view.modelview, view.eye_distance, dx, dy, e.left, e.middle);
  vertex3d z, x;
  view_rows(v, &z, &x);
  r.RES_OUTLINE_VIEWZ_X->write_no_changeprocs(z.x);
  r.RES_OUTLINE_VIEWZ_Y->write_no_changeprocs(z.y);
  r.RES_OUTLINE_VIEWZ_Z->write_no_changeprocs(z.z);
  r.RES_OUTLINE_VIEWX_X->write_no_changeprocs(x.x);
  r.RES_OUTLINE_VIEWX_Y->write_no_changeprocs(x.y);
  r.RES_OUTLINE_VIEWX_Z->write_no_changeprocs(x.z);
  view.need_viewport = true;
  host.redraw();
}

void outline_interaction::pan(double dx, double dy) {
  resource_t &r = *res;
  // With scroll bars the bars hold the position, so the offsets below are left alone. A bar at 20
  // dragged by 5 goes to 15: the picture follows the mouse.
  if (r.RES_USE_SCROLLBARS->value) {
    for (bool horizontal : {true, false}) {
      const bar_values b = host.scroll_bar(horizontal);
      if (b.range <= 1) continue;
      const int p = (int)std::trunc(b.position - (horizontal ? dx : dy));
      if (p != b.position) host.scroll_to(horizontal, p);
    }
    return;
  }
  const int W = scene_pixels(view.extent, view.zoom, r.RES_XSCALE->value);
  const int w = view.client_width, h = view.client_height;
  // The offset moves on an axis where the scene is larger than the window, which also keeps W - w
  // above zero for the division. With W 1000, w 600 and an offset of 100, focus_x becomes 0.25.
  if (w < W) {
    view.scroll_x = panned_offset(view.scroll_x, dx, W, w);
    view.focus_x = double(view.scroll_x) / (W - w);
  }
  if (h < W) {
    view.scroll_y = panned_offset(view.scroll_y, dy, W, h);
    view.focus_y = double(view.scroll_y) / (W - h);
  }
  if (w < W || h < W) {
    view.need_viewport = true;
    host.redraw();
  }
}

// The model's landmarks and implant flag come with the shape models; until
// then a model has none, and every drag moves it by the buttons held.
void outline_interaction::model_drag(const mouse_input &e) {
  resource_t &r = *res;
  fit_model *model = r.RES_FIT_MODEL->value;
  const double dx = double(e.x - mouse_x), dy = double(e.y - mouse_y);
  if (std::fabs(dx) > std::fabs(dy) && std::fabs(dx) > 1)
    updown = false;
  else if (std::fabs(dy) > std::fabs(dx) && std::fabs(dy) > 1)
    updown = true;
  // Stored even when there is no model, so that one appearing during the drag does not jump by the
  // whole distance.
  mouse_x = e.x;
  mouse_y = e.y;
  if (!model) return;
  // The length gets the sign of dx + dy: for 3 and -4, L is 5 and a is -5.
  const double L = std::sqrt(dx * dx + dy * dy), a = dx + dy >= 0 ? L : -L;
  const matrix16d &G = model->registration;
  // O holds the model's translation and V the view's rotation without its translation. The steps
  // for the buttons are multiplied in between their inverses and themselves, so they act along the
  // view's axes about the model's own origin. With no button held the factors cancel and the
  // registration is unchanged.
  matrix16d O;
  O.set_t(G.get_t());
  matrix16d V = view.modelview;
  V.set_t(vertex3d(0, 0, 0));
  matrix16d D = O * V.invertT();
  // The three tests are independent, so buttons held together combine their movements in this
  // order.
  if (e.left) D = D * matrix16d().around_axis(vertex3d(0, 0, 0), vertex3d(dy, dx, 0), L);
  if (e.middle) D = D * matrix16d().forward(0, 0, 0, a, 0, 0);
  if (e.right) {
    // Scales pixels to the scene, so a higher zoom moves the model less: with an x scale of 0.1
    // and zoom 2, one pixel is 0.5. The y step is negated because window y runs downwards.
    const double s = 10 * r.RES_XSCALE->value / view.zoom;
    D = D * matrix16d().forward(s * dx, -s * dy, 0);
  }
  model->set_scaled_registration_matrix(D * V * O.invertT() * G, 1);
}

void outline_interaction::zoom_release(const mouse_input &e) {
  resource_t &r = *res;
  // A release exactly where the press was is a click, which fits the scene to the window;
  // otherwise the zoom set by the drag stands.
  if (e.x == mouse_x && e.y == mouse_y) {
    const double z = click_fit_zoom(view.client_width, view.client_height, r.RES_XSCALE->value, view.extent);
    view.setup_centre_of_gravity();
    // The view is made again about the centre even when the zoom does not change.
    view.need_viewport = true;
    // A fit that is not a positive finite number is dropped and the current zoom kept.
    if (std::isfinite(z) && z > 0) r.RES_OUTLINE_ZOOM->write(z);
  }
  // Needed after a drag as well, because motion writes RES_OUTLINE_ZOOM alone.
  copy_locked_zoom();
}
