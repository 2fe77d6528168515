/*
 * Turns mouse and key events into changes of the resliced plane, the zoom and scroll offsets, the
 * landmarks and the calipers. Mouse events enter through on_mouse: a press is handled by the
 * current tool and may raise one of the dragging flags, and while a flag is up the events go to
 * that gesture's handler until one ends it. Zoom, pan and rotation share the drag_* fields for
 * their starting point, which works because a running gesture is served before any new press or
 * wheel turn. Keys enter through on_key and keep no state between calls.
 */
#include "views/logic/reslice_interaction.h"

#include "resources/res_catalogue.h"
#include "views/logic/notebook_pages.h"
#include "views/logic/reslice_overlays.h"
#include "volume/colour_tables.h"

#include <algorithm>
#include <cmath>
#include <wx/defs.h>

namespace {

constexpr double degrees = M_PI / 180;
using notebook_pages::spine_task_page;
using notebook_pages::volume_page;

// Stores the landmark's index and the new count without running the change procedures, then
// flushes the pending writes. A frame number that a caller queued just before goes out with them.
void raise_reslice_landmark(long index) {
  const landmarks *list = res->RES_LANDMARKS->read(nullptr);
  res->LANDMARK->write_no_changeprocs(index, list ? (long)list->size() : 0, -2, -2);
  base_res_t::make_pending_writes_happen();
}

} // namespace

// With all angles 0 the normal keeps its direction, and n2 × s yields an up vector square to it
// even if p.up leaned a little. The step uses n, so a turn in the same call does not bend its
// direction.
plane_pose turned_plane(const plane_pose &p, double gamma, double beta, double alpha, double d) {
  const vertex3d n = p.normal.norm(), u = p.up.norm(), s = u.cross(n).norm();
  const double g = gamma * degrees, b = beta * degrees, a = alpha * degrees;
  const vertex3d n1 = (n * std::cos(g) - s * std::sin(g)).norm();
  const vertex3d n2 = (n1 * std::cos(b) + u * std::sin(b)).norm();
  const vertex3d u2 = (n2.cross(s) * std::cos(a) - s * std::sin(a)).norm();
  return {n2, p.centre + n * d, u2};
}

plane_pose dragged_plane(const plane_pose &p, double dx, double dy) {
  const vertex3d u = p.up.norm(), n = p.normal.norm(), s = u.cross(n).norm();
  matrix16d m;
  m.set_x(s).set_y(u).set_z(n).set_t(vertex3d(0, 0, 0));
  matrix16d turn;
  // The axis has only s and u parts, so it lies in the plane: a sideways drag turns about the up
  // vector, a vertical one about s. For dx = 0.5 and dy = 0 the turn is 45 degrees.
  turn.around_axis(vertex3d(0, 0, 0), s * dy - u * dx, std::sqrt(dx * dx + dy * dy) * 90);
  const matrix16d r = turn * m;
  return {r.get_z(), p.centre, r.get_y()};
}

reslice_interaction::reslice_interaction(reslice_model &view_, editor_host &host_) : view(view_), host(host_) {}

vertex2d reslice_interaction::image_point(const mouse_input &e) const {
  return {e.x / view.zoom() + view.origin_x, e.y / view.zoom() + view.origin_y};
}

void reslice_interaction::write_zoom(double z) {
  // The flag tells the model's zoom_changed to keep the offsets the caller has just set instead of
  // rescaling the old ones, so callers must set them before this call.
  view.offsets_from_mouse = true;
  zoom_res()->write(z);
  view.offsets_from_mouse = false; // a zoom that did not change leaves the flag for no one
}

