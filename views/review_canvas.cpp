/*
 * Shows the current frame with its contours, landmarks, curves and measurements, and feeds mouse
 * and key events to the editor. Each render sets the origin first, since both the image conversion
 * and window_mapping read it. The colour image in rgba is kept between paints and rebuilt only
 * while view.texture_dirty is set, so a change to how the frame looks has to set that flag.
 * Overlays follow the image, so they lie on top of it.
 */
#include "views/review_canvas.h"
#include "views/gl_globals.h"
#include "views/logic/view_keys.h"
#include "views/main_window_port.h"

#include "core/objects.h"
#include "core/stage_times.h"
#include "resources/res_catalogue.h"
#include "views/gl_clear.h"
#include "views/gl_image_blit.h"
#include "views/logic/contrast.h"
#include "views/mouse_event_input.h"
#include "volume/colour_tables.h"

#include <wx/dcclient.h>
#include <wx/log.h>

#include <algorithm>

namespace {

// The Thickness page's place in the visual notebook.
constexpr long thickness_visual_page = 4;

} // namespace

// The editor is built on view, so view has to be constructed before it. The base part comes before
// both and gets its model pointer in the body.
review_canvas::review_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : canvas_frame(parent, id, pos, size, style, name), view(*this), editor(view, *this) {
  model = &view;
  Bind(wxEVT_PAINT, &review_canvas::OnPaint, this);
  for (const wxEventTypeTag<wxMouseEvent> &t :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
        wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW,
        wxEVT_LEAVE_WINDOW})
    Bind(t, &review_canvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &review_canvas::OnKey, this);
}

review_canvas::~review_canvas() {
  // The delete acts on the current context, so it runs only once this canvas's own context has
  // been made current.
  if (texture && IsShownOnScreen() && SetCurrent(*gl_context)) glDeleteTextures(1, &texture);
}

// The editor works from the event's own fields: scripts send it made-up events.
void review_canvas::OnMouse(wxMouseEvent &event) {
  const mouse_input in = mouse_input_of(event);
  editor.on_mouse(in);
  // The wheel zooms the view. Passed on, it would also move the view's scroll
  // bars, and the point under the pointer would not stay there.
  if (in.wheel_rotation == 0) event.Skip();
}

void review_canvas::OnKey(wxKeyEvent &event) {
  // A menu key is not offered to the editor, because the first true test ends the condition. A key
  // the editor does not use is passed on as well.
  if (key_for_menus(event.GetKeyCode(), event.ControlDown()) || !editor.on_key(event.GetKeyCode())) event.Skip();
}

long review_canvas::set_tool(long n) { return main_window() ? main_window()->set_tool(n) : -1; }

void review_canvas::take_focus() { SetFocus(); }

void review_canvas::status_text(const wxString &text) {
  if (main_window()) main_window()->status_text(text);
}

bar_values review_canvas::scroll_bar(bool horizontal) {
  const int o = horizontal ? wxHORIZONTAL : wxVERTICAL;
  if (!CanScroll(o)) return {};
  return {GetScrollPos(o), GetScrollThumb(o), GetScrollRange(o)};
}

const page_controls &review_canvas::pages() const {
  return main_window() ? main_window()->pages() : default_page_controls();
}

void review_canvas::init_gl_extra() {
  texture = 0;
  if (use_gl3) glGenTextures(1, &texture);
}

void review_canvas::OnPaint(wxPaintEvent &) {
  wxPaintDC dc(this);
  if (in_opengl_draw) return; // another view is drawing; the paint DC validated the window
  if (!dc.IsOk()) {
    wxLogDebug("DC not OK in review_canvas");
    return;
  }
  // draw_now stands first so that it runs with or without an image. Only a successful draw with a
  // frame counts in paints and sets the stage mark.
  if (draw_now(true) && view.have_image) {
    ++paints;
    stage_mark("frame view drawn");
  }
}

image_to_window review_canvas::window_mapping() const {
  image_to_window m;
  m.origin_x = view.origin_x;
  m.origin_y = view.origin_y;
  m.zoom_x = view.zoom_x;
  m.zoom_y = view.zoom_y;
  m.window_height = view.window_height;
  m.shown_height = view.visible_height;
  // The y direction for overlays follows this setting, and generate_review_texture picks the sign
  // of its y zoom from the same one. The two have to agree, or contours would lie mirrored against
  // the image.
  m.invert = res->RES_INVERT_BSCAN->read(nullptr);
  return m;
}

void review_canvas::generate_review_texture() {
  // Emptied first, so that an early return leaves rgba empty, which draw_frame reads as nothing to
  // draw.
  rgba.clear();
  if (!view.have_image || !view.image.ptr) return;
  // The update comes before the reference is taken, so the pixels and size checked below are those
  // held after it.
  view.image.update();
  const shared_image &im = *view.image.ptr;
  const int w = view.visible_width, h = view.visible_height;
  // A frame shorter than the stated frame size is not read beyond its end.
  if (!im.pixels || im.size < (int64_t)view.image_width * view.image_height || w <= 0 || h <= 0) return;
  rgba.resize(size_t(w) * h * 4);
  // Masking is on when RES_MASKED_DATA is above 0 or, failing that, when the label colours are in
  // use.
  const bool masked = res->RES_MASKED_DATA->read(nullptr) > 0 ? true : res->RES_CMAP_LABELS->read(nullptr);
  const float zy = float(res->RES_INVERT_BSCAN->read(nullptr) ? view.zoom_y : -view.zoom_y);
  colourmap->interp_to_rgba(im.pixels, view.image_width, view.image_height, rgba.data(), w, h, view.origin_x,
                            view.origin_y, float(view.zoom_x), zy, masked, 1.0);
  if (use_gl3) upload_image_texture(texture, rgba.data(), w, h);
}

