// Landmarks and curves in the 3D view: spheres that keep their size on the
// screen, their names, and the curves' lines.

#include "core/landmark.h"

#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/logic/scene_colours.h"
#include "view3d/outline_canvas.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"
#include "views/main_window_port.h"

#include <vector>

namespace {

constexpr float marked[3] = {1, 0.5f, 0.5f}; // marked points of a curve

// An object number out of range takes object 0's colour, so a curve with no proper object can
// still be drawn.
rgba object_shifted(int object, float alpha) {
  if (object < 0 || object >= res_object_count) object = 0;
  const colour_t &c = res->RES_OBJECT->value[object].colour;
  const unsigned char rgb[3] = {c.r, c.g, c.b};
  return shifted_colour(rgb, alpha);
}

} // namespace

// Uploads the curve's points and colours afresh on each call and draws them as one line, closed or
// open, through the shader or the fixed-function arrays. Line width and smoothing are put back at
// the end.
void outline_canvas::draw_curve(const curve *c, const float *colour) {
  const long n = long(c->points.size());
  if (n == 0) return;
  const int font = fonts ? fonts->size() : 16;
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(curve_line_width(font));
  // Seven floats a point, in two blocks: all positions, then all colours. Ten points take 70
  // floats, with the colours starting at float 30.
  std::vector<float> data(size_t(7 * n));
  for (long i = 0; i < n; ++i) {
    const surf_intersection_t &p = c->points[i];
    data[3 * i] = float(p.pos.x);
    data[3 * i + 1] = float(p.pos.y);
    data[3 * i + 2] = float(p.pos.z);
    float *out = &data[3 * n + 4 * i];
    const bool is_marked = c->on_surface || p.vertex < 0; // split along it, or a point of a failed path
    for (int k = 0; k < 3; ++k)
      out[k] = is_marked ? marked[k] : colour[k];
    out[3] = colour[3];
  }
  glBindBuffer(GL_ARRAY_BUFFER, curve_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  const float zero = 0;
  if (view.use_shaders)
    shaders->start(9, n, {view.world_to_ndc_f, key_light_position, &zero});
  else {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_COLOR_ARRAY);
    // The colours follow n positions of three 4-byte floats, hence 12n bytes; ten points put them
    // at byte 120.
    glColorPointer(4, GL_FLOAT, 0, (const void *)(12 * n));
  }
  glDrawArrays(c->closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, GLsizei(n));
  if (view.use_shaders)
    shaders->stop();
  else {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1);
}

// Draws the optional name, a sphere at each point and then the line. The empty test has to come
// first, because the label reads the first point and display_curves passes the curve being drawn
// without checking it.
void outline_canvas::draw_one_curve(const curve &c, float alpha, double radius, bool label) {
  if (c.points.empty()) return;
  lines_drawn = true;
  const rgba colour = object_shifted(c.object, alpha);
  if (label) draw_label(c.name, c.points.front().pos, vertex3d(0.32, 0.6, 0), colour.data());
  // A lit vertex takes its alpha from the diffuse material, not the colour: faded
  // spheres and lines on the fixed-function path need it there too.
  const float diffuse[4] = {0, 0, 0, alpha}, opaque[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMatrixMode(GL_MODELVIEW);
  for (const surf_intersection_t &p : c.points) {
    if (c.on_surface || p.vertex < 0)
      glColor4f(marked[0], marked[1], marked[2], alpha);
    else
      glColor4fv(colour.data());
    glFlush();
    glPushMatrix();
    glTranslated(p.pos.x, p.pos.y, p.pos.z);
    // The factor depends on the point's own position, so it is worked out afresh for each sphere.
    draw_sphere(radius * get_sphere_factor(p.pos));
    glPopMatrix();
  }
  draw_curve(&c, colour.data());
  // The material is shared state; left faded, it would make later lit drawing translucent.
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, opaque);
}

