/*
 * Draws a reslice plane or the panorama with its overlays, and hands mouse and key events to the
 * interaction object. A paint event leads to draw_now, and render picks what to show from the
 * model's source, role and image state. The image goes first, because draw_image sets the origin
 * that window_mapping then reads for the outlines, cuts, landmarks, curves and calipers. Surface
 * cuts are kept in the model and computed again only when need_intersections is set.
 */
#include "views/reslice_canvas.h"
#include "views/gl_globals.h"
#include "views/logic/view_keys.h"
#include "views/main_window_port.h"

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/qz_fonts.h"
#include "views/gl_clear.h"
#include "views/gl_image_blit.h"
#include "views/logic/contrast.h"
#include "views/logic/reslice_overlays.h"
#include "views/mouse_event_input.h"
#include "volume/colour_tables.h"

#include <wx/dcclient.h>
#include <wx/log.h>

// The class declares view before mouse, and mouse is built on view, so that order has to stay. The
// base part exists before either of them, which is why model is set in the body.
reslice_canvas::reslice_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                               const wxString &name, reslice_view_role role)
    : canvas_frame(parent, id, pos, size, style, name), view(*this, role), mouse(view, *this) {
  model = &view;
  mouse.repaint = [this] { repaint(); };
  Bind(wxEVT_PAINT, &reslice_canvas::OnPaint, this);
  for (const wxEventTypeTag<wxMouseEvent> &t :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
        wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW,
        wxEVT_LEAVE_WINDOW})
    Bind(t, &reslice_canvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &reslice_canvas::OnKey, this);
}

reslice_canvas::~reslice_canvas() {
  // A texture name belongs to a GL context, so this canvas's own context must be current before
  // the delete. A texture of 0 means none was made.
  if (texture && IsShownOnScreen() && SetCurrent(*gl_context)) glDeleteTextures(1, &texture);
}

void reslice_canvas::OnMouse(wxMouseEvent &event) {
  const mouse_input in = mouse_input_of(event);
  mouse.on_mouse(in);
  // Only a turn of the vertical wheel is kept here. Other events are passed on, so the toolkit's
  // default handling of them still runs.
  if (in.wheel_rotation == 0) event.Skip();
}

void reslice_canvas::OnKey(wxKeyEvent &event) {
  // The first test ends the condition for a menu key, so mouse.on_key is not called and the key
  // goes on to the menus.
  if (key_for_menus(event.GetKeyCode(), event.ControlDown()) || !mouse.on_key(event.GetKeyCode(), event.ShiftDown()))
    event.Skip();
}

// Without a main window there is no tool to set, and the answer is -1.
long reslice_canvas::set_tool(long n) { return main_window() ? main_window()->set_tool(n) : -1; }

void reslice_canvas::take_focus() { SetFocus(); }

bar_values reslice_canvas::scroll_bar(bool horizontal) {
  const int o = horizontal ? wxHORIZONTAL : wxVERTICAL;
  if (!CanScroll(o)) return {};
  return {GetScrollPos(o), GetScrollThumb(o), GetScrollRange(o)};
}

const page_controls &reslice_canvas::pages() const {
  return main_window() ? main_window()->pages() : default_page_controls();
}

void reslice_canvas::reset_volume_map_choice() {
  if (main_window()) main_window()->reset_volume_map_choice();
}

// Without use_gl3 the name stays 0, which the destructor takes as nothing to delete, and
// draw_image draws from the pixels in rgba.
void reslice_canvas::init_gl_extra() {
  texture = 0;
  if (use_gl3) glGenTextures(1, &texture);
}

void reslice_canvas::OnPaint(wxPaintEvent &) {
  wxPaintDC dc(this);
  if (in_opengl_draw) return; // another view is drawing; the paint DC validated the window
  if (!dc.IsOk()) {
    wxLogDebug("DC not OK in %s", view_name());
    return;
  }
  draw_now(true);
}

// One zoom serves both axes here. The origin is copied as it stands, so a mapping taken before
// set_origin has run would place overlays by the previous origin.
image_to_window reslice_canvas::window_mapping() const {
  image_to_window m;
  m.origin_x = view.origin_x;
  m.origin_y = view.origin_y;
  m.zoom_x = m.zoom_y = view.zoom();
  m.window_height = view.window_height;
  m.shown_height = view.visible_height;
  return m;
}

