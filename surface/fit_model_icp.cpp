// Registering the shape model to its target points: one iteration fits the
// pose and scale, the first shape modes, or a small rigid transform per
// vertex neighbourhood blended into a smooth deformation, against the closest
// target points (and, when weighted, the placed landmarks).

#include "surface/fit_model.h"
#include "surface/fit_transforms.h"

#include "core/dq_lmder.h"
#include "resources/res_catalogue.h"
#include "surface/ssm_controls.h"

#include <cmath>

namespace {

// The minimiser passes the residual functions only counts and arrays, so the settings DoICP stores
// in the record before each call reach them this way.
fit_model *current_model() { return res ? res->RES_FIT_MODEL->read(nullptr) : nullptr; }

// The residual of model vertex v at its transformed position p.
void vertex_residual(const fit_model &f, long v, const vertex3d &p, double *out) {
  const ssm_object_t &m = f.model_object;
  vertex3d d;
  // A vertex with no target point inside the range keeps a zero residual: it pulls on nothing, yet
  // fvec keeps its fixed length. A placed landmark replaces the closest point rather than adding
  // to it, and also counts only inside the range.
  if (f.fit_range_sq > m.closest_dist_sq[size_t(v)]) {
    if (m.has_landmark_target[size_t(v)] && f.landmark_weight > 0)
      d = (p - m.landmark_targets[size_t(v)]) * f.landmark_weight;
    else
      d = p - f.target_object.rigid_points[size_t(m.closest_index[size_t(v)])];
  }
  out[0] = d.x;
  out[1] = d.y;
  out[2] = d.z;
}

// The shape of vertex v with mode weights x (n of them).
vertex3d mode_shape(const fit_model &f, long v, const double *x, long n) {
  double s[3];
  for (int a = 0; a < 3; ++a) {
    // Rows run x, y, z per vertex, so the y of vertex 2 is row 7.
    const size_t row = size_t(3 * v + a);
    double sum = f.ssm_mean[row];
    for (long i = 0; i < n; ++i)
      sum += double(f.ssm_basis[row][size_t(i)]) * x[i];
    s[a] = sum;
  }
  return {s[0], s[1], s[2]};
}

matrix16d pose_transform(const fit_model &f, const double *x) {
  matrix16d L;
  L.forward(x[0], x[1], x[2], x[3], x[4], x[5]);
  // For an implant x[6] is the insertion length, not a scale. Scale and mirror follow the same
  // order as when DoICP stores the result, so the residuals measure the registration that is kept.
  if (!f.implant) scale_block(&L, x[6]);
  if (f.mirrored) mirror_block(&L);
  return L;
}

matrix16d local_transform(const fit_model &f, const double *x, bool full) {
  matrix16d T;
  if (full)
    T.forward(x[0], x[1], x[2], x[3], x[4], x[5]);
  else
    T.forward(x[0], x[1], x[2]);
  // Read from right to left: the centroid goes to the origin, T acts there, the centroid returns,
  // then the registration leads to data space. All-zero parameters therefore leave the registered
  // position unchanged.
  return f.registration * f.model_object.centroid_forward * T * f.model_object.centroid_inverse;
}

} // namespace

int ssm_error_reg(long *m, long *n, double *x, double *fvec, long *) {
  fit_model *f = current_model();
  if (!f) return 0;
  const bool modes = f->fit_modes > 0;
  const matrix16d L = modes ? f->registration : pose_transform(*f, x);
  // A mode fit has no insertion length among its parameters.
  if (f->implant && !modes && *n >= 7) f->generate_electrode_array(x[6], false, false);
  const long count = std::min<long>(*m / 3, f->model_object.n_points);
  for (long v = 0; v < count; ++v) {
    // A pose fit moves the current warped shape, so an earlier deformation survives it; a mode fit
    // rebuilds the shape from the mean under a fixed registration.
    const vertex3d s = modes ? mode_shape(*f, v, x, *n) : f->model_object.warped_points[size_t(v)];
    vertex_residual(*f, v, L * s, fvec + 3 * v);
  }
  return 0;
}

int ssm_error_lad_reg(long *m, long *n, double *x, double *fvec, long *) {
  fit_model *f = current_model();
  if (!f) return 0;
  const std::vector<int> &near = f->lad_neighbours[size_t(f->lad_vertex)];
  const matrix16d L = local_transform(*f, x, *n == 6);
  for (size_t i = 0; i < near.size() && long(3 * i + 3) <= *m; ++i)
    vertex_residual(*f, near[i], L * f->model_object.warped_points[size_t(near[i])], fvec + 3 * i);
  return 0;
}

void fit_model::reset_nonrigid() {
  // With modes to fit, a warp is dropped only under registration type 0; with n_fit_modes at 0 it
  // is dropped under every type.
  if (n_fit_modes != 0 && (rigid_only || ssm_page().registration_type() != 0)) return;
  model_object.warped_points = model_object.rigid_points;
  set_warped_normals(&model_object);
  rigid_only = true;
}

