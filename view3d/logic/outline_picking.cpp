/*
 * Answers what lies under the pointer and carries out the contour sweep, working on the document
 * through the globals res and bufp. The surface queries pass a line to each visible surface and
 * gather or compare the crossings. A sweep runs in order: catch_contours adds references to the
 * caller's per-frame lists as the pointer moves, contour_group_operation deletes or moves what
 * they name, and end_contour_group empties them. The references are plain indexes, so contours
 * must not be removed or reordered in their sets while a sweep is under way.
 */
#include "view3d/logic/outline_picking.h"

#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>

namespace {

long objects_in_use() { return std::min(base_res_t::get_max_objects(), long(res_object_count)); }

surface_interp *surface_of(long object) {
  surface_interp *const *s = res->RES_SURFACE->value;
  return s && object >= 0 && object < res_object_count ? s[object] : nullptr;
}

// The result points into o.sets, so it must be looked up again after anything that may add or
// remove sets of that object.
contour_set *set_on_frame(contour_object &o, long frame) {
  for (contour_set &s : o.sets)
    if (s.frame == frame) return &s;
  return nullptr;
}

// The frame must not be negative, as only the upper end is checked; a frame past the end of the
// positions counts as having no pose.
bool posed(long frame) { return frame < long(bufp->positions.size()) && bufp->positions[frame]; }

// Folds one more index into an extent: -2 with 5 gives 5, another 5 keeps it, and a 7 then gives
// -1, which stays.
long merged(long extent, long v) { return extent == -2 || extent == v ? v : -1; }

} // namespace

bool visible_surface(long object) {
  return object >= 0 && object < objects_in_use() && surface_of(object) && res->RES_OBJECT->value[object].opacity > 0;
}

crossing_list crossings_under(const vertex3d &p, const vertex3d &q) {
  crossing_list c;
  for (long j = 0; j < objects_in_use(); ++j)
    if (visible_surface(j))
      surface_of(j)->report_intersecting_measurement(p, q, c.distances, c.positions, c.normals, c.directions, c.objects,
                                                     c.texts, 0);
  return c;
}

surface_hit nearest_surface(const vertex3d &p, const vertex3d &q, const std::vector<int> &skip) {
  surface_hit best;
  for (long j = 0; j < objects_in_use(); ++j) {
    if (!visible_surface(j) || std::find(skip.begin(), skip.end(), int(j)) != skip.end()) continue;
    surf_intersection_t hit;
    double d = 1e10;
    // The strict comparison keeps the lower object index when two surfaces are equally near.
    if (surface_of(j)->surface_intersection(p, q, &hit, &d) && d < best.distance) {
      best.object = int(j);
      best.hit = hit;
      best.distance = d;
    }
  }
  return best;
}

long next_hit_cycle(long cycle, bool modified) { return modified ? cycle + 1 : 0; }

// The counter grows freely and wraps here: with 3 crossings, a cycle of 4 chooses crossing 1. An n
// of 0 would divide by zero.
size_t chosen_crossing(long cycle, size_t n) { return size_t(cycle % long(n)); }

double thickness_gap(const std::vector<double> &d) {
  // For -30, -10, 5 and 25 mm the sizes fall until 5, so the gap runs from 5 to 25 and is 2 cm.
  // The negated test also ends the search at two equal sizes.
  for (size_t m = 1; m < d.size(); ++m)
    if (!(std::fabs(d[m]) < std::fabs(d[m - 1]))) return (d[m] - d[m - 1]) / 10;
  return 0;
}

measure_frame nearest_frame(const vertex3d &P, const matrix16d &calibration) {
  measure_frame best;
  double nearest = 0;
  const long frames = res->RES_BUF_FRAMES->value;
  double z0 = 0;
  for (long i = 0; i < frames; ++i) {
    if (!posed(i)) continue;
    // The product takes frame centimetres to world, so its inverse takes world to frame. The
    // frame's plane is z = 0 there, which makes the size of z the distance from that plane.
    const matrix16d G = (matrix16d().forward(bufp->positioncp(i).get()) * calibration).invertT();
    if (i == 0) z0 = G.m[14];
    if (i == 1 && posed(0)) best.frame_order = G.m[14] - z0;
    const double z = std::fabs((G * P).z);
    // The first posed frame is taken at whatever distance; after that only a strictly nearer one
    // replaces it, so a tie keeps the earlier frame.
    if (best.frame < 0 || z < nearest) {
      best.frame = i;
      best.to_frame = G;
      nearest = z;
    }
  }
  return best;
}

sweep_square square_of(long x1, long y1, long x2, long y2, double f) {
  if (x2 == -1 || y2 == -1) return {double(x1), double(y1), f / 2};
  // Points (10, 5) and (30, 9) with f = 6 give the centre (20, 7) and a half size of (20 + 6) / 2
  // = 13; the longer side sets the size.
  return {(x1 + x2) / 2.0, (y1 + y2) / 2.0, (double(std::max(std::labs(x1 - x2), std::labs(y1 - y2))) + f) / 2};
}

bool beside_square(const std::vector<vertex3d> &px, const sweep_square &s) {
  // All the points must lie beyond the same side. A frame that passes diagonally outside a corner
  // is therefore not ruled out, and its contours still get the exact test. An empty list counts as
  // beside.
  const auto all = [&](auto beside) { return std::all_of(px.begin(), px.end(), beside); };
  return all([&](const vertex3d &v) { return v.x < s.x - s.half; }) ||
         all([&](const vertex3d &v) { return v.x > s.x + s.half; }) ||
         all([&](const vertex3d &v) { return v.y < s.y - s.half; }) ||
         all([&](const vertex3d &v) { return v.y > s.y + s.half; });
}

