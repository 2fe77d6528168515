/*
 * Passes registration and restart requests on to whichever procedures are installed, doing nothing
 * in their place when one is null, and supplies document_objects with the functions that create
 * and delete a model.
 */
#include "analysis/fit_model.h"

#include "resources/res_objects.h"

fit_model::restart fit_model::restart_proc = nullptr;
fit_model::scaler fit_model::scale_proc = nullptr;
fit_model::reflector fit_model::reflect_proc = nullptr;

void fit_model::set_scaled_registration_matrix(matrix16d m, double scale) {
  if (scale_proc) scale_proc(*this, m, scale);
}

void fit_model::reflect_registration_matrix() {
  if (reflect_proc) reflect_proc(*this);
}

void fit_model::new_icp_points(bool range_to_max) {
  model_object.closest_index.clear();
  model_object.closest_dist_sq.clear();
  // No squared distance is negative, so -1 cannot be mistaken for one.
  model_object.closest_range_sq = -1;
  if (restart_proc) restart_proc(*this, range_to_max);
}

void install_fit_model_record() {
  document_objects.make_fit_model = [] { return new fit_model; };
  document_objects.free_fit_model = [](fit_model *f) { delete f; };
}