void fit_model::DoICP() {
  ssm_object_t &M = model_object;
  fit_type = ssm_page().registration_type();
  const double range = search_range_mm();
  if (grid_cell == 0 || M.n_points <= 0 || target_object.n_points <= 0) return;
  fit_range_sq = range * range;
  check_for_landmarks(false);
  double tol = 0.1;
  long info = 0;
  // A smaller range needs no new search, because vertex_residual compares each stored distance
  // with the current range.
  if (fit_range_sq > M.closest_range_sq) find_closest_hr_points();
  // The basis holds n_modes values per row; no fit reads beyond them.
  fit_modes = std::min(n_fit_modes, n_modes);
  const double w = ssm_page().landmark_weighting();
  // The residuals get squared, so the square root makes the landmark term grow with the vertex
  // count, as the surface term does. With 2500 vertices and w = 2 the weight is 0.5 * 4 = 2.
  landmark_weight = std::sqrt(double(M.n_points)) / 100.0 * w * w;

  if (fit_type == 1 && lad_radius > 0) {
    const size_t N = size_t(M.n_points);
    lad_neighbours.assign(N, {});
    lad_params.assign(N, {});
    for (size_t i = 0; i < N; ++i)
      for (size_t j = 0; j < N; ++j)
        if ((M.warped_points[i] - M.warped_points[j]).length() < lad_radius) lad_neighbours[i].push_back(int(j));
    for (size_t k = 0; k < N; ++k) {
      lad_params[k] = {};
      if (!(fit_range_sq > M.closest_dist_sq[k])) continue;
      // Each vertex is its own neighbour, so m is at least 3. One or two points cannot fix a
      // rotation and get a translation only; three give 9 residuals for 6 parameters.
      long m = 3 * long(lad_neighbours[k].size()), n = lad_neighbours[k].size() > 2 ? 6 : 3;
      std::vector<double> x(static_cast<size_t>(n), 0.0), fvec(static_cast<size_t>(m));
      lad_vertex = int(k);
      dq_lmdif(ssm_error_lad_reg, &m, &n, x.data(), fvec.data(), &tol, &info, nullptr);
      for (long a = 0; a < n; ++a)
        lad_params[k][size_t(a)] = x[size_t(a)];
    }
    // Results are collected apart because the weights of later vertices still need the old
    // positions.
    std::vector<vertex3d> moved(N);
    for (size_t i = 0; i < N; ++i) {
      double P[6] = {0, 0, 0, 0, 0, 0}, sum = 0;
      for (int j : lad_neighbours[i]) {
        // The weight falls linearly with distance: at a model radius of 10 mm, a neighbour 2 mm
        // away counts 0.8 and the vertex itself 1. Neighbours that were not fitted join with zeros
        // and damp the motion.
        const double wij = std::max(0.0, 1.0 - (M.warped_points[i] - M.warped_points[size_t(j)]).length() / M.radius);
        sum += wij;
        for (int a = 0; a < 6; ++a)
          P[a] += wij * lad_params[size_t(j)][size_t(a)];
      }
      if (sum > 0)
        for (double &p : P)
          p /= sum;
      else
        std::fill(P, P + 6, 0.0);
      matrix16d T;
      T.forward(P[0], P[1], P[2], P[3], P[4], P[5]);
      moved[i] = M.centroid_forward * T * M.centroid_inverse * M.warped_points[i];
    }
    // Copied, not moved: a move would swap in another buffer and leave M.points aimed at the old
    // one.
    M.warped_points = moved;
    if (implant) sanitize_electrode_array();
    set_warped_normals(&M);
    rigid_only = false;
  } else {
    long m = 3 * M.n_points, n = 7;
    std::vector<double> fvec(static_cast<size_t>(m));
    std::vector<double> x;
    if (fit_modes > 0) {
      n = fit_modes;
      x.assign(size_t(n), 0.0);
      for (long v = 0; v < M.n_points; ++v)
        for (int a = 0; a < 3; ++a) {
          // The start weights are the current offset from the mean projected on each mode.
          const size_t row = size_t(3 * v + a);
          const vertex3d &w = M.warped_points[size_t(v)];
          const double d = (a == 0 ? w.x : a == 1 ? w.y : w.z) - double(ssm_mean[row]);
          for (long i = 0; i < n; ++i)
            x[size_t(i)] += d * double(ssm_basis[row][size_t(i)]);
        }
    } else {
      x.assign(7, 0.0);
      matrix16d R = registration;
      // Mirror and scale are taken out so that decompose sees a plain rotation. A determinant of
      // -8 means mirrored with scale 2, as the determinant holds the scale cubed.
      double det = block_determinant(R);
      mirrored = det < 0;
      if (mirrored) {
        mirror_block(&R);
        det = -det;
      }
      const double s = std::cbrt(det);
      if (s != 0) scale_block(&R, 1.0 / s);
      x[6] = implant ? insertion_length : s;
      R.decompose(&x[0], &x[1], &x[2], &x[3], &x[4], &x[5]);
    }
    dq_lmdif(ssm_error_reg, &m, &n, x.data(), fvec.data(), &tol, &info, nullptr);
    if (fit_modes > 0) {
      for (long v = 0; v < M.n_points; ++v)
        M.warped_points[size_t(v)] = mode_shape(*this, v, x.data(), n);
      set_warped_normals(&M);
    } else {
      registration.forward(x[0], x[1], x[2], x[3], x[4], x[5]);
      if (implant) {
        insertion_length = x[6];
        // The residual function overwrote the tube with each length it tried, so it is laid again
        // for the accepted one.
        generate_electrode_array(insertion_length, false, false);
        set_warped_normals(&M);
      } else {
        scale_block(&registration, x[6]);
      }
      if (mirrored) mirror_block(&registration);
    }
  }
  // The shape or pose has changed, and the next call searches by itself only if the range has
  // grown; without this it would fit to outdated matches.
  find_closest_hr_points();
  refresh_model_surface();
}
