// The marks the frame view and the reslice views draw alike: surface cuts,
// landmarks, curves and calipers. Each view decides what and where (views/logic);
// here they look the same in every view.

#include "views/canvas_marks.h"

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"
#include "views/canvas_frame.h"

namespace {

void start_blending() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

// Pair with end_points: blending stays on in between, and draw_curves relies on that for the
// fading of its lines as well as its dots.
void start_points(double size) {
  glPointSize(float(size));
  glEnable(GL_POINT_SMOOTH);
  start_blending();
}

void end_points() {
  glDisable(GL_BLEND);
  glFlush();
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1);
}

void gl_colour(const rgba_f &c) { glColor4f(c.r, c.g, c.b, c.a); }

void outline_box(const window_box &b) {
  glBegin(GL_LINE_LOOP);
  glVertex2d(b.left, b.bottom);
  glVertex2d(b.right, b.bottom);
  glVertex2d(b.right, b.top);
  glVertex2d(b.left, b.top);
  glEnd();
}

void canvas_frame::draw_surface_cut(const surface_cut_marks &m, const colour_t &colour) {
  glColor3ub(colour.r, colour.g, colour.b);
  if (m.centre) {
    draw_lines(m.cross);
    glColor4ub(colour.r, colour.g, colour.b, 255);
    draw_text(m.label.text, m.label.at.x, m.label.at.y, m.label.offset);
  }
  glEnable(GL_LINE_STIPPLE);
  // Bits are used from the lowest up, so 0x3333 draws two pixels and skips two.
  glLineStipple(1, 0x3333);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(float((fonts ? fonts->size() : 0) * 0.625 / 10));
  start_blending();
  for (const std::vector<vertex2d> &strip : m.strips) {
    // The dash pattern starts afresh at each glBegin and runs on through the vertices of one
    // strip.
    glBegin(GL_LINE_STRIP);
    for (const vertex2d &p : strip)
      glVertex2d(p.x, p.y);
    glEnd();
    glFlush();
  }
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1);
  glDisable(GL_BLEND);
}

void canvas_frame::draw_landmarks(const std::vector<landmark_mark> &marks) {
  start_points((fonts ? fonts->size() : 0) * 3 / 10.0);
  for (const landmark_mark &m : marks) {
    // Set once per landmark: the circle and the point are both drawn in it, alpha included.
    gl_colour(m.colour);
    if (!m.circle.empty()) {
      glEnable(GL_LINE_STIPPLE);
      // The low four bits of 0xf0f0 are clear, so the dashes start with a gap of four pixels and
      // then draw four.
      glLineStipple(1, 0xf0f0);
      glBegin(GL_LINE_LOOP);
      for (const vertex2d &p : m.circle)
        glVertex2d(p.x, p.y);
      glEnd();
      glDisable(GL_LINE_STIPPLE);
      glFlush();
    }
    glBegin(GL_POINTS);
    glVertex2d(m.at.x, m.at.y);
    glEnd();
    draw_text(m.label.text, m.label.at.x, m.label.at.y, m.label.offset);
  }
  end_points();
}

void canvas_frame::draw_curves(const curve_set &curves, const std::optional<frame_transform> &to_view,
                               const image_to_window &map) {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  // The dot size, of which the line width is half: a font size of 20 gives dots of 7 pixels and
  // lines of 3.5.
  const double p = (fonts ? fonts->size() : 0) * 3.5 / 10;
  start_points(p);
  // Smooth shading lets the alpha run evenly from vertex to vertex; flat shading would give each
  // segment a single alpha and the fade would show steps.
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(float(p * 0.5));
  for (const curve &c : curves) {
    const curve_marks m = curve_geometry(c, to_view, objects, map);
    for (size_t i = 0; i < m.pieces.size(); ++i) {
      const curve_piece &piece = m.pieces[i];
      glBegin(GL_LINE_STRIP);
      for (const curve_vertex &v : piece.line) {
        glColor4f(m.colour.r, m.colour.g, m.colour.b, v.alpha);
        glVertex2d(v.at.x, v.at.y);
      }
      glEnd();
      // The dot sits on the second vertex of its piece, so a piece with dot set must hold at least
      // two. It is drawn opaque, whatever the alpha of the line there.
      if (piece.dot) {
        glColor4f(m.colour.r, m.colour.g, m.colour.b, 1);
        glBegin(GL_POINTS);
        glVertex2d(piece.line[1].at.x, piece.line[1].at.y);
        glEnd();
      }
      // A curve split into several pieces is labelled once, with its first piece.
      if (i == 0 && m.labelled) {
        glColor4f(m.colour.r, m.colour.g, m.colour.b, 1);
        draw_text(m.label.text, m.label.at.x, m.label.at.y, m.label.offset);
        // Sets the blend function again after the text, so that the next pieces fade by their
        // alpha whatever the text drawing left set.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
    }
  }
  // end_points undoes only what start_points set; the line width, line smoothing and shading model
  // changed here are put back separately.
  end_points();
  glLineWidth(1);
  glDisable(GL_LINE_SMOOTH);
  glShadeModel(GL_FLAT);
}

void canvas_frame::draw_caliper(const caliper_marks &m) {
  // Hidden calipers return before the status is written, so the alert text keeps what it had.
  if (!m.shown) return;
  glColor3f(0, 1, 1);
  draw_lines(m.crosses);
  if (m.dotted) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x3333);
    draw_lines({m.line});
    glDisable(GL_LINE_STIPPLE);
  }
  res->RES_ALERT_STRING->write(m.status);
}