// one_batch: the zoom drag's release writes the three as one batch; the wheel
// applies each alone.
void reslice_interaction::copy_locked_zoom(bool one_batch) {
  resource_t &r = *res;
  if (!r.RES_LOCK_ZOOM->read(nullptr)) return;
  const double z = zoom_res()->read(nullptr);
  for (double_res_t *other : {r.RES_CENTRE_ZOOM, r.RES_CORNER_ZOOM, r.RES_OUTLINE_ZOOM, r.RES_REVIEW_ZOOM}) {
    // The view's own zoom is the source and has already been written.
    if (other == zoom_res()) continue;
    if (one_batch)
      other->write_no_changeprocs(z);
    else
      other->write(z);
  }
  if (one_batch) base_res_t::make_pending_writes_happen();
}

void reslice_interaction::wheel_zoom(const mouse_input &e) {
  resource_t &r = *res;
  const double rot = e.wheel_rotation, delta = e.wheel_delta > 0 ? e.wheel_delta : 120;
  // RES_SCROLL_ZOOM is a percentage per wheel notch. At 10, one notch forward gives k = 0.1 and
  // takes zoom 2 to 2.2; one notch back gives k = -0.1 and divides by 1.1, so the two cancel out.
  const double k = r.RES_SCROLL_ZOOM->read(nullptr) * rot / (delta * 100);
  drag_start_x = e.x;
  drag_start_y = e.y;
  drag_offset_x = view.offset_x;
  drag_offset_y = view.offset_y;
  drag_zoom = zoom_res()->read(nullptr);
  const double z = rot > 0 ? drag_zoom * (1 + k) : drag_zoom / (1 - k);
  // Leaves before the offsets change, so a useless factor cannot shift the image.
  if (!std::isfinite(z) || z <= 0) return;
  // Keeps the image point under the pointer in place. With offset 100, pointer 50 and zoom going
  // from 1 to 2, the offset becomes 150 · 2 - 50 = 250, and the point now at 300 is still drawn at
  // 50.
  view.offset_x = (int)((drag_offset_x + drag_start_x) * z / drag_zoom - e.x);
  view.offset_y = (int)((drag_offset_y + drag_start_y) * z / drag_zoom - e.y);
  write_zoom(z);
  copy_locked_zoom(false);
}

void reslice_interaction::zoom_drag_event(const mouse_input &e) {
  if (e.dragging()) {
    // The factor is taken from the zoom at the press, not from the last motion, so steps do not
    // add up rounding. Moving 100 pixels right doubles the zoom, 100 pixels left halves it.
    const double d = drag_start_x - e.x;
    const double z = d < 0 ? drag_zoom * (1 - d / 100) : drag_zoom / (1 + d / 100);
    if (z == zoom_res()->read(nullptr)) return;
    view.offset_x = (int)((drag_offset_x + drag_start_x) * z / drag_zoom - e.x);
    view.offset_y = (int)((drag_offset_y + drag_start_y) * z / drag_zoom - e.y);
    write_zoom(z);
    return;
  }
  if (!e.ends_gesture()) return;
  // A release on the pressed pixel fits the whole image: 400 × 200 in a window of 800 × 600 gives
  // min(2, 3) = 2. This writes the zoom directly, without the mouse flag, so the model rescales
  // the offsets itself.
  if (std::abs(e.x - drag_start_x) + std::abs(e.y - drag_start_y) == 0 && view.image_width > 0 &&
      view.image_height > 0) {
    const double z =
        std::min((double)view.window_width / view.image_width, (double)view.window_height / view.image_height);
    if (std::isfinite(z) && z > 0) zoom_res()->write(z);
  }
  copy_locked_zoom(true);
  zoom_dragging = false;
}

void reslice_interaction::landmark_event(const mouse_input &e, reslice_info *plane) {
  const vertex2d p = image_point(e);
  if (e.dragging()) {
    landmark_drag_pos = p;
    repaint();
    return;
  }
  if (!e.ends_gesture()) return;
  // Cleared before the checks below, so the gesture ends even when the landmark cannot be dropped.
  // Until here only landmark_drag_pos followed the pointer; the list itself is untouched.
  landmark_dragging = false;
  landmarks *list = res->RES_LANDMARKS->read(nullptr);
  const long index = dragged_landmark;
  dragged_landmark = -1;
  // The index dates from the press, and the list may have become shorter since.
  if (!plane || !list || index < 0 || index >= (long)list->size()) return;
  vertex2d at = p;
  long f = -1;
  if (res->RES_SNAP_LANDMARKS->read(nullptr)) f = reslice_services().snap_landmark(*plane, at);
  plane->reslice_to_world(at.x, at.y, 0, &(*list)[index].position);
  if (f >= 0) res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(f);
  raise_reslice_landmark(index);
}

