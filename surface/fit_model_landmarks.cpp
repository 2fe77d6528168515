// Placing the shape model by its fitting landmarks: matching them to the
// placed landmarks by name, the least-squares pose and scale with random
// restarts, scaling about the centroid, mirroring, and the model surface that
// every fitting step rebuilds.

#include "surface/fit_model.h"
#include "surface/fit_transforms.h"

#include "core/dq_lmder.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <cstdlib>
#include <wx/log.h>

namespace {

// The least-squares routine calls ssm_error_fit_lm with nothing but numbers, so the callback finds
// the model here; null before the resources exist.
fit_model *landmarks_model() { return res ? res->RES_FIT_MODEL->read(nullptr) : nullptr; }

bool placed(const wxString &name) {
  const landmarks *list = res->RES_LANDMARKS->read(nullptr);
  if (!list) return false;
  for (const landmark_t &l : *list)
    if (l.name == name) return true;
  return false;
}

// The transform of a landmark-fit parameter vector (n 6 or 7).
matrix16d landmark_transform(const fit_model &f, const double *x, long n) {
  matrix16d M;
  M.forward(x[0], x[1], x[2], x[3], x[4], n == 7 ? x[5] : 0.0);
  // An implant's last parameter is its insertion length, which must not enter the matrix as a
  // scale. Mirroring comes after scaling, the same order in which fit_to_landmarks builds the
  // final registration.
  if (!f.implant) scale_block(&M, x[n - 1]);
  if (f.mirrored) mirror_block(&M);
  return M;
}

} // namespace

bool fit_model::check_for_landmarks(bool report) {
  if (landmarks.size() < 2) {
    wxLogWarning("First load a shape model\n");
    return false;
  }
  ssm_object_t &m = model_object;
  // Targets from an earlier call are dropped first, so a landmark that has since been removed or
  // renamed no longer pulls on its vertex.
  std::fill(m.has_landmark_target.begin(), m.has_landmark_target.end(), false);
  wxString message = "First place a landmark on one of:\n";
  n_landmarks_found = 0;
  const auto *list = res->RES_LANDMARKS->read(nullptr);
  for (ssm_landmark_t &l : landmarks) {
    l.found = false;
    const landmark_t *match = nullptr;
    for (size_t i = 0; list && i < list->size() && !match; ++i)
      if ((*list)[i].name == l.name) match = &(*list)[i];
    if (!match) {
      message += l.name + "\n";
      continue;
    }
    l.found = true;
    // The model works in units a tenth the size of those of the placed landmarks; map_surface
    // divides by 10 on the way back.
    l.data_position = match->position * 10.0;
    const size_t v = size_t(l.index);
    if (l.index >= 0 && v < m.warped_points.size()) {
      l.model_position = m.warped_points[v];
      if (v < m.has_landmark_target.size()) m.has_landmark_target[v] = true;
      if (v < m.landmark_targets.size()) m.landmark_targets[v] = l.data_position;
    }
    ++n_landmarks_found;
  }
  if (n_landmarks_found >= 2) return true;
  if (report) wxLogWarning("%s", message);
  return false;
}

wxString fit_model::next_unidentified_landmark() const {
  wxString result = "none";
  for (const ssm_landmark_t &l : landmarks)
    if (!placed(l.name)) {
      result = l.name;
      break;
    }
  // For an implant whose first landmark is placed, the loop runs on without a break, so the last
  // unplaced name wins: with five landmarks and only the first placed, the fifth is returned.
  if (implant && !landmarks.empty() && placed(landmarks.front().name))
    for (size_t i = 1; i < landmarks.size(); ++i)
      if (!placed(landmarks[i].name)) result = landmarks[i].name;
  return result;
}

int ssm_error_fit_lm(long *m, long *n, double *x, double *fvec, long *) {
  fit_model *f = landmarks_model();
  if (!f) return 0;
  const matrix16d M = landmark_transform(*f, x, *n);
  // landmark_transform ignores an implant's length, so the array has to be regenerated for each
  // trial before the residuals are taken; otherwise the last parameter would have no effect on
  // them.
  if (f->implant) f->generate_electrode_array(x[*n - 1], false, true);
  long r = 0;
  for (const ssm_landmark_t &l : f->landmarks) {
    // Each found landmark gives three residuals, and the bound on r keeps the writes inside the m
    // values the caller allotted.
    if (!l.found || r + 3 > *m) continue;
    const vertex3d d = M * l.model_position - l.data_position;
    fvec[r++] = d.x;
    fvec[r++] = d.y;
    fvec[r++] = d.z;
  }
  return 0;
}

