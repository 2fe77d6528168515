// Making, filling directly and destroying a surface record.

#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <algorithm>

surface_interp::surface_interp(int step_, int smooth, int prioritise_, bool cover, int object, ui_port *progress,
                               surface_type_t type, int assoc)
    : object_no(object), assoc_object_no(assoc) {
  if (res) {
    xscale = res->RES_XSCALE->read(nullptr);
    yscale = res->RES_YSCALE->read(nullptr);
    zscale = res->RES_ZSCALE->read(nullptr);
    calibration = probe_calibration();
  }
  if (type != from_contours && type != cortical_layer) assoc_object_no = -1;
  if (type != from_contours) return;
  step = std::max(step_, 1);
  prioritise = prioritise_;
  // A settings file may hold any number; a level past 5 would ask for
  // level squared iterations.
  smoothing = std::clamp(smooth, 0, 5);
  build_from_contours(cover, progress);
}

surface_interp::~surface_interp() {
  tidy_surface_interp();
  if (res && res->RES_CURVE) {
    if (curve_set *curves = res->RES_CURVE->read(nullptr))
      for (curve &c : *curves)
        if (c.object == object_no) c.on_surface = false;
  }
}

void surface_interp::fill_direct(std::vector<point_t> points, std::vector<triangle_t> triangles) {
  surf.np = static_cast<int64_t>(points.size());
  surf.nt = static_cast<int64_t>(triangles.size());
  surf.points = std::make_unique<point_t[]>(points.size());
  surf.triangles = std::make_unique<triangle_t[]>(triangles.size());
  for (size_t i = 0; i < points.size(); ++i) {
    surf.points[i] = points[i];
    surf.points[i].state = state_ordinary;
  }
  for (size_t i = 0; i < triangles.size(); ++i) {
    surf.triangles[i] = triangles[i];
    surf.triangles[i].type = 0;
  }
  orientation_sum = -1;
  triangle_volume();
  update_intersections(true);
}

void install_surface_record() {
  document_objects.free_surface = [](surface_interp *s) { delete s; };
}