void reslice_interaction::rotate_event(const mouse_input &e, reslice_info *plane) {
  if (e.ends_gesture()) {
    res->RES_DYNAMIC_UPDATE->write(false);
    plane_rotating = false;
    return;
  }
  const reslice_info *p0 = reslice_plane(0);
  if (!e.dragging() || !plane || !p0 || !p0->engine || plane != p0 || view.window_height <= 0) return;
  // Both directions are divided by the window height, so equal distances turn equally whatever the
  // window's shape. The start then moves to the pointer, which makes each motion a small turn of
  // the plane as it now stands.
  const double dx = double(e.x - drag_start_x) / view.window_height;
  const double dy = double(e.y - drag_start_y) / view.window_height;
  const plane_pose q = dragged_plane({plane->normal, plane->centre, plane->up}, dx, dy);
  plane->set_reslice_plane_position(q.normal, plane->centre, q.up, true);
  drag_start_x = e.x;
  drag_start_y = e.y;
}

void reslice_interaction::pan_event(const mouse_input &e) {
  if (e.ends_gesture()) {
    pan_dragging = false;
    return;
  }
  if (!e.dragging()) return;
  if (res->RES_USE_SCROLLBARS->read(nullptr)) {
    for (bool horizontal : {true, false}) {
      const bar_values bar = host.scroll_bar(horizontal);
      if (bar.range <= 1) continue;
      int &start = horizontal ? drag_start_x : drag_start_y;
      const int at = horizontal ? e.x : e.y;
      double d = at - start;
      // The start moves only when the bar does, so small motions add up instead of being rounded
      // away. At zoom 4 a motion of 1 pixel rounds to 0 and is kept; at 2 pixels 0.5 rounds to 1
      // and the bar moves.
      if (view.zoom() > 1) d = std::round(d / view.zoom());
      if (d == 0) continue;
      const int to = std::clamp((int)(bar.position - d), 0, std::max(0, bar.range - bar.thumb));
      view.on_scroll(horizontal, scroll_kind::thumb_track, bar.position, bar.range, bar.thumb, to);
      start = at;
    }
    return;
  }
  bool moved = false;
  // An image no larger than the window has nothing to pan. The test also keeps the clamp's upper
  // bound above 0: 1000 zoomed pixels in a window of 600 allow offsets from 0 to 400.
  if (view.zoomed_width > view.window_width) {
    view.offset_x = std::clamp(view.offset_x - (e.x - drag_start_x), 0, view.zoomed_width - view.window_width);
    drag_start_x = e.x;
    moved = true;
  }
  if (view.zoomed_height > view.window_height) {
    view.offset_y = std::clamp(view.offset_y - (e.y - drag_start_y), 0, view.zoomed_height - view.window_height);
    drag_start_y = e.y;
    moved = true;
  }
  if (moved) repaint();
}

