// The frame outlines and the contours drawn in their frames' planes, and the
// outlines of the reslice planes at the end of that pass.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/plane_drawing.h"
#include "view3d/logic/scene_colours.h"
#include "view3d/outline_canvas.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"
#include "volume/colour_tables.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The first contour set of an object on a frame; null when there is none.
const contour_set *set_on_frame(const contour_object &o, long frame) {
  // The scan stops at the first match, so a second set recorded for the same frame is never
  // reached. The code that fills the contour buffer and the code that walks it both look sets up
  // here, which keeps them agreed on which points are in it.
  for (const contour_set &s : o.sets)
    if (s.frame == frame) return &s;
  return nullptr;
}

// Narrows the sixteen doubles in storage order, with no transpose; f must have room for sixteen
// floats.
void to_floats(const matrix16d &m, float *f) {
  for (int i = 0; i < 16; ++i)
    f[i] = float(m.m[i]);
}

// Under fixed-function lighting a vertex's alpha comes from the diffuse material, so setting the
// current colour alone would not fade a lit line.
void set_material_alpha(float alpha) {
  const GLfloat c[4] = {0, 0, 0, alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
}

// Filling the contour buffer and stepping through it share this bound. A different bound in one of
// those loops would shift the offsets of the contours that follow.
constexpr int drawn_objects = 200; // the shape model's record has no contours

// The frames the view draws: those held, whatever count the frame count claims.
long held_frames() { return std::min<long>(res->RES_BUF_FRAMES->value, long(bufp->images.size())); }

} // namespace

bool outline_canvas::light_background() const {
  unsigned char c[3];
  background_rgb(c);
  return background_is_light(c);
}