bool is_caught(const caught_lists &lists, long frame, int object, long index) {
  if (frame < 0 || frame >= long(lists.size())) return false;
  const std::vector<caught_contour> &list = lists[size_t(frame)];
  return std::find(list.begin(), list.end(), caught_contour{object, index}) != list.end();
}

bool catch_contours(const sweep_square &s, const matrix16d &world_to_ndc, const gl_viewport &viewport,
                    const matrix16d &calibration, caught_lists *lists) {
  const resource_t &r = *res;
  if (!r.RES_SEE_DRAW->value) return false;
  const double xs = r.RES_XSCALE->value, ys = r.RES_YSCALE->value;
  const double W = r.RES_BUF_WIDTH->value * xs, H = r.RES_BUF_HEIGHT->value * ys;
  // The caller must size the lists to the frame count beforehand, because frames without a list
  // are not searched.
  const long frames = std::min<long>(r.RES_BUF_FRAMES->value, long(lists->size()));
  const bool just_current = r.RES_TOOL_JUST_CURRENT->value;
  const long current = r.CURRENT_OBJECT->value;
  bool added = false;
  for (long i = 0; i < frames; ++i) {
    if (!posed(i)) continue;
    // Read from the right: the calibration places image centimetres in the pose's coordinates, the
    // pose takes them to world, and the last matrix to the view.
    const matrix16d F = world_to_ndc * matrix16d().forward(bufp->positioncp(i).get()) * calibration;
    std::vector<vertex3d> corners;
    for (const vertex3d &c : {vertex3d(0, 0, 0), vertex3d(0, H, 0), vertex3d(W, 0, 0), vertex3d(W, H, 0)})
      corners.push_back(world_to_window(F, viewport, c));
    if (beside_square(corners, s)) continue;
    std::vector<caught_contour> &list = (*lists)[size_t(i)];
    for (long j = 0; j < objects_in_use(); ++j) {
      if ((just_current && j != current) || surface_of(j)) continue;
      contour_set *set = set_on_frame(r.RES_OBJECT->value[j], i);
      for (long k = 0; set && k < long(set->contours.size()); ++k) {
        contour &c = set->contours[size_t(k)];
        const caught_contour ref{int(j), k};
        // A contour already in the list is passed over, so sweeping across it again neither adds
        // it twice nor makes the result true.
        if (c.vertices.empty() || std::find(list.begin(), list.end(), ref) != list.end()) continue;
        // The test runs on a projected copy because the square is in window pixels while the
        // contour is stored in image pixels. Carrying over closed keeps the copy the same kind of
        // outline.
        contour projected;
        projected.closed = c.closed;
        for (const vertex2d &v : c.vertices) {
          const vertex3d w = world_to_window(F, viewport, vertex3d(v.x * xs, v.y * ys, 0));
          projected.vertices.push_back(vertex2d(w.x, w.y));
        }
        contour::iterator a, b;
        if (projected.close(vertex2d(s.x, s.y), &a, &b, s.half)) {
          list.push_back(ref);
          added = true;
        } else {
          c.concavity.clear();
        }
      }
    }
  }
  return added;
}

group_change contour_group_operation(long target, caught_lists &lists) {
  contour_object *objects = res->RES_OBJECT->value;
  const long n = objects_in_use();
  group_change change;
  // The target's own contours leave the caller's lists first; otherwise they would be copied into
  // their own object and then emptied.
  if (target >= 0)
    for (std::vector<caught_contour> &list : lists)
      std::erase_if(list, [&](const caught_contour &c) { return c.object == target; });
  for (long j = 0; j < long(lists.size()); ++j) {
    const std::vector<caught_contour> &list = lists[size_t(j)];
    if (list.empty()) continue;
    for (long k = 0; k < n; ++k) {
      if (k == target) continue;
      for (const caught_contour &c : list) {
        if (c.object != k) continue;
        contour_set *set = set_on_frame(objects[k], j);
        if (!set || c.index >= long(set->contours.size()) || set->contours[size_t(c.index)].vertices.empty()) continue;
        if (target >= 0) {
          // The points are copied before the original is emptied below.
          const contour copy = set->contours[size_t(c.index)];
          objects[target].insert_at_frame(int(j), copy);
          set = set_on_frame(objects[k], j); // the insert may have moved the sets of k == target only
        }
        // The contour is emptied in place and not erased, so the indexes of other caught contours
        // in the same set stay right. Running the operation again over the same lists finds it
        // empty and skips it.
        contour &x = set->contours[size_t(c.index)];
        x.concavity.clear();
        x.vertices.clear();
        set->area = -1;
        // A move changes both the source and the target, so the object extent is -1 even when a
        // single contour moves.
        change.object = target >= 0 ? -1 : merged(change.object, k);
        change.frame = merged(change.frame, j);
        for (long o : {k, target})
          if (o >= 0 && std::find(change.objects.begin(), change.objects.end(), o) == change.objects.end())
            change.objects.push_back(o);
      }
    }
  }
  std::sort(change.objects.begin(), change.objects.end());
  return change;
}

void end_contour_group(caught_lists &lists) {
  // The inner lists are emptied but the outer one keeps its length, leaving one list per frame
  // ready for the next sweep.
  for (std::vector<caught_contour> &list : lists)
    list.clear();
  contour_object *objects = res->RES_OBJECT->value;
  for (long j = 0; j < objects_in_use(); ++j)
    for (contour_set &s : objects[j].sets)
      for (contour &c : s.contours)
        c.concavity.clear();
}
