#pragma once
// The reslice view: the first reslice plane in use (0, 3, 2) or the panorama,
// with its overlays; without either, the Volume page's histogram editor and the
// Thickness page's surface key and profile.

#include "views/logic/reslice_histogram.h"
#include "views/reslice_canvas.h"

class centre_canvas : public reslice_canvas {
public:
  centre_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);

  // The Volume page's histogram with its handles as last drawn, and the drag.
  histogram_editor histogram;

  void setup_histogram();
  void overlay_volume();

  // The Thickness page's surface key and the profile of the last fit.
  void overlay_thickness();

protected:
  const char *view_name() const override { return "centre_canvas"; }
  void render_without_image() override;
};
