#pragma once
// The shape-model fitting state held by RES_FIT_MODEL, as far as the views use it:
// the target points the model is fitted to and, for every model vertex, its
// closest target point. The fitting itself belongs to the shape models; this
// record is what the views read and what the frame view edits.

#include "core/geometry.h"

#include <array>
#include <vector>

// One point set of the fit: the model's vertices or the target points.
struct ssm_object_t {
  std::vector<vertex3d> rigid_points;   // target: the target points (world, mm)
  std::vector<vertex3d> warped_normals; // target: their normals; model: the fitted mesh's unit normals
  long n_points = 0;

  // Model: per vertex, its closest target point and the squared distance to it
  // (mm², 1e10 when none lies within the search range).
  std::vector<long> closest_index;
  std::vector<double> closest_dist_sq;
  // Model: the squared range of the last closest-point search; -1 while none has run.
  double closest_range_sq = -1;

  // Model: the current fitted mesh (mm) and its unit normals; sub-structure:
  // the positions of its points warped onto the current fit (cm).
  std::vector<vertex3d> warped_points;
  // Three indices into warped_points each.
  std::vector<std::array<long, 3>> triangles;
};

class fit_model {
public:
  ssm_object_t model_object;
  ssm_object_t target_object;
  // The sub-structure being warped with the model.
  ssm_object_t substructure;
  // Model to data.
  matrix16d registration;
  // The registration has been mirrored.
  bool reflected = false;
  // Search-range slider units per millimetre of the closest-point search.
  double search_range_scale = 10.0;

  // Restarts the correspondences after the target points changed. The shape
  // models install the search; without it the old correspondences, whose
  // indices may no longer name the same points, are forgotten.
  void new_icp_points(bool range_to_max);

  using restart = void (*)(fit_model &model, bool range_to_max);
  static restart restart_proc;

  // Sets the registration from m and the scale and rebuilds the model's
  // surface; and mirrors the registration. The shape models install both;
  // without them no model has a surface to move and nothing changes.
  void set_scaled_registration_matrix(matrix16d m, double scale);
  void reflect_registration_matrix();
  using scaler = void (*)(fit_model &model, const matrix16d &m, double scale);
  using reflector = void (*)(fit_model &model);
  static scaler scale_proc;
  static reflector reflect_proc;
};

// Lets the catalogue make and free the record (before the catalogue is made).
void install_fit_model_record();
