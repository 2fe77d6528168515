#include "analysis/fit_model.h"

#include "resources/res_objects.h"

fit_model::icp_search fit_model::icp_proc = nullptr;

void fit_model::new_icp_points(bool full) {
  if (icp_proc) {
    icp_proc(*this, full);
    return;
  }
  closest_target.clear();
  closest_distance2.clear();
  correspondence_count = 0;
  searched_distance2 = 0;
}

void install_fit_model_record() {
  document_objects.make_fit_model = [] { return new fit_model; };
  document_objects.free_fit_model = [](fit_model *m) { delete m; };
}
