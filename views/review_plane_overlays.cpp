// The frame view's overlays of what meets the frame's plane: surface cuts,
// target points, landmarks, curves and the thickness line. What they show is
// decided in views/logic/frame_overlays; here it is drawn.

#include "views/main_window_port.h"
#include "views/review_canvas.h"

#include "analysis/thickness.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/fit_model.h"
#include "surface/surface_interp.h"
#include "view3d/qz_fonts.h"
#include "views/canvas_marks.h"
#include "views/logic/frame_overlays.h"

// Cuts the object's surface, turns the cut into window geometry and draws that in the object's
// colour. Each missing piece, from the tables to an empty cut, ends the call before anything is
// drawn.
void review_canvas::overlay_intersection(int object) {
  resource_t &r = *res;
  surface_interp **surfaces = r.RES_SURFACE->read(nullptr);
  const contour_object *objects = r.RES_OBJECT->read(nullptr);
  // The range test has to come before surfaces[object] is read, and a slot in the table may itself
  // be null.
  if (object < 0 || object >= object_records || !surfaces || !objects || !surfaces[object]) return;
  const contour_object &o = objects[object];
  if (o.opacity == 0) return;
  const surface_interp &surface = *surfaces[object];
  const std::unique_ptr<contour_set> cut = surface.intersection_contour(-1, nullptr, 1, 0.0, 0.1);
  if (!cut || cut->contours.empty()) return;
  // The centroid stays empty when its display is off or there is no frame transform; the cut is
  // drawn all the same.
  std::optional<vertex3d> centroid;
  if (r.RES_DISPLAY_COG->read(nullptr))
    if (const std::optional<frame_transform> to_frame = current_frame_transform())
      centroid = (*to_frame)(surface.centroid);
  const surface_cut_marks m =
      surface_cut_geometry(*cut, window_mapping(), centroid, r.RES_XSCALE->read(nullptr), o.name);
  draw_surface_cut(m, o.colour);
}

void review_canvas::overlay_ssm_target_points() {
  const fit_model *model = res->RES_FIT_MODEL->read(nullptr);
  if (!model) return;
  // Without a main window the default page controls supply the two settings, so the points can
  // still be drawn.
  const page_controls &pages = main_window() ? main_window()->pages() : default_page_controls();
  const int compounding = pages.ssm_display_compounding();
  const int range = pages.ssm_search_range();
  const std::vector<target_mark> marks = target_point_marks(*model, editor.chosen_targets, current_frame_transform(),
                                                            compounding, range, window_mapping());
  start_points((fonts ? fonts->size() : 0) * 3 / 10.0);
  glBegin(GL_POINTS);
  for (const target_mark &t : marks) {
    // Matched targets are full red, the others half as bright.
    glColor3f(t.matched ? 1.0f : 0.5f, 0, 0);
    glVertex2d(t.at.x, t.at.y);
  }
  glEnd();
  end_points();
}

void review_canvas::overlay_landmarks() {
  resource_t &r = *res;
  const landmarks *list = r.RES_LANDMARKS->read(nullptr);
  if (!list) return;
  landmark_drag drag;
  const long dragged = editor.dragged_landmark;
  // The dragged index is checked against the list as it is now, because the next line takes the
  // address of that element. An index outside the list counts as no drag.
  drag.dragging = editor.landmark_dragging && dragged >= 0 && dragged < (long)list->size();
  // Points into the resource's own list, so it is good only while that list is unchanged; drag
  // does not outlive this call.
  drag.landmark = drag.dragging ? &(*list)[dragged] : nullptr;
  drag.pos = editor.landmark_drag_pos;
  const std::vector<landmark_mark> marks =
      landmark_marks(*list, current_frame_transform(), r.RES_XSCALE->read(nullptr), r.RES_YSCALE->read(nullptr),
                     r.RES_ZSCALE->read(nullptr), r.RES_BUF_CURRENT_FRAME->read(nullptr), drag,
                     r.RES_OBJECT->read(nullptr), window_mapping());
  draw_landmarks(marks);
}

void review_canvas::overlay_curves() {
  resource_t &r = *res;
  const curve_set *curves = r.RES_CURVE->read(nullptr);
  const std::optional<frame_transform> to_frame = current_frame_transform();
  // Curves need the transform into the frame's plane, so without one nothing is drawn.
  if (!curves || !to_frame) return;
  draw_curves(*curves, to_frame, window_mapping());
}

void review_canvas::overlay_thickness() {
  const thickness *fitter = res->RES_THICKNESS->read(nullptr);
  if (!fitter) return;
  const thickness_marks m = thickness_geometry(*fitter, res->RES_BUF_CURRENT_FRAME->read(nullptr), window_mapping());
  if (!m.shown) return;
  glColor3f(0, 1, 1);
  glEnable(GL_LINE_STIPPLE);
  // The pattern 0x1111 has one bit set in every four, so with a factor of 1 one pixel in four is
  // lit.
  glLineStipple(1, 0x1111);
  draw_lines(m.dotted);
  // Stippling ends before the main line, which is therefore solid while the lines before it are
  // dotted. Both share the cyan set above.
  glDisable(GL_LINE_STIPPLE);
  draw_lines({m.main});
  // Leaving here, before start_points, keeps that call paired with end_points.
  if (m.edges.empty()) return;
  start_points((fonts ? fonts->size() : 0) * 3 / 10.0);
  glBegin(GL_POINTS);
  for (const thickness_marks::point &e : m.edges) {
    gl_colour(e.colour);
    glVertex2d(e.at.x, e.at.y);
  }
  glEnd();
  end_points();
}
