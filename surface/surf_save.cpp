// Saving a surface, or one of its cortical layers, as VRML or PLY: which
// vertices and triangles go out, where each vertex goes and in which colour.

#include "surface/surf_vertex_arrays.h"
#include "surface/surface_file.h"
#include "surface/surface_interp.h"

#include "core/thick_cmap.h"
#include "resources/res_catalogue.h"
#include "surface/surface_layers.h"

#include <memory>

namespace {

// The distance arrays of a layer: the surface's own, or smoothed copies the
// colouring handed over (owned here).
struct layer_values {
  const double *thickness = nullptr, *offset = nullptr, *gap = nullptr;
  std::unique_ptr<double[]> own_thickness, own_offset, own_gap;
};

void smoothed(surface_interp &s, long kind, const double **values, std::unique_ptr<double[]> *owned_values,
              layer_values &L) {
  double *v = nullptr, *o = nullptr;
  s.colour_thickness(kind, &v, &o, nullptr);
  // A surface that is itself a layer gets no smoothed arrays and keeps its own.
  if (v) owned_values->reset(v), *values = v;
  if (o) L.own_offset.reset(o), L.offset = o;
}

double distance_of(int layer, const layer_values &L, int64_t i) {
  switch (layer) {
  case outer_gap_edge:
    return L.offset[i] + L.gap[i];
  case outer_edge:
    return L.offset[i];
  case inner_edge:
    return L.offset[i] - L.thickness[i];
  case inner_gap_edge:
    return L.offset[i] - L.thickness[i] - L.gap[i];
  default:
    return 0.0;
  }
}

void add_marks(surface_export &e, int object) {
  if (const landmarks *marks = res->RES_LANDMARKS->read(nullptr)) {
    landmarks::const_iterator it;
    for (int n = 0; marks->find_surf(n, object, &it); ++n)
      e.landmarks.push_back({file_safe_name(it->name), it->position * 10.0, it->normal});
  }
  if (const curve_set *curves = res->RES_CURVE->read(nullptr))
    for (const curve &c : *curves) {
      if (c.object != object) continue;
      surface_export::curve out;
      out.name = file_safe_name(c.name);
      out.closed = c.closed;
      for (const surf_intersection_t &p : c.points) {
        out.positions.push_back(p.pos * 10.0);
        out.normals.push_back(p.normal);
      }
      e.curves.push_back(std::move(out));
    }
}

} // namespace

bool surface_interp::save_surface(wxOutputStream *out, bool header, bool ply, bool skip_caps, int layer) {
  if (!out || !res) return false;
  static const contour_object no_object;
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  const contour_object &obj =
      objects && object_no >= 0 && object_no < res_object_count ? objects[object_no] : no_object;
  const bool vrml2 = res->RES_VRML2_SURFACES->read(nullptr);

  layer_values L;
  if (layer != surface_itself) {
    const bool have = vertex_offset && vertex_thickness && vertex_thickness_error &&
                      (layer != outer_gap_edge || vertex_outer_gap) && (layer != inner_gap_edge || vertex_inner_gap);
    // Nothing to write; false so that a caller's save keeps its old file.
    if (!have) return false;
    if (layer < outer_gap_edge || layer > inner_gap_edge) layer = surface_itself;
  }
  L.thickness = vertex_thickness.get();
  L.offset = vertex_offset.get();
  L.gap = layer == outer_gap_edge ? vertex_outer_gap.get() : vertex_inner_gap.get();
  const bool smooth = layer != surface_itself && res->RES_THICKNESS_SMOOTH->read(nullptr) > 0;
  if (smooth) {
    if (layer == outer_gap_edge) smoothed(*this, 6, &L.gap, &L.own_gap, L);
    if (layer == inner_gap_edge) {
      smoothed(*this, 8, &L.gap, &L.own_gap, L);
      L.own_offset.reset();
      L.offset = vertex_offset.get();
    }
    if (layer != outer_gap_edge) smoothed(*this, 0, &L.thickness, &L.own_thickness, L);
  }

  surface_export e;
  e.colour = obj.colour;
  e.opacity = obj.opacity;
  const bool drop_caps = skip_caps || !obj.solid;
  std::vector<int64_t> new_index(size_t(std::max<int64_t>(surf.np, 0)), -1);
  const bool directions = layer != surface_itself && mapping_direction;
  const double sigma = reversed ? -1.0 : 1.0;
  const bool per_vertex =
      compound_depth != 0.0 || (layer == surface_itself && (ply ? bool(vertex_thickness) : measure_shown()));
  const auto &cmap = thick_cmap[thick_map_index(res->RES_THICKNESS_DISP_COL->read(nullptr))];
  e.positions.reserve(new_index.size());
  e.normals.reserve(new_index.size());
  if (per_vertex) e.colours.reserve(new_index.size());
  e.triangles.reserve(size_t(std::max<int64_t>(surf.nt, 0)));
  for (int64_t i = 0; i < surf.np; ++i) {
    const point_t &p = surf.points[i];
    if (drop_caps && p.state == state_cap) continue;
    new_index[i] = int64_t(e.positions.size());
    const vertex3d n = p.normal.norm();
    vertex3d pos = p.pos * 10.0;
    if (layer != surface_itself) {
      const double d = distance_of(layer, L, i);
      vertex3d u = n;
      double s = 1.0;
      if (directions) {
        const double c = n.dot(mapping_direction[i]);
        // Along a direction at right angles to the normal no point lies at
        // distance d; the normal is taken instead.
        if (c != 0.0 && std::isfinite(1.0 / c)) u = mapping_direction[i], s = 1.0 / c;
      }
      pos += u * (sigma * s * d);
    }
    e.positions.push_back(pos);
    e.normals.push_back(n);
    if (per_vertex) {
      if (measure_shown()) {
        const auto &rgb = cmap[p.grey];
        e.colours.emplace_back(rgb[0], rgb[1], rgb[2]);
      } else {
        e.colours.push_back(vertex3d(obj.colour.r, obj.colour.g, obj.colour.b) * (p.grey / 255.0));
      }
    }
  }
  for (int64_t t = 0; t < surf.nt; ++t) {
    const triangle_t &tr = surf.triangles[t];
    if (drop_caps && tr.type == 2) continue;
    std::array<int64_t, 3> v;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      const int64_t j = tr.v[k];
      v[k] = j >= 0 && j < surf.np ? new_index[j] : -1;
      inside = inside && v[k] >= 0;
    }
    // A side triangle on a dropped cap vertex would point outside the file's
    // vertices; it is left out with the caps.
    if (inside) e.triangles.push_back(v);
  }
  new_index = std::vector<int64_t>();
  add_marks(e, object_no);

  bool ok;
  if (ply) {
    ok = write_ply(e, out);
  } else {
    stream_sink sink(out);
    ok = vrml2 ? write_vrml2(e, sink, header) : write_vrml1(e, sink, header);
  }

  if (smooth) {
    L = layer_values();
    const long shown = res->RES_THICKNESS_DISP_MAP->read(nullptr);
    if (shown_kind != shown) colour_thickness(shown, nullptr, nullptr, nullptr);
  }
  return ok;
}
