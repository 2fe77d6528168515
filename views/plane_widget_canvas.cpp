/*
 * Gives a small OpenGL widget its event and paint handling. Left-button events become the begin,
 * motion and end of a plane drag, and keys go through the subclass's key(), whose answer decides
 * between a repaint, a focus move and passing the key on. Painting makes the context current, sets
 * its lasting state on the first usable paint, and then calls draw(). The flag in_opengl_draw
 * keeps a paint from starting inside another drawing.
 */
#include "views/plane_widget_canvas.h"
#include "views/gl_globals.h"
#include "views/logic/view_keys.h"

#include <wx/dcclient.h>
#include <wx/log.h>

#include <GL/gl.h>

plane_widget_canvas::plane_widget_canvas(int plane_index, wxWindow *parent, int id, const wxPoint &pos,
                                         const wxSize &size, long style, const wxString &name, const char *class_name,
                                         double half_extent)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style | wxWANTS_CHARS, name, wxNullPalette),
      plane_index(plane_index), class_name(class_name), half_extent(half_extent) {
  // Only the context object is made here. Its GL state waits for the first usable paint, because
  // the context must be current before InitGL can run.
  context = new wxGLContext(this);
  Bind(wxEVT_PAINT, &plane_widget_canvas::OnPaint, this);
  // The empty handler does not skip the event, so the toolkit does not erase the window before a
  // paint, which would flicker.
  Bind(wxEVT_ERASE_BACKGROUND, &plane_widget_canvas::OnEraseBackground, this);
  for (const wxEventTypeTag<wxMouseEvent> &t :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
        wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,
        wxEVT_MOUSEWHEEL})
    Bind(t, &plane_widget_canvas::OnMouseEvent, this);
  Bind(wxEVT_KEY_DOWN, &plane_widget_canvas::OnKey, this);
}

plane_widget_canvas::~plane_widget_canvas() { delete context; }

// Each event handled here takes the focus, even plain motion, so keys go to the widget last
// pointed at. Buttons other than the left one do nothing more.
void plane_widget_canvas::OnMouseEvent(wxMouseEvent &event) {
  SetFocus();
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN)
    start_event(event);
  else if (t == wxEVT_LEFT_UP)
    stop_event(event);
  else if (t == wxEVT_MOTION && event.LeftIsDown())
    motion_event(event);
  else if (t == wxEVT_LEAVE_WINDOW && event.LeftIsDown())
    stop_event(event);
  else if (t == wxEVT_ENTER_WINDOW && event.LeftIsDown())
    start_event(event);
}

void plane_widget_canvas::start_event(wxMouseEvent &) { begin_plane_drag(); }

void plane_widget_canvas::stop_event(wxMouseEvent &) { end_plane_drag(); }

void plane_widget_canvas::OnKey(wxKeyEvent &event) {
  // Menu keys are settled first, so key() is not asked about them and cannot move the plane for
  // them.
  const widget_key k = key_for_menus(event.GetKeyCode(), event.ControlDown())
                           ? widget_key::passed_on
                           : key(event.GetKeyCode(), event.ShiftDown());
  switch (k) {
  case widget_key::passed_on:
    event.Skip();
    break;
  case widget_key::ignored:
    break;
  case widget_key::moved:
    repaint_now();
    break;
  case widget_key::focus_next:
  case widget_key::focus_previous:
    if (wxWindow *parent = GetParent())
      parent->Navigate(k == widget_key::focus_next ? wxNavigationKeyEvent::IsForward
                                                   : wxNavigationKeyEvent::IsBackward);
    break;
  }
}

void plane_widget_canvas::repaint_now() {
  Refresh(true);
  Update();
}

void plane_widget_canvas::OnPaint(wxPaintEvent &) {
  // The paint DC has to be made even when nothing gets drawn: it validates the window, and without
  // it paint events would keep coming.
  wxPaintDC dc(this);
  paint(dc.IsOk() && IsShownOnScreen());
}

void plane_widget_canvas::paint(bool context_usable, bool swap) {
  if (in_opengl_draw) {
    Update();
    return;
  }
  // A return past this point has to clear the flag, or later paints would stop at the test above.
  in_opengl_draw = true;
  if (!context_usable || !context->IsOK() || !SetCurrent(*context)) {
    wxLogDebug("DC not OK in %s", class_name);
    in_opengl_draw = false;
    return;
  }
  if (needs_gl_setup) {
    needs_gl_setup = false;
    InitGL();
  }
  glClearColor(0.8784f, 0.8941f, 0.8784f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  draw();
  glFlush();
  if (swap) SwapBuffers();
  in_opengl_draw = false;
}

void plane_widget_canvas::InitGL() {
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_DITHER);
  glShadeModel(GL_SMOOTH);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  // With a half_extent of 50, x and y from -50 to 50 fill the view and z is clipped to the same
  // range. The projection is loaded once, so draw() may change the modelview matrix but has to
  // leave this one as it is.
  matrix16d projection;
  projection.ortho(-half_extent, half_extent, -half_extent, half_extent, -half_extent, half_extent);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMultMatrixd(projection.m);
  glMatrixMode(GL_MODELVIEW);
}

// With a half_extent of 50, a position of 10 gives a line from (10, -50) to (10, 50) when vertical
// and from (-50, 10) to (50, 10) otherwise.
void plane_widget_canvas::draw_grid_lines(const std::vector<double> &at, bool vertical) {
  glColor3d(0.43137, 0.43137, 0.43137);
  glBegin(GL_LINES);
  for (double p : at)
    if (vertical) {
      glVertex2d(p, -half_extent);
      glVertex2d(p, half_extent);
    } else {
      glVertex2d(-half_extent, p);
      glVertex2d(half_extent, p);
    }
  glEnd();
}
