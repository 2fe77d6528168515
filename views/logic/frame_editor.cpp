// Every event of the frame view first becomes an image position and a little
// shared state, then continues the gesture in progress or starts one with the
// current tool. The keys are here too.

#include "views/logic/frame_editor.h"

#include "core/objects.h"
#include "resources/frame_pose.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "surface/ssm_controls.h"
#include "views/logic/review_model.h"
#include "volume/dicom_utility.h"

#include <wx/defs.h>

#include <algorithm>
#include <cmath>

namespace {

struct start_pages final : page_controls {
  wxString ssm_next_landmark() const override { return "none"; }
  int ssm_display_compounding() const override { return 0; }
  // The value the fits search with: the page's slider once the page exists.
  int ssm_search_range() const override { return ssm_page().search_range(); }
  int spine_armed_side() const override { return -1; }
  int spine_armed_vertebra() const override { return 0; }
};

} // namespace

const page_controls &default_page_controls() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const start_pages pages;
  return pages;
}

double frame_editor::concave_thresh = 10.0;

frame_editor::frame_editor(review_model &view_, editor_host &host_) : view(view_), host(host_) {}

frame_editor::~frame_editor() = default;

long frame_editor::current_frame() const { return res->RES_BUF_CURRENT_FRAME->read(nullptr); }

int frame_editor::event_y(const mouse_input &e) const {
  if (!res->RES_INVERT_BSCAN->read(nullptr)) return e.y;
  // Counts up from the last row shown, of the window or the image, whichever is shorter. In a 600
  // pixel window with an image zoomed to 400, y = 0 gives 399, and y = 450 gives -51.
  return std::min(view.window_height, view.zoomed_height) - 1 - e.y;
}

bool frame_editor::pixel_in_frame() const {
  return pixel_x >= 0 && pixel_y >= 0 && pixel_x < res->RES_BUF_WIDTH->read(nullptr) &&
         pixel_y < res->RES_BUF_HEIGHT->read(nullptr);
}

// The pointer leads into the object's vector of sets, so look it up again after anything that may
// add or remove a set.
contour_set *frame_editor::set_at(long object, long frame) {
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  if (!objects || object < 0 || object >= user_objects) return nullptr;
  return find_frame_set(objects[object], (int)frame);
}

contour *frame_editor::contour_at(const contour_ref &r) {
  contour_set *set = set_at(r.object, r.frame);
  return set && r.index >= 0 && r.index < (long)set->contours.size() ? &set->contours[r.index] : nullptr;
}

frame_editor::frame_sets frame_editor::sets_on_frame(long frame) {
  frame_sets kept;
  if (!res->RES_OBJECT->read(nullptr)) return kept;
  for (long o = 0; o < user_objects; ++o) {
    const contour_set *set = set_at(o, frame);
    // An empty entry records that the object had no set here, which tells restore_frame_sets to
    // take out one made since.
    kept.push_back(set ? std::optional<contour_set>(*set) : std::nullopt);
  }
  return kept;
}

void frame_editor::restore_frame_sets(long frame, const frame_sets &kept) {
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (long o = 0; objects && o < (long)kept.size(); ++o) {
    std::vector<contour_set> &sets = objects[o].sets;
    // Searched by frame, not by a remembered index, as sets may have been added in between.
    const auto now = std::find_if(sets.begin(), sets.end(), [&](const contour_set &s) { return s.frame == frame; });
    if (kept[(size_t)o] && now != sets.end())
      *now = *kept[(size_t)o];
    else if (now != sets.end())
      sets.erase(now);
  }
}

bool sixteen_bit_data() { return res->RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit; }

contour *frame_editor::stroke() {
  if (drawn) return drawn.get();
  return editing_vertex ? contour_at(edited) : nullptr;
}

// attach_object alone says whether a polyline is attached; the reference in attached is left in
// place after detaching.
contour *frame_editor::attached_contour() { return attach_object >= 0 ? contour_at(attached) : nullptr; }

