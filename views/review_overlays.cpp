/*
 * Draws a single contour and the caliper marks over the frame in immediate-mode OpenGL. Vertices
 * go from frame coordinates to the window through window_mapping, and line width and point size
 * follow the font size. The editor's state (stroke, erase list, selection, attachment) decides how
 * a contour looks and is only read here.
 */
#include "views/review_canvas.h"

#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"

#include <algorithm>

void review_canvas::overlay_contour(const contour *c, wxColour colour, int object) {
  if (!c || c->vertices.empty()) return;
  const double s = fonts ? fonts->size() : 0;
  resource_t &r = *res;
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(float(s * 0.625 / 10));
  int alpha = 255;
  bool vertices = true;
  const contour *stroke = editor.stroke();
  // While a stroke is being drawn every other contour is dimmed, so the stroke stands out.
  if (editor.in_erase_list(c) || (stroke && stroke != c)) alpha = 80;
  if (r.RES_TOOL_JUST_CURRENT->read(nullptr) && object != r.CURRENT_OBJECT->read(nullptr)) {
    alpha = 80;
    vertices = false;
  }
  glEnable(GL_POINT_SMOOTH);
  glPointSize(float(s * 3 / 10));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const image_to_window map = window_mapping();
  const std::vector<vertex2d> &p = c->vertices;
  const size_t n = p.size();
  if (n >= 2) {
    if (editor.selecting && c == stroke)
      glColor4ub(255, 255, 255, 200);
    else
      glColor4ub(colour.Red(), colour.Green(), colour.Blue(), (GLubyte)alpha);
    // Deep concavities are bridged over when every vertex has its value.
    const bool bridging = c->concavity.size() == n;
    // A vertex at or over the threshold is left out of the strip, so the line runs straight
    // between its kept neighbours.
    auto kept = [&](size_t i) { return !bridging || c->concavity[i] < frame_editor::concave_thresh; };
    glBegin(GL_LINE_STRIP);
    for (size_t i = 0; i < n; ++i)
      if (kept(i)) glVertex2d(map.x(p[i].x), map.y(p[i].y));
    if (c->closed && kept(0)) glVertex2d(map.x(p[0].x), map.y(p[0].y));
    glEnd();
  }
  const long tool = r.RES_TOOL->read(nullptr);
  if (vertices && !editor.drawing_stroke && (tool == 1 || tool == 3 || tool == 5)) {
    const int least = std::min({colour.Red(), colour.Green(), colour.Blue()});
    // Vertex marks are white unless the line is itself pale: (200, 220, 255) has a least component
    // of 200, so its marks take half of each, (100, 110, 127).
    if (least <= 192)
      glColor4ub(255, 255, 255, (GLubyte)alpha);
    else
      glColor4ub(colour.Red() / 2, colour.Green() / 2, colour.Blue() / 2, (GLubyte)alpha);
    glBegin(GL_POINTS);
    for (const vertex2d &v : p)
      glVertex2d(map.x(v.x), map.y(v.y));
    glEnd();
  }
  if (editor.drawing_polyline && editor.attach_object >= 0 && c == editor.attached_contour() &&
      editor.edit_vertex >= 0 && editor.edit_vertex < (long)n) {
    // The direction of travel along the attached contour, halfway along its edge.
    const size_t e = (size_t)editor.edit_vertex;
    // Adding n - 1 steps back without the unsigned index going below zero: e = 0 of 5 gives 4.
    const size_t next = editor.attach_direction == 1 ? (e + 1) % n : (e + n - 1) % n;
    const vertex2d p0 = p[e], p1 = p[next];
    const vertex2d h = (p1 - p0) / 2, m = p0 + h;
    // Two coincident vertices keep a zero direction, which avoids a division by zero.
    const vertex2d u = h.length() == 0 ? h : h / h.length();
    const vertex2d nn(-u.y, u.x);
    // Dividing by the zoom shrinks the arrow in frame units as the view is magnified: at zoom_x 2
    // its barbs end 2 units behind the midpoint and 2.5 to each side.
    const vertex2d b = m - 4 * u / view.zoom_x;
    glColor4ub(colour.Red(), colour.Green(), colour.Blue(), 255);
    glBegin(GL_LINES);
    // Taken in pairs: the shaft from the vertex to the midpoint, then the two barbs from the
    // midpoint.
    for (const vertex2d &q : {p0, m, m, b + 5 * nn / view.zoom_x, m, b - 5 * nn / view.zoom_x})
      glVertex2d(map.x(q.x), map.y(q.y));
    glEnd();
  }
  glFlush();
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POINT_SMOOTH);
  glLineWidth(1);
  glPointSize(1);
  glDisable(GL_BLEND);
}

void review_canvas::overlay_caliper() {
  resource_t &r = *res;
  const caliper_marks m = frame_caliper_marks(r.RES_CALIPERS->read(nullptr), window_mapping(),
                                              r.RES_XSCALE->read(nullptr), r.RES_YSCALE->read(nullptr));
  draw_caliper(m);
}
