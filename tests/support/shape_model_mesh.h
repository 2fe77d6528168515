#pragma once
// Shape models made in memory for the fitting tests and benchmarks: an
// ellipsoid mesh, the model record filled as a load would fill it, and target
// points handed to the model as the frame view hands them over.

#include "surface/fit_model.h"

#include <cmath>
#include <vector>

// An ellipsoid of radii (a, b, c) mm about `at`: a pole, rings of latitude of
// `meridians` vertices, a pole; wound so that its normals point outwards.
inline void ellipsoid_mesh(double a, double b, double c, int rings, int meridians, vertex3d at,
                           std::vector<vertex3d> *points, std::vector<ssm_triangle_t> *triangles) {
  points->assign(1, at + vertex3d(0, 0, c));
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < meridians; ++j) {
      const double t = M_PI * i / rings, p = 2 * M_PI * j / meridians;
      points->push_back(at + vertex3d(a * std::sin(t) * std::cos(p), b * std::sin(t) * std::sin(p), c * std::cos(t)));
    }
  points->push_back(at + vertex3d(0, 0, -c));
  const long last = long(points->size()) - 1;
  auto ring = [&](int i, int j) { return long(1 + (i - 1) * meridians + (j % meridians)); };
  triangles->clear();
  for (int j = 0; j < meridians; ++j) {
    triangles->push_back({0, ring(1, j), ring(1, j + 1)});
    triangles->push_back({last, ring(rings - 1, j + 1), ring(rings - 1, j)});
    for (int i = 1; i < rings - 1; ++i) {
      triangles->push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
      triangles->push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
    }
  }
}

// The mesh as the loaded model, fitting landmarks "L0", "L1", ... at the
// given vertices, the identity registration, and its surface shown.
inline void install_model_mesh(fit_model &f, const std::vector<vertex3d> &points,
                               const std::vector<ssm_triangle_t> &triangles,
                               const std::vector<long> &landmark_vertices) {
  ssm_object_t &m = f.model_object;
  m.rigid_points = m.warped_points = points;
  m.triangles = triangles;
  m.n_points = m.n_normals = long(points.size());
  m.n_triangles = long(triangles.size());
  m.closest_index.assign(points.size(), 0);
  m.closest_dist_sq.assign(points.size(), 1e10);
  m.closest_range_sq = -1;
  m.has_landmark_target.assign(points.size(), false);
  m.landmark_targets.assign(points.size(), vertex3d());
  m.points = m.warped_points.data();
  f.set_warped_normals(&m);
  m.rigid_normals = m.warped_normals;
  f.find_surface_geometry(&m);
  f.landmarks.clear();
  for (size_t i = 0; i < landmark_vertices.size(); ++i) {
    ssm_landmark_t l;
    l.name = wxString::Format("L%i", int(i));
    l.index = landmark_vertices[i];
    f.landmarks.push_back(l);
  }
  f.registration.identity();
  f.mirrored = false;
  f.refresh_model_surface();
}

// New target points (mm) with their normals; the search range goes to its maximum.
inline void set_model_targets(fit_model &f, const std::vector<vertex3d> &points, const std::vector<vertex3d> &normals) {
  f.target_object.rigid_points = points;
  f.target_object.warped_normals = normals;
  f.target_object.n_points = long(points.size());
  f.new_icp_points(true);
}

// The model's vertices and normals carried by the transform T: targets the
// pose fit should find T from.
inline void targets_under(const fit_model &f, const matrix16d &T, std::vector<vertex3d> *points,
                          std::vector<vertex3d> *normals) {
  matrix16d turn = T;
  turn.set_t(vertex3d());
  points->clear();
  normals->clear();
  for (size_t i = 0; i < f.model_object.warped_points.size(); ++i) {
    points->push_back(T * f.model_object.warped_points[i]);
    normals->push_back((turn * f.model_object.warped_normals[i]).norm());
  }
}