void reslice_interaction::mark_press(const mouse_input &e, reslice_info *plane) {
  resource_t &r = *res;
  landmarks *list = r.RES_LANDMARKS->read(nullptr);
  if (!plane || !list || !r.RES_SEE_MARK->read(nullptr)) return;
  const double xscale = r.RES_XSCALE->read(nullptr);
  const vertex2d p = image_point(e);
  // The sensitivity is in window pixels and p in image pixels, hence the division: 10 at zoom 2
  // reaches 5 image pixels. A landmark within reach is picked up rather than a second one added.
  const long near = plane_landmark_near(*list, plane_transform(*plane, xscale), plane_slab(*plane, xscale), p,
                                        r.RES_MOUSE_SENSITIVITY->read(nullptr) / view.zoom());
  if (near >= 0) {
    landmark_dragging = true;
    dragged_landmark = near;
    landmark_drag_pos = p;
    return;
  }
  vertex2d at = p;
  long f = -1;
  if (r.RES_SNAP_LANDMARKS->read(nullptr)) f = reslice_services().snap_landmark(*plane, at);
  vertex3d w;
  plane->reslice_to_world(at.x, at.y, 0, &w);
  const page_controls &pages = host.pages();
  if (r.RES_CURRENT_TASK_PAGE->read(nullptr) == spine_task_page && pages.spine_armed_side() >= 0)
    list->add(w, pages.spine_armed_side(), pages.spine_armed_vertebra());
  else
    list->add(w, LMARK_DATA);
  if (f >= 0) r.RES_BUF_CURRENT_FRAME->write_no_changeprocs(f);
  raise_reslice_landmark((long)list->size() - 1);
}

void reslice_interaction::measure_press(const mouse_input &e) {
  res->RES_CALIPERS->write(caliper_click(res->RES_CALIPERS->read(nullptr), corner() ? 2 : 1, image_point(e)));
}

void reslice_interaction::erase_press(const mouse_input &e, reslice_info *plane) {
  resource_t &r = *res;
  landmarks *list = r.RES_LANDMARKS->read(nullptr);
  if (!plane || !list || !r.RES_SEE_MARK->read(nullptr)) return;
  const double xscale = r.RES_XSCALE->read(nullptr);
  const long near = plane_landmark_near(*list, plane_transform(*plane, xscale), plane_slab(*plane, xscale),
                                        image_point(e), r.RES_MOUSE_SENSITIVITY->read(nullptr) / view.zoom());
  if (near < 0) return;
  list->erase(list->begin() + near);
  // Entries after the erased one have moved down, so this index now belongs to the next landmark,
  // if there is one.
  raise_reslice_landmark(near);
}

void reslice_interaction::tool_press(const mouse_input &e, reslice_info *plane) {
  resource_t &r = *res;
  switch (r.RES_TOOL->read(nullptr)) {
  case 0:
    drag_start_x = e.x;
    drag_start_y = e.y;
    // Tested before the buttons, so on this page neither panning nor rotation can start in the
    // reslice view. In the corner view a button other than the right one does nothing with this
    // tool.
    if (!corner() && r.RES_CURRENT_VISUAL_PAGE->read(nullptr) == volume_page) {
      if (histogram_press) histogram_press(e);
    } else if (plane && e.button == right_button) {
      pan_dragging = true;
    } else if (plane && !corner()) {
      plane_rotating = true;
      r.RES_DYNAMIC_UPDATE->write(colourmap ? colourmap->set_dynamic_resolutions() : true);
    }
    break;
  case 2:
    mark_press(e, plane);
    break;
  case 4:
    if (plane) measure_press(e);
    break;
  case 5:
    erase_press(e, plane);
    break;
  case 6:
    if (!plane) break;
    // zoom_drag_event works out each zoom and offset from these values, so all of them must be
    // stored before the flag goes up.
    drag_start_x = e.x;
    drag_start_y = e.y;
    drag_offset_x = view.offset_x;
    drag_offset_y = view.offset_y;
    drag_zoom = zoom_res()->read(nullptr);
    zoom_dragging = true;
    break;
  default:
    break;
  }
}

