#include "analysis/thickness.h"

#include "resources/res_objects.h"

thickness::fitter thickness::fit_proc = nullptr;

void thickness::reset() {
  fitted = false;
  holds_profile = false;
  line_start.clear();
  line_end.clear();
  line_frame.clear();
  samples = std::vector<double>();
  blurred = std::vector<double>();
  blur_error = no_estimate;
  inner_density_error = no_estimate;
}

void thickness::fit_at_point(long frame, vertex3d point, vertex3d direction, bool fixed, double width, vertex3d normal,
                             double limit) {
  reset();
  if (fit_proc) fitted = fit_proc(*this, frame, point, direction, fixed, width, normal, limit);
}

void install_thickness_record() {
  document_objects.make_thickness = [] { return new thickness; };
  document_objects.free_thickness = [](thickness *t) { delete t; };
}
