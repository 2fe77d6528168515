#pragma once
// The two plane move widgets: the trackgrid slides a reslice plane within
// itself (right and up), the trackzgrid along its normal. Grey grid lines on a
// pale background follow the pointer during a drag and slide by the matching
// amount when an arrow key moves the plane.

#include "views/plane_widget_canvas.h"

class trackgrid : public plane_widget_canvas {
public:
  trackgrid(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
            const wxString &name, const char *class_name = "trackgrid");

  void start_event(wxMouseEvent &event) override;
  void motion_event(wxMouseEvent &event) override;

  grid_state state;

protected:
  widget_key key(int code, bool shift) override;
  void draw() override;
};

// Shares the trackgrid's state (only the horizontal offset and the step are used).
class trackzgrid : public trackgrid {
public:
  trackzgrid(int plane_index, wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
             const wxString &name);

  void start_event(wxMouseEvent &event) override;
  void motion_event(wxMouseEvent &event) override;

protected:
  widget_key key(int code, bool shift) override;
  void draw() override;
};