bool frame_editor::in_erase_list(const contour *c) {
  return c &&
         std::any_of(erase_list.begin(), erase_list.end(), [&](const contour_ref &r) { return contour_at(r) == c; });
}

std::vector<long> frame_editor::tool_objects() const {
  resource_t &r = *res;
  if (r.RES_TOOL_JUST_CURRENT->read(nullptr)) {
    const long o = r.CURRENT_OBJECT->read(nullptr);
    return o >= 0 && o < user_objects ? std::vector<long>{o} : std::vector<long>();
  }
  std::vector<long> all;
  for (long o = 0; o < base_res_t::get_max_objects() && o < user_objects; ++o)
    all.push_back(o);
  return all;
}

// Runs before dispatch on each event. The tool override comes first because it may switch the tool
// that tool_press then reads, and the origin is set before the position is worked out from it.
void frame_editor::prepare(const mouse_input &e) {
  resource_t &r = *res;
  overrides.follow(e, e.is_press(), [this](long n) { return host.set_tool(n); });
  host.take_focus();

  view.set_origin();
  // At zoom 2 with origin 10, window x = 5 is image x = 12.5, which lies in pixel 12.
  p = vertex2d(e.x / view.zoom_x + view.origin_x, event_y(e) / view.zoom_y + view.origin_y);
  // The pixel a position lies in: the half pixel left of or above the frame is
  // outside it.
  pixel_x = (int)std::clamp(std::floor(p.x), -1.0, 2e9);
  // The upper bound keeps the cast within the range of int.
  pixel_y = (int)std::clamp(std::floor(p.y), -1.0, 2e9);
  // The sensitivity is in window pixels: 6 at zoom 2 is 3 image pixels.
  tol = r.RES_MOUSE_SENSITIVITY->read(nullptr) / view.zoom_x;

  if (e.is_press() || e.kind == mouse_kind::enter) {
    moved = false;
    click_v = p;
  } else if (e.dragging() && !moved) {
    // Once set it holds until the next press or enter, so a stroke that returns to its start is
    // still a drag and not a click.
    moved = (p - click_v).length() > tol;
  }

  counted_array_ptr<float> pose;
  has_pose = get_current_pos(&pose);
  // Without a pose the matrix of an earlier event stays, so check has_pose before using to_frame.
  if (has_pose) to_frame = world_to_frame(pose.get());
}

void frame_editor::on_mouse(const mouse_input &e) {
  if (!view.have_image) return;
  invalid = false;
  prepare(e);
  dispatch(e);
  // Handlers only set the flag, so one event repaints at most once from here. A question's event
  // loop can bring a nested event through here that clears it, so a handler that asks has to set
  // it again afterwards.
  if (invalid) view.port.repaint();
  invalid = false;
}

// A gesture in progress gets every event before the tool is looked at, so switching tools midway
// cannot strand it. An open polyline is not in this list: its clicks arrive as presses through
// tool_press, and the wheel still zooms between them.
void frame_editor::dispatch(const mouse_input &e) {
  if (window_dragging) return window_event(e);
  if (pan_dragging) return pan_event(e);
  if (zoom_dragging) return zoom_drag_event(e);
  if (thickness_dragging) return thickness_event(e);
  if (drawing_stroke) return stroke_event(e);
  if (editing_vertex) return edit_event(e);
  if (erasing) return erase_event(e);
  if (landmark_dragging) return landmark_event(e);
  if (erasing_targets) return target_event(e);
  if (!e.is_press() && !e.is_release()) {
    if (e.wheel_rotation != 0) wheel_zoom(e);
    return;
  }
  tool_press(e);
}