bool reslice_canvas::draw_image(const unsigned char *image, long w, long h) {
  const int vw = view.visible_width, vh = view.visible_height;
  // An image built at another size than the view holds is not read past its end.
  if (!image || w != view.image_width || h != view.image_height || vw <= 0 || vh <= 0) return false;
  // The conversion below starts at view.origin_x and view.origin_y, so the origin has to be
  // settled first.
  view.set_origin();
  // A visible part of 300 by 200 pixels takes 240000 bytes. The cast comes first so that the
  // product is computed as size_t, not int.
  rgba.assign(size_t(vw) * vh * 4, 0);
  // The negative y zoom turns the image over, since rgba starts with the bottom row, the order in
  // which OpenGL takes pixel rows.
  colourmap->interp_to_rgba(image, (int)w, (int)h, rgba.data(), vw, vh, view.origin_x, view.origin_y,
                            float(view.zoom()), -float(view.zoom()), true, 1.0);
  if (use_gl3) upload_image_texture(texture, rgba.data(), vw, vh);
  draw_image_part(use_gl3 ? texture : 0, rgba.data(), vw, vh, view.shown_part_bottom());
  return true;
}

namespace {

void outline_colour() {
  if (light_background())
    glColor3f(0.35f, 0.35f, 0.35f);
  else
    glColor3f(1, 1, 1);
}

} // namespace

void reslice_canvas::draw_plane_outline(const reslice_info &plane) {
  if (res->RES_SEE_OUTLINES->read(nullptr) == 0) return;
  const image_to_window map = window_mapping();
  outline_colour();
  // For an image of 200 by 100 the strip runs through (200, 0), (200, 100) and (0, 100): down the
  // right edge, then along the bottom.
  glBegin(GL_LINE_STRIP);
  for (const vertex2d p :
       {vertex2d(view.image_width, 0), vertex2d(view.image_width, view.image_height), vertex2d(0, view.image_height)}) {
    const vertex2d q = map(p);
    glVertex2d(q.x, q.y);
  }
  glEnd();
  vertex2d ends[2];
  const reslice_view_services &s = reslice_services();
  // The service may be unset, and it may find no line for this frame; in both cases no red line is
  // drawn. The ends are image coordinates, so they go through the same mapping as the outline.
  if (s.frame_line && s.frame_line(plane, res->RES_BUF_CURRENT_FRAME->read(nullptr), ends)) {
    glColor3f(1, 0, 0);
    draw_lines({{map(ends[0]), map(ends[1])}});
  }
}

// Both panorama services may be unset. Without an image the outline is still drawn from the
// model's image size, and without a frame the red loop is left out.
void reslice_canvas::render_panorama() {
  reslice_view_services &s = reslice_services();
  int w = 0, h = 0;
  const unsigned char *im = s.panorama_image ? s.panorama_image(&w, &h) : nullptr;
  if (im) draw_image(im, w, h);
  const image_to_window map = window_mapping();
  outline_colour();
  glBegin(GL_LINE_STRIP);
  for (const vertex2d p : {vertex2d(view.image_width, 0), vertex2d(view.image_width, view.image_height - 1),
                           vertex2d(0, view.image_height - 1)}) {
    const vertex2d q = map(p);
    glVertex2d(q.x, q.y);
  }
  glEnd();
  vertex3d corners[4];
  if (s.panorama_frame && s.panorama_frame(res->RES_BUF_CURRENT_FRAME->read(nullptr), corners)) {
    glColor3f(1, 0, 0);
    glBegin(GL_LINE_LOOP);
    for (const vertex3d &c : corners) {
      // Only x and y of a corner are used, and GL_LINE_LOOP joins the fourth corner back to the
      // first.
      const vertex2d q = map({c.x, c.y});
      glVertex2d(q.x, q.y);
    }
    glEnd();
  }
}

bool reslice_canvas::render() {
  resource_t &r = *res;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  clear_to_background();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The background is already cleared here, so a view without an image starts from an empty
  // picture and cannot show the last one.
  if (!view.have_image) {
    render_without_image();
    return true;
  }
  const bool corner = view.role == reslice_view_role::corner;
  const shown_source s = view.source();
  const long tool = r.RES_TOOL->read(nullptr);
  const bool marks = r.RES_SEE_MARK->read(nullptr);
  if (s.panorama) {
    render_panorama();
  } else if (reslice_info *plane = view.plane()) {
    long w = 0, h = 0;
    const unsigned char *im = reslice_services().plane_image(*plane, &w, &h);
    // The corner view shows nothing more without an image of a located plane.
    if (corner && !(im && plane->located)) return true;
    if (im && plane->located) draw_image(im, w, h);
    // Everything laid over the image depends on a located plane. If only the image is missing, the
    // reslice view still draws its outline and overlays.
    if (plane->located) {
      draw_plane_outline(*plane);
      // The corner view cuts the surfaces with plane 1, while the reslice view uses the plane its
      // source names.
      if (r.RES_SEE_DRAW->read(nullptr) || r.RES_SEE_SSM->read(nullptr)) overlay_intersection(corner ? 1 : s.plane);
      if (marks) {
        overlay_landmarks(plane);
        overlay_curves(plane);
      }
      if (tool == 4) overlay_caliper();
    }
  } else if (corner) {
    // A corner view with neither panorama nor plane ends here, before the zoom and scale marks
    // that the reslice view would still get.
    return true;
  }
  if (!r.RES_USE_SCROLLBARS->read(nullptr)) overlay_zoom();
  if (marks || tool == 4 || tool == 2) overlay_scale();
  return true;
}

