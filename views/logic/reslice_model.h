#pragma once
// The reslice view (the first plane in use, or the panorama) and the corner
// view (always plane 1) below their windows: what they show, their image size
// and zoom, the cached surface cuts, and the change procedure that decides
// what to recompute and whether to repaint.

#include "core/contour.h"
#include "resources/dq_resource.h"
#include "resources/res_objects.h"
#include "views/logic/canvas_model.h"
#include "views/logic/reslice_source.h"

#include <array>
#include <memory>
#include <vector>

enum class reslice_view_role { centre, corner };

class reslice_model : public canvas_model {
public:
  // Subscribes to the view's resources (28 for the reslice view, 23 for the
  // corner view) and takes the image size and the zoom.
  reslice_model(canvas_port &port, reslice_view_role role);
  ~reslice_model() override;
  reslice_model(const reslice_model &) = delete;
  reslice_model &operator=(const reslice_model &) = delete;

  // The change procedure, once per batch that changed a watched resource.
  void reslice_canvas_changed();

  const reslice_view_role role;
  pmf_functor<reslice_model> *changed_functor = nullptr;
  std::vector<base_res_t *> watched; // in subscription order

  bool have_image = false;
  bool need_intersections = false;
  bool need_histogram = false;
  // The mouse has placed the offsets for the zoom it writes: the change
  // procedure keeps them (clamped) instead of holding the window's centre.
  bool offsets_from_mouse = false;
  // Per object slot (200 the fitted shape model) the shown plane's cut of its
  // surface, in plane pixels; null when not computed or empty.
  std::array<std::unique_ptr<contour_set>, res_object_count> intersections;

  // What is shown now: for the corner view plane 1 whenever it has an engine.
  shown_source source() const;
  // The shown plane (null with the panorama or without an engine).
  reslice_info *plane() const;
  double zoom() const { return zoom_x; }
  double_res_t *zoom_res() const { return zoom_resource; }

private:
  void watch(base_res_t *r);
  // Whether the image size changed (stored when it did).
  bool take_image_size(bool *resize);
  void zoom_changed(double z);
  bool find_location();
};
