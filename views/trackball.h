#pragma once
// The trackball: a wire-frame sphere that turns a reslice plane about its
// centre as seen in the 3D view, by a drag or by the arrow keys (with Shift,
// about the viewing axis).

#include "views/plane_widget_canvas.h"

class GLUquadric;

class trackball : public plane_widget_canvas {
public:
  trackball(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
            const wxString &name);
  ~trackball() override;

  void start_event(wxMouseEvent &event) override;
  void motion_event(wxMouseEvent &event) override;

  trackball_state state;
  GLUquadric *quadric = nullptr;

protected:
  widget_key key(int code, bool shift) override;
  void draw() override;

private:
  // The 3D view's world-to-eye matrix now; the identity without one.
  static matrix16d view_matrix();
};
