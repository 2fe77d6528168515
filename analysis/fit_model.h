#pragma once
// The shape-model fitting state held by RES_FIT_MODEL, as far as the views use
// it: the target points the model is fitted to and the correspondences of the
// fitted model. The fitting itself belongs to the shape models; this record is
// what the frame view reads and edits.

#include "core/geometry.h"

#include <vector>

class fit_model {
public:
  // Target points in world millimetres, with one normal each ((0, 0, 0) for a
  // point placed by hand) and their count.
  std::vector<vertex3d> target_points;
  std::vector<vertex3d> target_normals;
  long target_count = 0;

  // For each model vertex the index of its closest target point and the squared
  // distance to it in mm²; the largest squared distance searched so far, 0
  // before any search.
  std::vector<long> closest_target;
  std::vector<double> closest_distance2;
  long correspondence_count = 0;
  double searched_distance2 = 0;
  // Search-range slider units per millimetre.
  double search_range_scale = 1.0;

  // Rebuilds the correspondences after the target points changed. The shape
  // models install the search; without it the correspondences are forgotten.
  void new_icp_points(bool full);

  using icp_search = void (*)(fit_model &model, bool full);
  static icp_search icp_proc;
};

// Lets the catalogue make and free the record (before the catalogue is made).
void install_fit_model_record();
