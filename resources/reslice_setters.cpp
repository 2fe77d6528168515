// The setters of a reslice plane: compare, store, have the builder rebuild and
// announce the change through RESLICE, so that the views and undo follow.

#include "core/reslice_info.h"

#include "core/geometry_limits.h"
#include "resources/res_catalogue.h"

namespace {

// up made orthogonal to the unit normal n and unit. When nothing is left of
// it, (0, -1, 0) made orthogonal to n stands in, or (0, 0, 1) for a normal
// along y: never a vector parallel to the plane's normal.
vertex3d orthogonal_up(const vertex3d &up, const vertex3d &n) {
  const vertex3d u = up - n * up.dot(n);
  if (u.length() > 1e-9 * up.length()) return u.norm();
  vertex3d f = vertex3d(0, -1, 0) - n * (-n.y);
  if (f.length() < 1e-9) f = vertex3d(0, 0, 1) - n * n.z;
  return f.norm();
}

// Stores v when it differs from the field (a NaN always differs).
template <class T> bool replace(T &field, const T &v) {
  if (v == field) return false;
  field = v;
  return true;
}

vertex3d unit_normal(const vertex3d &n) { return n.length2() == 0.0 ? vertex3d(0, 0, 1) : n.norm(); }

} // namespace

void reslice_info::rebuild(bool announce) {
  if (engine) {
    if (document_objects.reslice_from_current_info) document_objects.reslice_from_current_info(engine, announce);
    return;
  }
  // No builder: nothing to build, but the views and undo still hear of it.
  if (announce && id >= 0 && res) res->RESLICE->write(id, -2, -2, -2);
}

void reslice_info::set_reslice_width(long w) {
  if (replace(width, w)) rebuild(true);
}

void reslice_info::set_reslice_height(long h) {
  if (replace(height, h)) rebuild(true);
}

void reslice_info::set_reslice_linear(bool on) {
  if (replace(linear, on)) rebuild(true);
}

void reslice_info::set_reslice_invert_crop(bool on) {
  if (replace(invert_crop, on)) rebuild(true);
}

void reslice_info::set_reslice_surface(int object) {
  if (replace(surface, (int32_t)object)) rebuild(true);
}

void reslice_info::set_reslice_slice_half_thickness(double h) {
  if (replace(slice_half_thickness, h)) rebuild(true);
}

void reslice_info::set_reslice_compound(reslice_compounding_t c) {
  if (replace(compound, c) && slice_half_thickness > 0) rebuild(true);
}

// The geometry setters keep the plane where it was when handed a vector that
// breaks the geometry rule: a plane of NaN normal cuts no frame, and its image
// would be built, shown and saved all zero.
void reslice_info::set_reslice_plane_cent(vertex3d c, bool announce) {
  if (c == centre || !geometry_value_ok(c)) return;
  centre = c;
  offset = -normal.dot(centre);
  located = true;
  rebuild(announce);
}

void reslice_info::set_reslice_plane_normal(vertex3d n, bool announce) {
  if (n == normal || !geometry_value_ok(n)) return;
  normal = unit_normal(n);
  up = orthogonal_up(up, normal);
  located = true;
  offset = -normal.dot(centre);
  rebuild(announce);
}

void reslice_info::set_reslice_plane_position(vertex3d n, vertex3d c, vertex3d u, bool announce) {
  if (n == normal && c == centre && u == up) return;
  if (!geometry_value_ok(n) || !geometry_value_ok(c) || !geometry_value_ok(u)) return;
  normal = unit_normal(n);
  up = orthogonal_up(u, normal);
  centre = c;
  located = true;
  offset = -normal.dot(centre);
  rebuild(announce);
}

void reslice_info::set_reslice_plane_up(vertex3d u) {
  if (u == up || !geometry_value_ok(u)) return;
  up = orthogonal_up(u, normal);
  located = true;
  rebuild(true);
}

void reslice_info::set_reslice_plane_locate(bool forget) {
  if (forget) located = false;
  set_plane_to_default_location();
  rebuild(true);
}