// Draws stored curves, then the one being drawn, then the paths held by the surfaces. Whether a
// curve is being drawn decides how faded the stored curves and paths are.
void outline_canvas::display_curves() {
  const resource_t &r = *res;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const bool drawing = !view.drawn_curve.points.empty();
  const curve_alphas fade = curve_fading(drawing);
  if (const curve_set *curves = r.RES_CURVE->value)
    for (const curve &c : *curves)
      draw_one_curve(c, fade.stored, fade.stored_radius, true);
  draw_one_curve(view.drawn_curve, 1, 2.0, false);
  // Surface paths are left out while a curve point is being moved.
  if (!view.moving_curve_point) {
    surface_interp *const *surfaces = r.RES_SURFACE->value;
    // The limit is the smaller of the two counts, which keeps k within the surface table.
    for (long k = 0; k < std::min(base_res_t::get_max_objects(), long(res_object_count)); ++k)
      if (surfaces && surfaces[k])
        for (const curve &c : surfaces[k]->curve_paths)
          draw_one_curve(c, fade.path, 1.0, false);
  }
  glBlendFunc(GL_ONE, GL_ZERO);
}

void outline_canvas::display_landmarks() {
  const resource_t &r = *res;
  const landmarks *marks = r.RES_LANDMARKS->value;
  if (!marks) return;
  const bool spine_task = r.RES_SPINE_TASK->value;
  glMatrixMode(GL_MODELVIEW);
  for (size_t i = 0; i < marks->size(); ++i) {
    const landmark_t &l = (*marks)[i];
    if (l.kind == LMARK_2D) continue;
    // A landmark whose object is out of range is coloured from object 0.
    const colour_t &oc = r.RES_OBJECT->value[l.object >= 0 && l.object < res_object_count ? l.object : 0].colour;
    const unsigned char rgb[3] = {oc.r, oc.g, oc.b};
    const rgba colour = landmark_colour(l.kind, rgb);
    glColor4fv(colour.data());
    landmarks_drawn = true;
    // The landmark being dragged shows only its name, where it is now.
    const bool dragged = view.moving_landmark && long(i) == view.selected_landmark;
    const vertex3d at = dragged ? view.landmark_position : l.position;
    if (!dragged) {
      glPushMatrix();
      glTranslated(at.x, at.y, at.z);
      draw_sphere(1.5 * get_sphere_factor(at));
      glPopMatrix();
    }
    wxString label = l.name;
    if (l.kind == LMARK_SPINE && spine_task) {
      // The sphere has already been drawn here, so turning names off hides just the text of spine
      // landmarks. Other kinds keep their names.
      if (!r.RES_SPINE_DISP_LANDMARK_NAMES->value) continue;
      if (l.vertebra >= 0) label = spine_side_word(l.name);
    }
    draw_label(label, at, vertex3d(0.32, 0.6, 0), colour.data());
  }
  if (spine_task) display_spine();
}

// Draws what plan_spine lays out: vertebra lines, a dashed centre line, axes and labels. The
// landmarks are dereferenced without a test, which relies on display_landmarks having returned
// early when there are none.
void outline_canvas::display_spine() {
  const resource_t &r = *res;
  const spine_alignment none;
  // Without a main window a default alignment stands in; it must outlive the reference, so it is
  // declared first.
  const spine_alignment &page = main_window() ? main_window()->spine() : none;
  const bool names = r.RES_SPINE_DISP_LANDMARK_NAMES->value;
  // The same factor that scales the spheres scales the axes, so the two keep their proportion as
  // the view changes.
  const double axis_length = 60 * get_sphere_factor(page.spine_centre);
  const spine_drawing d = plan_spine(*r.RES_LANDMARKS->value, page, names, axis_length);
  const float spine_colour[4] = {1, 1, 0.8f, 1};
  glColor4fv(spine_colour);
  glFlush();
  draw_lines(d.vertebra_lines);
  if (!d.centre_line.empty()) {
    // The pattern alternates four pixels off and four on, which gives even dashes.
    glLineStipple(1, 0xF0F0);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINE_STRIP);
    for (const vertex3d &p : d.centre_line)
      glVertex3d(p.x, p.y, p.z);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
  }
  draw_lines(d.axis_lines);
  for (const world_label &l : d.labels)
    draw_label(l.text, l.at, vertex3d(0.32, 0.6, 0), spine_colour);
}
