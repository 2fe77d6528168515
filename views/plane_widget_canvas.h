#pragma once
// The canvas the three plane widgets share: its own GL context, the mouse
// dispatch into a drag (press, motion with the left button, release; leaving
// and re-entering with the button held end and start one), the paint protocol
// around in_opengl_draw and the key protocol (Tab moves the focus, arrows are
// the widget's, other keys are passed on). What a drag, a key and a paint do is
// the subclass's, with the decisions in views/logic/plane_widgets.

#include "views/logic/plane_widgets.h"

#include <wx/glcanvas.h>

class plane_widget_canvas : public wxGLCanvas {
public:
  plane_widget_canvas(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                      const wxString &name, const char *class_name, double half_extent);
  ~plane_widget_canvas() override;

  // Public: the script commands call it with a key event they build; only the
  // key code and the Shift state are read.
  void OnKey(wxKeyEvent &event);
  void OnMouseEvent(wxMouseEvent &event);
  void OnPaint(wxPaintEvent &event);
  void OnEraseBackground(wxEraseEvent &) {}
  // The paint protocol with the paint context's usability given: tests reach
  // the unusable case and read the back buffer before a swap.
  void paint(bool context_usable, bool swap = true);
  void InitGL();

  virtual void start_event(wxMouseEvent &event);
  virtual void motion_event(wxMouseEvent &event) = 0;
  virtual void stop_event(wxMouseEvent &event);

  wxGLContext *context = nullptr;
  int plane_index;
  bool needs_gl_setup = true;

protected:
  virtual widget_key key(int code, bool shift) = 0;
  // Draws into the current context after the background is cleared.
  virtual void draw() = 0;
  // Asks for a repaint and repaints at once.
  void repaint_now();
  // Grey lines at these x (vertical) or y (horizontal) positions across the view.
  void draw_grid_lines(const std::vector<double> &at, bool vertical);

private:
  const char *class_name;
  double half_extent;
};