// Draws where the surfaces cross the plane. A cut is computed once and kept in view.intersections
// under its object's index, so later paints only map and draw it.
void reslice_canvas::overlay_intersection(int plane_index) {
  resource_t &r = *res;
  reslice_info *plane = reslice_plane(plane_index);
  surface_interp **surfaces = r.RES_SURFACE->read(nullptr);
  const contour_object *objects = r.RES_OBJECT->read(nullptr);
  // This return leaves need_intersections set, so the request still holds when the plane and
  // objects are there.
  if (!plane || !objects) return;
  std::vector<int> slots;
  // The last record is the shape model's slot and has its own switch, so the loop stops before it.
  // With 31 records and a limit of 40 objects, slots 0 to 29 are listed here, and 30 is added only
  // for RES_SEE_SSM.
  if (r.RES_SEE_DRAW->read(nullptr))
    for (int i = 0; i < std::min<long>(base_res_t::get_max_objects(), object_records - 1); ++i)
      slots.push_back(i);
  if (r.RES_SEE_SSM->read(nullptr)) slots.push_back(object_records - 1);
  const double xscale = r.RES_XSCALE->read(nullptr);
  const frame_transform to_plane = plane_transform(*plane, xscale);
  const image_to_window map = window_mapping();
  for (int i : slots) {
    std::unique_ptr<contour_set> &cut = view.intersections[i];
    if (view.need_intersections) {
      // The old cut goes before the tests, so an object that has lost its surface or has zero
      // opacity does not keep showing an outdated one.
      cut.reset();
      if (surfaces && surfaces[i] && objects[i].opacity > 0)
        cut = surfaces[i]->intersection_contour(-1, plane, 1, plane->offset, 0.1);
    }
    if (!cut || cut->contours.empty()) continue;
    const contour_object &o = objects[i];
    std::optional<vertex3d> centroid;
    if (r.RES_DISPLAY_COG->read(nullptr) && surfaces && surfaces[i]) centroid = to_plane(surfaces[i]->centroid);
    draw_surface_cut(surface_cut_geometry(*cut, map, centroid, xscale, o.name), o.colour);
  }
  // Cleared only after the loop, because each listed slot has to see the request.
  view.need_intersections = false;
}

void reslice_canvas::overlay_landmarks(reslice_info *plane) {
  resource_t &r = *res;
  const landmarks *list = r.RES_LANDMARKS->read(nullptr);
  if (!list || !plane) return;
  const double xscale = r.RES_XSCALE->read(nullptr);
  plane_landmark_drag drag;
  const long d = mouse.dragged_landmark;
  // The index is checked against the present list before an address is taken: with 3 landmarks
  // only 0 to 2 pass. The pointer is used only within this call, while the drag position travels
  // beside it and the stored landmark stays unchanged.
  if (mouse.landmark_dragging && d >= 0 && d < (long)list->size()) {
    drag.landmark = &(*list)[d];
    drag.pos = mouse.landmark_drag_pos;
  }
  const std::vector<landmark_mark> marks =
      plane_landmark_marks(*list, plane_transform(*plane, xscale), plane_slab(*plane, xscale), drag,
                           r.RES_OBJECT->read(nullptr), window_mapping());
  draw_landmarks(marks);
}

void reslice_canvas::overlay_curves(reslice_info *plane) {
  resource_t &r = *res;
  const curve_set *curves = r.RES_CURVE->read(nullptr);
  if (!curves || !plane) return;
  const std::optional<frame_transform> to_plane = plane_transform(*plane, r.RES_XSCALE->read(nullptr));
  draw_curves(*curves, to_plane, window_mapping());
}

void reslice_canvas::overlay_caliper() {
  resource_t &r = *res;
  // The number tells caliper_marks_of which view is asking: 2 for the corner view, 1 for the
  // reslice view.
  const int own = view.role == reslice_view_role::corner ? 2 : 1;
  const double xscale = r.RES_XSCALE->read(nullptr);
  const caliper_marks m = caliper_marks_of(r.RES_CALIPERS->read(nullptr), own, window_mapping(), xscale, xscale,
                                           "Reslice distance measurement %.1lf mm");
  draw_caliper(m);
}
