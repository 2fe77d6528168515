// Construction from contours: the slice records of an object's contoured
// frames, the per-slice pipeline with progress and cancel, and the finishing
// steps (normals, smoothing, volume).

#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include "core/dynabuf.h"
#include "core/objects.h"
#include "core/ordered_workers.h"
#include "core/ui_port.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <chrono>
#include <cmath>
#include <new>
#include <wx/log.h>

long surface_interp::progress_interval_us = 100999;
contour_repair surface_interp::repair_contours = [](contour_set &set, double tol, vertex2d near) {
  return set.make_simple(tol, near);
};

namespace {

// A pose that is not a number would surface later as a grid "too large",
// naming the wrong cause.
matrix16d frame_transform(long frame, const matrix16d &calibration) {
  const matrix16d m = frame_to_world(bufp->positioncp(frame).get(), calibration);
  for (double v : m.m)
    if (!std::isfinite(v)) {
      const wxString text =
          wxString::Format("The position of frame %d is not a number; no surface is built.", int(frame));
      construction_error(text.utf8_str());
    }
  return m;
}

// A vertex of a closed contour that is not a number gives the set no box and
// no map, so the frame would drop out of the surface without a word.
bool finite_contours(const contour_set &set) {
  for (const contour &c : set.contours)
    for (const vertex2d &v : c.closed ? c.vertices : std::vector<vertex2d>())
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
  return true;
}

} // namespace

bool surface_interp::make_slices(bool cover) {
  if (object_no < 0 || object_no >= object_records || !bufp) return false;
  contour_object &object = res->RES_OBJECT->read(nullptr)[object_no];
  if (object.sets.size() < 2) return false;
  const long frames = static_cast<long>(bufp->images.size());
  for (contour_set &set : object.sets) {
    if (set.frame < 0 || set.frame >= frames) continue;
    if (!finite_contours(set)) {
      const wxString text = wxString::Format(
          "The contours of frame %d hold a vertex that is not a number; no surface is built.", int(set.frame));
      construction_error(text.utf8_str());
    }
    set.region(3 * step, true);
    if (set.width <= 0) continue;
    image_slice_t &s = slices.emplace_back();
    s.frame_matrix = frame_transform(set.frame, calibration);
    s.contours = &set;
    s.map_pending = true;
  }
  if (slices.size() < 2) return false;
  if (cover) {
    const long first = slices.front().contours->frame, last = slices.back().contours->frame;
    if (first - 1 >= 0) {
      image_slice_t s;
      s.frame_matrix = frame_transform(first - 1, calibration);
      slices.insert(slices.begin(), std::move(s));
    }
    if (last + 1 < frames) slices.emplace_back().frame_matrix = frame_transform(last + 1, calibration);
  }
  return true;
}

void surface_interp::prepare_slice_map(image_slice_t &s) {
  if (!s.map_pending) return;
  s.map_pending = false;
  contour_set &set = *s.contours;
  contour_check check;
  std::unique_ptr<int16_t[]> made;
  const bool ahead = take_region_ahead(s, &made);
  s.map = checked_region(set, 3 * step, repair_contours, &check, ahead ? &made : nullptr);
  // The map has told why it could not be made (too far apart, out of memory);
  // a surface without this frame would be reported as built.
  if (!s.map) throw construction_failed("no region map");
  landmark_made |= report_contour_check(check, object_no, set.frame);
}

void surface_interp::build_from_contours(bool cover, ui_port *progress) {
  if (!res) return;
  seek_ridges = res->RES_SEGMENT_RIDGES->read(nullptr);
  seek_valleys = res->RES_SEGMENT_VALLEYS->read(nullptr);
  quiet = res->RES_EXPERT_MODE->read(nullptr) || res->RES_IN_SCRIPT->read(nullptr);
  const wxString name =
      object_no >= 0 && object_no < object_records ? res->RES_OBJECT->read(nullptr)[object_no].name : wxString();
  // Ends like a cancel: nothing half built is kept.
  auto abandon = [&] {
    tidy_surface_interp();
    point_blocks.clear();
    triangle_blocks.clear();
    point_count = triangle_count = 0;
    surf = surf_t();
    volume = -1.0;
  };
  try {
    if (!(xscale > 0.0 && yscale > 0.0 && std::isfinite(xscale) && std::isfinite(yscale)))
      construction_error("The pixel size must be a positive number to build a surface.");
    if (!make_slices(cover)) {
      tidy_surface_interp();
      return;
    }
    initialise_interp_sequence();
    using clock = std::chrono::steady_clock;
    auto last_update = clock::now();
    const int count = static_cast<int>(slices.size());
    // False when the user cancels at slice i; asked before the slice's
    // contours are checked.
    auto carry_on = [&](int i) {
      if (!progress) return true;
      const auto now = clock::now();
      const long us = std::chrono::duration_cast<std::chrono::microseconds>(now - last_update).count();
      if (us <= progress_interval_us && i != count - 1) return true;
      const wxString text = wxString::Format(
          "Currently calculating surface of %s\nOn contour %i of %li (%li points, %li triangles so far)", name, i,
          long(count), long(point_count), long(triangle_count));
      if (!progress->progress_update(static_cast<int>(1000LL * i / count), text)) return false;
      last_update = clock::now();
      return true;
    };
    auto cancel = [&] {
      tidy_surface_interp();
      volume = -1.0;
    };
    // With cores to spare, each slice's map is transformed while the slice
    // before it is triangulated, and rasterised while the one before that is.
    const bool ahead = load_thread_count() > 1;
    for (int i = 0; i < count; ++i) {
      image_slice_t &s = slices[i];
      if (ahead && i > 0) {
        take_next_map(s);
      } else {
        if (!carry_on(i)) return cancel();
        if (s.contours) prepare_slice_map(s);
        chamfer_code(&s);
      }
      if (ahead && i + 1 < count) {
        if (!carry_on(i + 1)) return cancel();
        prepare_next_map(slices[i + 1]);
        if (i + 2 < count) start_region_ahead(slices[i + 2]);
      }
      if (prioritise > 0) extract_peaks(&s);
      slice_z = s.aligned.get_z();
      slice_normal = s.frame_matrix.get_z();
      if (prioritise > 0 && i > 0 && s.planes > 1) peak_overlap(&slices[i - 1], &s);
      triangulate_peak_distance_field(i);
      if (i > 0) slices[i - 1].release_working_arrays();
    }
    if (landmark_made) warn_landmarked_contours();
    process_last_plane();
    recalc_normals();
    if (smoothing > 0) {
      laplacian_smooth_normals(smoothing * smoothing - 1);
      standard_smooth(smoothing * smoothing + 5);
      recalc_normals();
    }
    triangle_volume();
    update_intersections(true);
  } catch (const construction_failed &) {
    return abandon();
  } catch (const std::bad_alloc &) {
    // Working memory of the finishing steps that was not asked for through
    // surf_alloc, so not told yet.
    wxLogError("Not enough memory to finish the surface.");
    return abandon();
  }
  tidy_surface_interp();
}
