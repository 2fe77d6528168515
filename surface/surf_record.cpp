// Making, filling directly and destroying a surface record.

#include "surface/surf_alloc.h"
#include "surface/surf_results.h"
#include "surface/surface_interp.h"
#include "surface/wrl_object.h"

#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <new>
#include <wx/log.h>

// Makes a surface record by one of three routes and undoes its effect on the curves when it goes.
// The constructor reads scales and calibration from the resources, then hands over either to the
// contour build or to build_from_other, which turns a failed build into an empty surface.
// fill_direct takes a finished mesh instead, and copy duplicates a record without building
// anything. install_surface_record gives the document the functions through which it frees, sizes,
// moves and queries these records.
surface_interp::surface_interp(int step_, int smooth, int prioritise_, bool cover, int object, ui_port *progress,
                               surface_type_t type, int assoc)
    : object_no(object), assoc_object_no(assoc) {
  if (res) {
    xscale = res->RES_XSCALE->read(nullptr);
    yscale = res->RES_YSCALE->read(nullptr);
    zscale = res->RES_ZSCALE->read(nullptr);
    calibration = probe_calibration();
  }
  // The association survives only for contour builds and cortical layers; other kinds drop
  // whatever the caller passed.
  if (type != from_contours && type != cortical_layer) assoc_object_no = -1;
  // A settings file may hold any number; a level past 5 would ask for
  // level squared iterations.
  smoothing = std::clamp(smooth, 0, 5);
  if (type != from_contours) {
    build_from_other(type, progress);
    return;
  }
  // A step of at least 1 is needed because the grid set-up divides by it.
  step = std::max(step_, 1);
  prioritise = prioritise_;
  build_from_contours(cover, progress);
}

// Runs one builder, then derives volume and intersections from the mesh it left. Exceptions caught
// here do not reach the constructor's caller: the mesh and measures are dropped and volume is set
// to -1. A builder that finds nothing also ends in an empty surface, but without that -1.
void surface_interp::build_from_other(surface_type_t type, ui_port *progress) {
  if (!res) return;
  try {
    switch (type) {
    case from_model:
      build_from_model();
      break;
    case from_mesh:
      build_from_mesh();
      break;
    case cortical_layer:
      build_cortical_layer(progress);
      break;
    case substructure:
      build_substructure();
      break;
    default:
      return;
    }
    if (!surf.points || !surf.triangles || surf.np == 0) {
      // Nothing to copy from: an empty surface.
      surf = surf_t();
      release_measures();
      return;
    }
    triangle_volume();
    update_intersections(true);
  } catch (const construction_failed &) {
    surf = surf_t();
    release_measures();
    volume = -1.0;
  } catch (const std::bad_alloc &) {
    wxLogError("Not enough memory to finish the surface.");
    surf = surf_t();
    release_measures();
    volume = -1.0;
  }
}

surface_interp::~surface_interp() {
  tidy_surface_interp();
  // A surface the undo history kept may go long after another took its slot;
  // the curves then lie on that one.
  const bool slot_taken = res && res->RES_SURFACE && res->RES_SURFACE->value && object_no >= 0 &&
                          object_no < res_object_count && res->RES_SURFACE->value[object_no] &&
                          res->RES_SURFACE->value[object_no] != this;
  if (res && res->RES_CURVE && !slot_taken) {
    if (curve_set *curves = res->RES_CURVE->read(nullptr))
      for (curve &c : *curves)
        if (c.object == object_no) c.on_surface = false;
  }
}

namespace {

// A null source stays null, so a measure that was never made does not turn into an array of zeros.
template <class T> std::unique_ptr<T[]> copied(const std::unique_ptr<T[]> &from, int64_t n) {
  if (!from) return nullptr;
  auto to = std::make_unique<T[]>((size_t)std::max<int64_t>(n, 0));
  std::copy(from.get(), from.get() + std::max<int64_t>(n, 0), to.get());
  return to;
}

} // namespace

// Deep copy that shares no array with the source. Running out of memory gives nullptr, and the
// half-made copy is freed, so callers must test the result. Fields are listed by hand: a new
// member has to be added here or the copy silently loses it. Slices, grid and workers are not
// carried over.
std::unique_ptr<surface_interp> surface_interp::copy() const {
  try {
    std::unique_ptr<surface_interp> c(new surface_interp(copy_tag{}));
    c->volume = volume;
    c->volume_valid = volume_valid;
    c->centre = centre;
    c->radius = radius;
    c->centroid = centroid;
    c->compound_depth = compound_depth;
    c->compound_type = compound_type;
    c->curve_paths = curve_paths;
    c->object_no = object_no;
    c->assoc_object_no = assoc_object_no;
    c->shell = shell;
    c->orientation_sum = orientation_sum;
    c->self_intersection_warned = self_intersection_warned;
    c->low_resolution_warned = low_resolution_warned;
    c->xscale = xscale, c->yscale = yscale, c->zscale = zscale;
    c->calibration = calibration;
    c->step = step;
    c->prioritise = prioritise;
    c->smoothing = smoothing;
    c->seek_ridges = seek_ridges, c->seek_valleys = seek_valleys;
    c->quiet = quiet;
    c->landmark_made = landmark_made;
    const int64_t np = surf.np;
    c->surf.np = np;
    c->surf.nt = surf.nt;
    c->surf.points = copied(surf.points, np);
    c->surf.triangles = copied(surf.triangles, surf.nt);
    for (auto measure : measure_arrays)
      c.get()->*measure = copied(this->*measure, np);
    c->vertex_shown_value = copied(vertex_shown_value, np);
    c->mapping_direction = copied(mapping_direction, np);
    c->reversed = reversed;
    c->shown_kind = shown_kind;
    c->fwhm_pending = fwhm_pending;
    // Copied along with everything the fingerprint covers, so results_unsaved gives the same
    // answer for the copy as for the source.
    c->filed_results = filed_results;
    return c;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Replaces the mesh, ignoring the state and type the caller's items carry: vertices become
// ordinary and triangles type 0. Measure arrays are left alone, so a record filled this way should
// hold none sized for another vertex count.
void surface_interp::fill_direct(std::vector<point_t> points, std::vector<triangle_t> triangles) {
  surf.np = static_cast<int64_t>(points.size());
  surf.nt = static_cast<int64_t>(triangles.size());
  surf.points = std::make_unique<point_t[]>(points.size());
  surf.triangles = std::make_unique<triangle_t[]>(triangles.size());
  for (size_t i = 0; i < points.size(); ++i) {
    surf.points[i] = points[i];
    surf.points[i].state = state_ordinary;
  }
  for (size_t i = 0; i < triangles.size(); ++i) {
    surf.triangles[i] = triangles[i];
    surf.triangles[i].type = 0;
  }
  orientation_sum = -1;
  triangle_volume();
  update_intersections(true);
}

void install_surface_record() {
  document_objects.free_surface = [](surface_interp *s) { delete s; };
  document_objects.surface_bytes = [](const surface_interp *s) -> int64_t {
    // The mesh and a share for the per-vertex measures most mapped surfaces carry.
    constexpr int64_t measures = 16 * sizeof(double);
    return s->surf.np * (int64_t(sizeof(point_t)) + measures) + s->surf.nt * int64_t(sizeof(triangle_t));
  };
  document_objects.surface_moved = [](surface_interp *s, int object) {
    if (s->object_no != object) s->update_object(object);
  };
  document_objects.surface_results_unsaved = [](const surface_interp *s) { return s->results_unsaved(); };
  install_wrl_object_record();
}
