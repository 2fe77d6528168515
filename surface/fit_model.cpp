// The shape model record: making it, emptying it, the geometry and normals of
// its point sets, and the model surface shown as object 200.

#include "surface/fit_model.h"

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "surface/surface_interp.h"

#include <algorithm>

// Holds the shape model's upkeep: emptying the record, measuring its point sets and putting its
// surface on show. The constructor sizes the grid once, and reset_model leaves it alone while it
// clears the fitted data and deletes the built surface. find_surface_geometry measures the points
// an object refers to, and set_warped_normals works out normals from its triangles and warped
// points. install_fit_model_record gives document_objects the functions that make and free the
// record.
fit_model::fit_model() : grid(size_t(grid_size) * grid_size * grid_size) {}

void fit_model::reset_model() {
  landmarks.clear();
  substructures.clear();
  n_landmarks_found = 0;
  reflected = false;
  substructure = ssm_object_t();
  n_modes = 0;
  ssm_mean.clear();
  ssm_eigenvalues.clear();
  ssm_basis.clear();
  lad_neighbours.clear();
  lad_params.clear();

  clear_mesh(model_object);
  model_object.closest_index.clear();
  model_object.closest_dist_sq.clear();
  model_object.closest_range_sq = -1;

  rigid_only = true;
  implant = false;
  lad_radius_hint = 1.0;
  registration.identity();

  // Everything above touches the record alone and works without resources; the steps below need
  // them.
  if (!res) return;
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  if (!slots[user_objects]) return;
  delete slots[user_objects];
  // The slot is emptied before the change is announced, so nothing that answers the write can find
  // the deleted surface.
  slots[user_objects] = nullptr;
  res->SURFACE->write_no_changeprocs(user_objects, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

void fit_model::clear_mesh(ssm_object_t &m) {
  m.rigid_points.clear();
  m.warped_points.clear();
  m.rigid_normals.clear();
  m.warped_normals.clear();
  m.has_landmark_target.clear();
  m.landmark_targets.clear();
  m.triangles.clear();
  // These are plain pointers and may point into the vectors just cleared, as set_warped_normals
  // arranges for normals, so they must not outlive them.
  m.points = m.normals = nullptr;
  m.n_points = m.n_normals = m.n_triangles = 0;
}

void fit_model::find_surface_geometry(ssm_object_t *o) {
  // The box starts inside out, so the first point sets both corners. With no points it stays that
  // way, and the radius is 0.
  o->bbox_min = vertex3d(1e10, 1e10, 1e10);
  o->bbox_max = vertex3d(-1e10, -1e10, -1e10);
  vertex3d sum;
  // A null points pointer counts as no points, whatever n_points says.
  const long n = o->points ? o->n_points : 0;
  for (long i = 0; i < n; ++i) {
    const vertex3d &p = o->points[i];
    o->bbox_min = vertex3d(std::min(o->bbox_min.x, p.x), std::min(o->bbox_min.y, p.y), std::min(o->bbox_min.z, p.z));
    o->bbox_max = vertex3d(std::max(o->bbox_max.x, p.x), std::max(o->bbox_max.y, p.y), std::max(o->bbox_max.z, p.z));
    sum += p;
  }
  o->centroid = n > 0 ? sum / double(n) : vertex3d();
  o->centroid_forward.forward(o->centroid.x, o->centroid.y, o->centroid.z);
  o->centroid_inverse.inverse(o->centroid.x, o->centroid.y, o->centroid.z);
  // Needs a second pass because the centroid is known only after the first. It is the mean of the
  // points, not the middle of the box: x values of 0, 2 and 10 give centroid 4 and radius 6, not
  // 5. Squares are compared so that one root is enough.
  double r2 = 0;
  for (long i = 0; i < n; ++i)
    r2 = std::max(r2, (o->points[i] - o->centroid).length2());
  o->radius = float(std::sqrt(r2));
}

void fit_model::set_warped_normals(ssm_object_t *o) {
  const size_t n = o->warped_points.size();
  o->warped_normals.assign(n, vertex3d());
  std::vector<int> count(n, 0);
  for (const ssm_triangle_t &t : o->triangles) {
    // A triangle with an index outside the warped points is skipped whole and adds nothing to its
    // other corners.
    if (t[0] < 0 || t[1] < 0 || t[2] < 0 || size_t(t[0]) >= n || size_t(t[1]) >= n || size_t(t[2]) >= n) continue;
    const vertex3d &a = o->warped_points[t[0]], &b = o->warped_points[t[1]], &c = o->warped_points[t[2]];
    // Normalised before it is added, so a large triangle weighs no more than a small one. The
    // order of the corners decides which side the normal points to.
    const vertex3d normal = (a - b).cross(a - c).norm();
    for (long v : t) {
      o->warped_normals[v] += normal;
      ++count[v];
    }
  }
  // A vertex that no accepted triangle uses keeps its default normal; the count test also avoids a
  // division by zero.
  for (size_t v = 0; v < n; ++v)
    if (count[v] > 0) o->warped_normals[v] = (o->warped_normals[v] / count[v]).norm();
  // The assign above may have moved the vector's storage, so the model's pointer is taken again
  // here.
  if (o == &model_object) o->normals = o->warped_normals.data();
}

void fit_model::show_model_surface() {
  // A reference into the resource's own array, so the colour and opacity are in place before the
  // refresh runs.
  contour_object &record = res->RES_OBJECT->read(nullptr)[user_objects];
  record.colour = colour_t(255, 0, 0, 255);
  record.opacity = 1.0;
  refresh_model_surface();
}

void install_fit_model_record() {
  // The two functions belong together: what is made with new here has to be freed by the matching
  // delete.
  document_objects.make_fit_model = [] { return new fit_model; };
  document_objects.free_fit_model = [](fit_model *f) { delete f; };
}