void frame_editor::tool_press(const mouse_input &e) {
  resource_t &r = *res;
  const long tool = r.RES_TOOL->read(nullptr);
  if (e.is_release()) {
    // Only the Drag tool acts on a release: the pixel read-out.
    if (tool == 0) pixel_readout();
    return;
  }
  switch (tool) {
  case 0:
    drag_press(e);
    break;
  case 1: {
    // A region already begun goes on whatever the data; only a new one needs frames that are not
    // 16-bit.
    if (selecting || (r.RES_BUF_FRAMES->read(nullptr) > 0 && !sixteen_bit_data())) {
      selecting = true;
      draw_press();
    }
    break;
  }
  case 2:
    if (r.RES_SEE_MARK->read(nullptr)) mark_press();
    break;
  case 3:
    draw_press();
    break;
  case 4:
    measure_press();
    break;
  case 5:
    // One press erases one kind of thing: a landmark first, then target points, then contours,
    // each only while it is displayed. Contours are also left alone while a polyline is open.
    if (r.RES_SEE_MARK->read(nullptr) && erase_landmark()) break;
    if (r.RES_SEE_SSM->read(nullptr)) erase_targets_press();
    if (!erasing_targets && r.RES_SEE_DRAW->read(nullptr) && !drawing_polyline) erase_press();
    break;
  case 6:
    // The position, offsets and zoom at the press are stored before the flag hands the following
    // events to zoom_drag_event.
    drag_start_x = e.x;
    drag_start_y = event_y(e);
    drag_offset_x = view.offset_x;
    drag_offset_y = view.offset_y;
    drag_zoom = r.RES_REVIEW_ZOOM->read(nullptr);
    zoom_dragging = true;
    break;
  default:
    break;
  }
}

bool frame_editor::on_key(int key_code) {
  resource_t &r = *res;
  const long frame = current_frame();
  const long frames = r.RES_BUF_FRAMES->read(nullptr);
  switch (key_code) {
  case 'G':
  case 'g':
  case WXK_SPACE:
    r.RES_DISPLAY_COG->write(!r.RES_DISPLAY_COG->read(nullptr));
    return true;
  case 'P':
  case 'p':
    r.RES_DISPLAY_PIXELS->write(!r.RES_DISPLAY_PIXELS->read(nullptr));
    return true;
  case 'X':
  case 'x':
    // The threshold is a plain static shared by all editors, not a resource, so the key asks for
    // the repaint itself. One press takes 10 to 15, and Z takes it back.
    concave_thresh *= 1.5;
    view.port.repaint();
    return true;
  case 'Z':
  case 'z':
    concave_thresh /= 1.5;
    view.port.repaint();
    return true;
  case WXK_LEFT:
    // At the first frame nothing is written, yet the key still counts as used.
    if (frame > 0) r.RES_BUF_CURRENT_FRAME->write(frame - 1);
    return true;
  case WXK_RIGHT:
    if (frame < frames - 1) r.RES_BUF_CURRENT_FRAME->write(frame + 1);
    return true;
  case WXK_UP:
  case WXK_DOWN: {
    const long object = r.CURRENT_OBJECT->read(nullptr);
    if (object < 0 || object >= user_objects) return true;
    const std::vector<contour_set> &sets = r.RES_OBJECT->read(nullptr)[object].sets;
    long to = -1;
    if (key_code == WXK_UP) {
      // Up stops at the first later set and Down keeps the last earlier one, so both count on sets
      // in ascending frame order to find the nearest. With sets on 3, 7 and 12 and frame 7 shown,
      // Up goes to 12 and Down to 3.
      for (const contour_set &s : sets)
        if (s.frame > frame && s.frame < frames) {
          to = s.frame;
          break;
        }
    } else {
      for (const contour_set &s : sets)
        if (s.frame < frame && s.frame >= 0) to = s.frame;
    }
    // Still -1 when no set lies that way, and the frame stays.
    if (to >= 0) r.RES_BUF_CURRENT_FRAME->write(to);
    return true;
  }
  default:
    return false;
  }
}
