#pragma once
// The corner view: reslice plane 1 (the Ortho page's right-hand plane) with the
// reslice view's overlays and tools, but no plane choice, panorama, histogram
// or thickness key, and no turning of its plane by the mouse.

#include "views/reslice_canvas.h"

class corner_canvas : public reslice_canvas {
public:
  corner_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);

protected:
  const char *view_name() const override { return "corner_canvas"; }
};