void fit_model::fit_to_landmarks() {
  if (!check_for_landmarks(true)) return;
  // Kept to be put back when no run gives a usable scale.
  const matrix16d old_registration = registration;
  const bool old_mirrored = mirrored, old_rigid = rigid_only;
  const std::vector<vertex3d> old_warped = model_object.warped_points;
  const std::vector<ssm_landmark_t> old_landmarks = landmarks;

  model_object.warped_points = model_object.rigid_points;
  set_warped_normals(&model_object);
  rigid_only = true;
  registration.identity();
  // Every call tries the other handedness, and landmark_transform reads this flag during the fit,
  // so it is switched before the solver starts. A failed fit puts it back.
  mirrored = !mirrored;

  // Two points cannot fix the turn about the line joining them, so one angle is left out: 6
  // residuals for 6 unknowns. Three landmarks give 9 residuals for 7.
  long m = 3 * long(n_landmarks_found), n = n_landmarks_found == 2 ? 6 : 7;
  std::vector<double> fvec(static_cast<size_t>(m)), x(size_t(n), 0.0);
  const double start = implant ? insertion_length : 1.0;
  x[size_t(n - 1)] = start;
  double tol = 1e-5;
  long info = 0;
  bool accepted = false;
  for (int run = 0; run < 101 && !accepted; ++run) {
    if (run > 0) {
      // The previous run left its result in x, so every parameter is set again: zeros for the
      // first three, random angles from -180 to 180 degrees, and the starting scale or length.
      std::fill(x.begin(), x.begin() + 3, 0.0);
      for (long a = 3; a <= n - 2; ++a)
        x[size_t(a)] = double(std::rand()) / 2147483647.0 * 360.0 - 180.0;
      x[size_t(n - 1)] = start;
    }
    dq_lmdif(ssm_error_fit_lm, &m, &n, x.data(), fvec.data(), &tol, &info, nullptr);
    accepted = landmark_fit_accepted(x[size_t(n - 1)], implant);
  }
  // Accepted and usable differ for an implant: a run ending at 9 triggers a restart, but if it is
  // the last one, 9 is kept.
  if (!landmark_fit_usable(x[size_t(n - 1)])) {
    // A zero or negative scale would break every later fit.
    registration = old_registration;
    mirrored = old_mirrored;
    rigid_only = old_rigid;
    model_object.warped_points = old_warped;
    set_warped_normals(&model_object);
    landmarks = old_landmarks;
    // The trials left the array at the last length tried; the member still holds the old length,
    // so the array is regenerated from it.
    if (implant) generate_electrode_array(insertion_length, false, true);
    wxLogWarning("Shape model could not be fitted to the landmarks\n");
    return;
  }
  registration.forward(x[0], x[1], x[2], x[3], x[4], n == 7 ? x[5] : 0.0);
  if (implant) {
    insertion_length = x[size_t(n - 1)];
    generate_electrode_array(insertion_length, false, false);
    set_warped_normals(&model_object);
  } else {
    scale_block(&registration, x[size_t(n - 1)]);
  }
  if (mirrored) mirror_block(&registration);
  if (target_object.n_points > 0) find_closest_hr_points();
  refresh_model_surface();
}

void fit_model::set_scaled_registration_matrix(matrix16d transform, double scale) {
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  if (!slots[user_objects]) {
    wxLogWarning("First load a shape model\n");
    return;
  }
  if (implant) {
    // Growth stops once the length has reached 30, while shrinking still works: 29 scaled by 1.1
    // becomes 31.9, and a further 1.1 changes nothing.
    if (scale < 1 || insertion_length < 30) insertion_length *= scale;
    generate_electrode_array(insertion_length, false, false);
    set_warped_normals(&model_object);
    // The length has taken up the scale, so the matrix must not apply it a second time.
    scale = 1;
  }
  // Scaling between the two centroid matrices keeps the centroid where the transform puts it,
  // instead of moving it towards or away from the origin.
  matrix16d A = transform * model_object.centroid_forward;
  scale_block(&A, scale);
  registration = A * model_object.centroid_inverse;
  if (target_object.n_points > 0) find_closest_hr_points();
  refresh_model_surface();
}

void fit_model::reflect_registration_matrix() {
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  if (!slots[user_objects]) {
    wxLogWarning("First load a shape model\n");
    return;
  }
  matrix16d F;
  F[0] = -1;
  // Multiplying on the right mirrors the model about its own centroid before the current pose
  // applies, so a second call undoes the first.
  registration = registration * (model_object.centroid_forward * F * model_object.centroid_inverse);
  if (target_object.n_points > 0) find_closest_hr_points();
  refresh_model_surface();
}

void fit_model::refresh_model_surface() {
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  // The model surface has the slot just past the ordinary objects. The old one is destroyed here,
  // so a pointer read from the slot earlier must not be used after this call.
  delete slots[user_objects];
  slots[user_objects] = new surface_interp(0, 0, 0, false, user_objects, nullptr, from_model, -1);
  res->SURFACE->write_no_changeprocs(user_objects, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}
