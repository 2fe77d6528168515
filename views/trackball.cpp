/*
 * Passes mouse drags and keys, with the current view matrix, to the trackball functions that work
 * on the shared state, then draws the sphere from the orientation kept there. A drag starts in
 * start_event, which records the position that motion is measured from.
 */
#include "views/trackball.h"
#include "views/main_window_port.h"

#include <GL/glu.h>

trackball::trackball(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                     const wxString &name)
    : plane_widget_canvas(plane_index, parent, id, pos, size, style, name, "trackball", 11) {}

trackball::~trackball() {
  // The quadric holds no GL objects: it is freed without the context.
  if (quadric) gluDeleteQuadric(quadric);
}

matrix16d trackball::view_matrix() { return main_window() ? main_window()->view3d_matrix() : matrix16d(); }

void trackball::start_event(wxMouseEvent &event) {
  plane_widget_canvas::start_event(event);
  state.last_x = event.GetX();
  state.last_y = event.GetY();
}

void trackball::motion_event(wxMouseEvent &event) {
  const wxSize c = GetClientSize();
  // A window with no area gives no scale for the movement, so the event is dropped.
  if (c.x <= 0 || c.y <= 0) return;
  trackball_motion(state, plane_index, event.GetX(), event.GetY(), c.x, c.y, view_matrix());
  repaint_now();
}

widget_key trackball::key(int code, bool shift) {
  return trackball_key(state, plane_index, code, shift, view_matrix());
}

void trackball::draw() {
  matrix16d turn;
  // Negating w alone gives the conjugate quaternion up to sign, so the sphere is turned by the
  // inverse of the stored orientation.
  turn.from_quat(-state.orientation.w, state.orientation.x, state.orientation.y, state.orientation.z);
  glMultMatrixd(turn.m);
  // Made at the first drawing and kept until the destructor; if that fails, a later drawing tries
  // again.
  if (!quadric) quadric = gluNewQuadric();
  if (!quadric) return;
  glColor3d(0.8784, 0.8941, 0.8784);
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluSphere(quadric, 10, 16, 10);
  glColor3d(0.43137, 0.43137, 0.43137);
  gluQuadricDrawStyle(quadric, GLU_LINE);
  // The slightly larger radius, 10.2 against 10, keeps the wires clear of the filled surface.
  gluSphere(quadric, 10.2, 16, 10);
}