bool review_canvas::draw_frame() {
  if (rgba.empty()) return false;
  draw_image_part(use_gl3 ? texture : 0, rgba.data(), view.visible_width, view.visible_height,
                  view.shown_part_bottom());
  return true;
}

// The right and bottom edges of the image, where masked or label data end.
void review_canvas::draw_border() {
  if (res->RES_SEE_OUTLINES->read(nullptr) == 0 ||
      !(res->RES_MASKED_DATA->read(nullptr) >= 1 || res->RES_CMAP_LABELS->read(nullptr)))
    return;
  const image_to_window map = window_mapping();
  // The origin is in image pixels and is scaled to window pixels here. An origin_x of 10 at zoom 2
  // gives an ox of 20, so an image 600 wide when zoomed has its right edge at 580.
  const double ox = view.origin_x * view.zoom_x, oy = view.origin_y * view.zoom_y;
  const double xr = view.zoomed_width - ox;
  auto Y = [&](double v) { return y_window_position(v, map.window_height, map.shown_height, map.invert); };
  if (light_background())
    glColor3f(0.35f, 0.35f, 0.35f);
  else
    glColor3f(1, 1, 1);
  glBegin(GL_LINE_STRIP);
  glVertex2d(xr, Y(0 - oy));
  // The last row of the zoomed image is zoomed_height - 1, so the line lies on that row and not
  // just beyond it.
  glVertex2d(xr, Y(view.zoomed_height - 1 - oy));
  glVertex2d(-ox, Y(view.zoomed_height - 1 - oy));
  glEnd();
}

void review_canvas::draw_contours() {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  const long current = res->CURRENT_OBJECT->read(nullptr);
  // The stroke in progress is drawn on its own, in the current object's colour. The loop below
  // compares addresses, so a stroke that is also stored in its object's set is not drawn twice.
  const contour *stroke = editor.stroke();
  // The index is checked before it is used on objects, so no selected object, or one outside the
  // user's range, draws no stroke.
  if (stroke && current >= 0 && current < user_objects) {
    const colour_t &c = objects[current].colour;
    overlay_contour(stroke, wxColour(c.r, c.g, c.b), (int)current);
  }
  const long frame = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  for (int i = 0; i < user_objects; ++i) {
    const colour_t &c = objects[i].colour;
    const std::vector<contour_set> &sets = objects[i].sets;
    // The first set with the current frame number is taken. A set that is found but holds no
    // contours still counts, and the object's surface crossing is then not drawn.
    const auto set = std::find_if(sets.begin(), sets.end(), [&](const contour_set &k) { return k.frame == frame; });
    // Without contours here the object shows where its surface crosses the frame.
    if (set == sets.end()) {
      overlay_intersection(i);
      continue;
    }
    for (const contour &k : set->contours)
      if (!k.vertices.empty() && &k != stroke) overlay_contour(&k, wxColour(c.r, c.g, c.b), i);
  }
}

bool review_canvas::render() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  clear_to_background();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!view.have_image) return true;
  view.set_origin();
  if (view.texture_dirty) {
    generate_review_texture();
    // Cleared even when no image could be made. rgba then stays empty, and the frame is left out
    // until something sets the flag again.
    view.texture_dirty = false;
  }
  // The border needs a drawn frame. The overlays below do not, and appear even when the conversion
  // gave nothing.
  if (draw_frame()) draw_border();
  if (editor.selecting) overlay_selection(editor.selection, editor.selection_map.get());
  resource_t &r = *res;
  // While a polyline or stroke is being drawn the contours show even with RES_SEE_DRAW off, so the
  // user sees the line being made.
  if (editor.drawing_polyline || editor.drawing_stroke || r.RES_SEE_DRAW->read(nullptr)) draw_contours();
  if (r.RES_SEE_SSM->read(nullptr)) {
    overlay_intersection(object_records - 1); // the fitted shape model
    overlay_ssm_target_points();
  }
  const bool marks = r.RES_SEE_MARK->read(nullptr);
  if (marks) overlay_landmarks();
  const long tool = r.RES_TOOL->read(nullptr);
  // The scale comes with the landmarks, and also with tools 2 and 4 when the landmarks are hidden.
  if (marks || tool == 2 || tool == 4) overlay_scale();
  if (marks) overlay_curves();
  if (r.RES_CURRENT_VISUAL_PAGE->read(nullptr) == thickness_visual_page) overlay_thickness();
  if (tool == 4) overlay_caliper();
  if (!r.RES_USE_SCROLLBARS->read(nullptr)) overlay_zoom();
  return true;
}