// Flattens the contours into one buffer, ordered by frame, object, contour and vertex. No index is
// stored: display_outlines_and_contours finds a contour by adding up vertex counts in the same
// order, so the two must change together.
void outline_canvas::generate_contour_vao() {
  const resource_t &r = *res;
  const contour_object *objects = r.RES_OBJECT->value;
  const long frames = held_frames();
  // Vertices are scaled here, once: x = 100 with a scale of 0.1 is stored as 10. A change of scale
  // therefore shows in the contours after the buffer is rebuilt.
  const double sx = r.RES_XSCALE->value, sy = r.RES_YSCALE->value;
  std::vector<float> points;
  for (long i = 0; i < frames; ++i)
    for (int j = 0; j < drawn_objects; ++j)
      if (const contour_set *s = set_on_frame(objects[j], i))
        for (const contour &c : s->contours)
          for (const vertex2d &v : c.vertices) {
            points.push_back(float(v.x * sx));
            points.push_back(float(v.y * sy));
          }
  glBindBuffer(GL_ARRAY_BUFFER, contour_vbo);
  // Counts points, not floats: six floats are three points. draw_contour checks its range against
  // this.
  contour_vbo_points = long(points.size() / 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * sizeof(float)), points.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// M takes the frame's plane to eye space and P takes it on to clip space. The shader path needs
// just P, while the fixed-function path loads M and relies on the projection already set. Loading
// the identity first lets the caller repeat the call for a new colour without the matrices piling
// up.
void outline_canvas::draw_start_frame(const float *M, const float *P, const float *colour) {
  if (view.use_shaders) {
    shaders->start(10, 4, {P, colour});
    return;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMultMatrixf(M);
  glColor4fv(colour);
}

// draw_start_frame overwrites the modelview matrix without pushing it, so the view's own matrix is
// loaded again here. The vertex array that plane_vertex_source enabled is also switched off.
void outline_canvas::draw_stop_frame() {
  if (view.use_shaders) {
    shaders->stop();
    return;
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(view.modelview.m);
}

// Points vertex attribute 0 (or the fixed-function vertex array) at the bound
// buffer, two floats per vertex.
void outline_canvas::plane_vertex_source(long count) {
  if (view.use_shaders)
    shaders->start(10, count, {});
  else {
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound, the null pointer means offset 0 in it, so the buffer must be bound
    // before this call.
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
  }
}

void outline_canvas::draw_outline() {
  if (res->RES_SEE_OUTLINES->value == 2) all_outlines_drawn = true;
  glBindBuffer(GL_ARRAY_BUFFER, outline_vbo);
  plane_vertex_source(4);
  // Four vertices in a strip make three segments; nothing joins the last vertex to the first.
  glDrawArrays(GL_LINE_STRIP, 0, 4);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void outline_canvas::draw_contour(const contour *c, long first) {
  const long n = long(c->vertices.size());
  // A contour that would run past the buffered points is skipped, since reading beyond the buffer
  // is undefined. With 100 points held, first = 96 and n = 4 just fits, and n = 5 does not.
  if (n == 0 || first + n > contour_vbo_points) return;
  lines_drawn = true;
  glLineWidth(contour_line_width(fonts ? fonts->size() : 16));
  glBindBuffer(GL_ARRAY_BUFFER, contour_vbo);
  plane_vertex_source(n);
  glDrawArrays(c->closed ? GL_LINE_LOOP : GL_LINE_STRIP, GLint(first), GLsizei(n));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glLineWidth(1);
}

void outline_canvas::display_outlines_and_contours() {
  const resource_t &r = *res;
  const long current = r.RES_BUF_CURRENT_FRAME->value;
  // The rebuild has to come before the frame loop, because the offsets counted there refer to the
  // new buffer.
  if (view.contours_changed) {
    generate_contour_vao();
    view.contours_changed = false;
  }
  const long see_outlines = r.RES_SEE_OUTLINES->value;
  const bool light = light_background();
  const contour_object *objects = r.RES_OBJECT->value;
  surface_interp *const *surfaces = r.RES_SURFACE->value;
  const long frames = held_frames();
  const long current_object = r.CURRENT_OBJECT->value;
  // The running index of the next contour's first point. Each path through the loop, drawn or
  // skipped, must advance it by the same vertices generate_contour_vao stored, or later contours
  // would be drawn from the wrong points.
  long offset = 0;
  for (long i = 0; i < frames; ++i) {
    glFlush();
    // The list of positions can be shorter than the list of images, so the index is checked before
    // the entry is read.
    const bool posed = i < long(bufp->positions.size()) && bufp->positions[i];
    if (!posed) {
      // Its contours still take their place in the buffer.
      for (int j = 0; j < drawn_objects; ++j)
        if (const contour_set *s = set_on_frame(objects[j], i))
          for (const contour &c : s->contours)
            offset += long(c.vertices.size());
      continue;
    }
    rgba colour = frame_colour(i == current, light);
    const counted_array_ptr<float> pose = bufp->positioncp(i);
    // Read from right to left: calibration first, then the frame's pose, then the view.
    const matrix16d Mm = view.modelview * matrix16d().forward(pose.get()) * view.calibration;
    float M[16], P[16];
    to_floats(Mm, M);
    to_floats(view.projection * Mm, P);
    draw_start_frame(M, P, colour.data());
    if (see_outlines == 2 || (see_outlines == 1 && i == current)) draw_outline();
    if (r.RES_SEE_DRAW->value) {
      // Colour blends by source alpha, while the alpha channel gathers coverage: 0.5 over 0 gives
      // 0.5, and 0.5 over that gives 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      for (int j = 0; j < drawn_objects; ++j) {
        const contour_set *s = set_on_frame(objects[j], i);
        if (!s || s->contours.empty()) continue;
        if (surfaces && surfaces[j]) {
          // Objects with surfaces show their surfaces, not their contours.
          for (const contour &c : s->contours)
            offset += long(c.vertices.size());
          continue;
        }
        const float alpha = contour_alpha(r.RES_TOOL_JUST_CURRENT->value, j == current_object);
        set_material_alpha(alpha);
        // On the current frame, with outlines shown, contours keep the frame's colour. Elsewhere
        // they take their object's colour, scaled from 0-255 to 0-1.
        if (!(see_outlines != 0 && i == current)) {
          const colour_t &oc = objects[j].colour;
          colour = {oc.r / 255.f, oc.g / 255.f, oc.b / 255.f, alpha};
        }
        draw_start_frame(M, P, colour.data());
        // Contours caught by a sweep that is still open show faded.
        bool faded = false;
        for (long k = 0; k < long(s->contours.size()); ++k) {
          const contour &c = s->contours[size_t(k)];
          if (c.vertices.empty()) continue;
          // State is changed just where the caught flag flips: flags 0, 1, 1, 0 cause a switch at
          // the second contour and another at the fourth. The start call is repeated there because
          // it carries the colour.
          if (mouse.selection_active && is_caught(mouse.selected_contours, i, j, k) != faded) {
            faded = !faded;
            colour[3] = faded ? 0.15f : alpha;
            set_material_alpha(colour[3]);
            draw_start_frame(M, P, colour.data());
          }
          draw_contour(&c, offset);
          offset += long(c.vertices.size());
        }
      }
      // Later passes expect opaque material and plain overwriting, so both are put back.
      set_material_alpha(1);
      glBlendFunc(GL_ONE, GL_ZERO);
    } else {
      for (int j = 0; j < drawn_objects; ++j)
        if (const contour_set *s = set_on_frame(objects[j], i))
          for (const contour &c : s->contours)
            offset += long(c.vertices.size());
    }
    draw_stop_frame();
  }
  if (see_outlines != 0 && !view.volume_active) draw_plane_outlines();
}

void outline_canvas::draw_plane_outlines() {
  const reslice_info *planes = res->RES_RESLICE->value;
  if (!planes) return;
  if (light_background())
    glColor3f(0.35f, 0.35f, 0.35f);
  else
    glColor3f(1, 1, 1);
  glMatrixMode(GL_MODELVIEW);
  for (int k = 0; k < outline_reslice_planes; ++k) {
    const reslice_info &p = planes[k];
    // A plane is outlined when it is located, has an engine and has -1 for its surface.
    if (!p.located || !p.engine || p.surface != -1) continue;
    const vertex3d &A = view.plane_half_width[k], &B = view.plane_half_height[k];
    glPushMatrix();
    glTranslated(p.centre.x, p.centre.y, p.centre.z);
    for (double side : plane_faces(p)) {
      // Each face is the centre rectangle moved along the half-depth vector: a side of 1 moves it
      // by the full vector, -1 the opposite way, and 0 leaves it in the middle.
      const vertex3d D = view.plane_half_depth[k] * side;
      glFlush();
      glBegin(GL_LINE_LOOP);
      // The corners go round the rectangle in order, so the closed loop does not cross itself.
      for (const vertex3d &v : {-A + B + D, -A - B + D, A - B + D, A + B + D})
        glVertex3d(v.x, v.y, v.z);
      glEnd();
    }
    glPopMatrix();
  }
}
