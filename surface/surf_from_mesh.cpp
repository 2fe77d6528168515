// Surfaces copied from meshes that already exist: the fitted shape model
// under its registration, the mesh just imported from a file, and a model
// sub-structure warped onto the fit.

#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"
#include "surface/wrl_object.h"

#include "resources/res_catalogue.h"
#include "surface/fit_model.h"
#include "surface/fit_transforms.h"

#include <cmath>
#include <wx/log.h>

namespace {

vertex3d rotate(const matrix16d &m, vertex3d v) {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The triangles whose three indices name points of the mesh, the second and
// third exchanged when mirror is set. Later operations index the points with
// every triangle's corners, so the others are left out, with one warning.
template <class T> void copy_triangles(surf_t &s, const std::vector<T> &from, bool mirror) {
  s.triangles = surf_alloc<triangle_t>(from.size(), "Not able to malloc triangle list for surface interpolation");
  int64_t kept = 0;
  for (const T &t : from) {
    const int64_t a = t[0], b = t[1], c = t[2];
    if (a < 0 || b < 0 || c < 0 || a >= s.np || b >= s.np || c >= s.np) continue;
    s.triangles[kept++] = mirror ? triangle_t{{a, c, b}, 0} : triangle_t{{a, b, c}, 0};
  }
  s.nt = kept;
  if (kept < static_cast<int64_t>(from.size()))
    wxLogWarning("%ld triangles of the mesh name points it does not have; they are left out.",
                 long(from.size() - kept));
}

// Indexing shim so wrl triangles and model triangles read alike.
struct wrl_corners {
  const wrl_triangle_t *t;
  int64_t operator[](int k) const { return t->v[k]; }
};

point_t plain_point(vertex3d pos) {
  point_t p;
  p.pos = pos;
  p.state = state_ordinary;
  p.grey = 0;
  return p;
}

} // namespace

void surface_interp::build_from_model() {
  const fit_model *model = res ? res->RES_FIT_MODEL->read(nullptr) : nullptr;
  if (!model) return;
  const ssm_object_t &mesh = model->model_object;
  const matrix16d &m = model->registration;
  surf.np = static_cast<int64_t>(mesh.warped_points.size());
  surf.points = surf_alloc<point_t>(surf.np, "Not able to malloc point list for surface interpolation");
  copy_triangles(surf, mesh.triangles, block_determinant(m) < 0.0);
  const bool normals = mesh.warped_normals.size() == mesh.warped_points.size();
  for (int64_t i = 0; i < surf.np; ++i) {
    const vertex3d p = mesh.warped_points[i];
    surf.points[i] = plain_point((rotate(m, p) + m.get_t()) / 10.0);
    if (normals) surf.points[i].normal = rotate(m, mesh.warped_normals[i]).norm();
  }
  if (!normals) recalc_normals();
}

void surface_interp::build_substructure() {
  const fit_model *model = res ? res->RES_FIT_MODEL->read(nullptr) : nullptr;
  if (!model) return;
  const ssm_object_t &sub = model->substructure;
  const bool mirror = (block_determinant(model->registration) < 0.0) != model->reflected;
  surf.np = std::min<int64_t>(sub.n_points, static_cast<int64_t>(sub.warped_points.size()));
  if (surf.np < 0) surf.np = 0;
  surf.points = surf_alloc<point_t>(surf.np, "Not able to malloc point list for surface interpolation");
  copy_triangles(surf, sub.triangles, mirror);
  for (int64_t i = 0; i < surf.np; ++i)
    surf.points[i] = plain_point(sub.warped_points[i]);
  recalc_normals();
}

void surface_interp::build_from_mesh() {
  wrl_object *w = res ? res->RES_WRL_OBJECT->read(nullptr) : nullptr;
  if (!w) return;
  surf.np = std::min<int64_t>(w->n_points, static_cast<int64_t>(w->points.size()));
  if (surf.np < 0) surf.np = 0;
  surf.points = surf_alloc<point_t>(surf.np, "Not able to malloc point list for surface interpolation");
  std::vector<wrl_corners> corners;
  corners.reserve(w->triangles.size());
  for (size_t t = 0; t < w->triangles.size() && int64_t(t) < w->n_triangles; ++t)
    corners.push_back({&w->triangles[t]});
  copy_triangles(surf, corners, false);
  const bool normals = w->n_normals == w->n_points && static_cast<int64_t>(w->normals.size()) >= surf.np;
  for (int64_t i = 0; i < surf.np; ++i) {
    surf.points[i] = plain_point(w->points[i] / 10.0);
    if (normals) surf.points[i].normal = w->normals[i].norm();
  }
  if (!normals) recalc_normals();
  w->clear_wrl_object();

  // A mesh saved as two layers, the inner half after the outer half.
  if (surf.nt > 1) {
    const int64_t h = surf.np / 2, t = surf.nt / 2, k = std::max<int64_t>(1, surf.nt / 200);
    bool paired = true;
    for (int64_t j = 0; j < t && paired; j += k)
      paired = surf.triangles[j + t].v[2] == surf.triangles[j].v[2] + h;
    shell = paired;
  }
  label_edges();
}