void reslice_interaction::on_mouse(const mouse_input &e) {
  // Without an image the corner view ignores the mouse altogether.
  if (corner() && !view.have_image) return;
  // Runs before the dispatch because it may switch the tool, which tool_press reads afterwards.
  override_tool.follow(e, e.is_press(), [this](long n) { return host.set_tool(n); });
  host.take_focus();
  reslice_info *plane = view.plane();
  if (zoom_dragging)
    zoom_drag_event(e);
  else if (landmark_dragging)
    landmark_event(e, plane);
  else if (plane_rotating)
    rotate_event(e, plane);
  else if (pan_dragging)
    pan_event(e);
  else if (handle_dragging) {
    if (histogram_event) histogram_event(e);
  } else if (!e.is_press() && !e.is_release() && e.wheel_rotation != 0)
    wheel_zoom(e);
  else if (e.is_press())
    tool_press(e, plane);
}

bool reslice_interaction::step_frame(int by) {
  resource_t &r = *res;
  const long c = r.RES_BUF_CURRENT_FRAME->read(nullptr), n = r.RES_BUF_FRAMES->read(nullptr);
  if (by > 0 && c < n - 1) r.RES_BUF_CURRENT_FRAME->write(c + 1);
  if (by < 0 && c > 0) r.RES_BUF_CURRENT_FRAME->write(c - 1);
  // True at the first and last frame as well, so the key counts as used although nothing moved.
  return true;
}

bool reslice_interaction::on_key(int key, bool shift) {
  resource_t &r = *res;
  if (key == ' ' || key == 'g' || key == 'G') {
    r.RES_DISPLAY_COG->write(!r.RES_DISPLAY_COG->read(nullptr));
    return true;
  }
  if (key == 'p' || key == 'P') {
    r.RES_DISPLAY_PIXELS->write(!r.RES_DISPLAY_PIXELS->read(nullptr));
    return true;
  }
  const bool up = key == WXK_UP, down = key == WXK_DOWN, right = key == WXK_RIGHT, left = key == WXK_LEFT;
  if (!(up || down || right || left)) return false;
  int index = -1;
  if (corner()) {
    const reslice_info *p = reslice_plane(1);
    if (p && p->engine) index = 1;
  } else {
    // The first plane with an engine in this order answers the arrows. Without one they step
    // through the frames instead.
    for (int i : {0, 3, 2})
      if (const reslice_info *p = reslice_plane(i); p && p->engine) {
        index = i;
        break;
      }
  }
  if (index < 0) return step_frame(up || right ? 1 : -1);
  reslice_info *plane = reslice_plane(index);
  const double xs = r.RES_XSCALE->read(nullptr), ys = r.RES_YSCALE->read(nullptr), zs = r.RES_ZSCALE->read(nullptr);
  const double mean = (xs + ys) / 2;
  // The corner view steps one mean pixel; the reslice view RES_CURSOR_MOVEMENT of them.
  const double S = corner() ? mean : r.RES_CURSOR_MOVEMENT->read(nullptr) * mean;
  // Up and down step by the z scale, left and right by S; a z scale of 0 falls back to S so that
  // the keys still move the plane.
  const double Sz = zs != 0 ? std::fabs(zs) : S;
  const double R = r.RES_CURSOR_ROTATION->read(nullptr);
  double gamma = 0, beta = 0, alpha = 0, d = 0;
  if (index == 0) {
    if (shift && (up || right))
      alpha = -R;
    else if (shift)
      alpha = R;
    else if (up)
      beta = R;
    else if (down)
      beta = -R;
    else if (right)
      gamma = R;
    else
      gamma = -R;
  } else {
    d = up ? Sz : down ? -Sz : right ? S : -S;
  }
  // A rotation or step set to 0 leaves nothing to do, so the plane is not set again, but the key
  // is still used up.
  if (gamma == 0 && beta == 0 && alpha == 0 && d == 0) return true;
  if (index == 0 || !corner()) {
    const plane_pose q = turned_plane({plane->normal, plane->centre, plane->up}, gamma, beta, alpha, d);
    plane->set_reslice_plane_position(q.normal, q.centre, q.up, true);
  } else {
    // Only the centre changes here; the corner plane keeps its orientation.
    plane->set_reslice_plane_cent(plane->centre + plane->normal.norm() * d, true);
  }
  return true;
}
