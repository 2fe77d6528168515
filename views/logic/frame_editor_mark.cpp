// The Mark tool (landmarks and shape-model target points), the Erase tool on
// landmarks and target points, and the Measure tool (calipers and the thickness
// line).

#include "views/logic/frame_editor.h"

#include "analysis/thickness.h"
#include "resources/frame_pose.h"
#include "resources/landmark_lines.h"
#include "resources/res_catalogue.h"
#include "surface/fit_model.h"
#include "views/logic/overlay_geometry.h"
#include "views/logic/review_model.h"

#include <algorithm>
#include <cmath>

namespace {

// Queues the notice and flushes it at once. The index need not be a valid position: erase_landmark
// calls this after the list has shrunk, so erasing the last of five landmarks passes index 4 with
// a size of 4.
void raise_landmark(long index) {
  const landmarks *list = res->RES_LANDMARKS->read(nullptr);
  res->LANDMARK->write_no_changeprocs(index, list ? (long)list->size() : 0, -2, -2);
  base_res_t::make_pending_writes_happen();
}

} // namespace

// A world point as (u, v) pixels of the current frame and its distance w from the
// frame plane in cm. A 2D landmark already holds frame centimetres and its frame.
vertex3d frame_editor::into_frame(const vertex3d &world, bool two_d) const {
  // A 2D landmark skips the pose because its z is a frame number, not a distance; transforming it
  // would break the frame test in in_reach.
  const vertex3d q = has_pose && !two_d ? to_frame * world : world;
  return {q.x / res->RES_XSCALE->read(nullptr), q.y / res->RES_YSCALE->read(nullptr), q.z};
}

bool frame_editor::in_reach(const vertex3d &world, bool two_d) const {
  const vertex3d f = into_frame(world, two_d);
  // A 2D landmark must round to the current frame number. A world point must lie within half a
  // pixel width of the plane: at 0.02 cm per pixel, less than 0.01 cm to either side.
  const bool on_frame = two_d ? std::round(f.z) == (double)current_frame()
                              : std::fabs(f.z) < std::fabs(res->RES_XSCALE->read(nullptr)) / 2;
  return on_frame && (vertex2d(f.x, f.y) - p).length() < tol;
}

// The first landmark in reach; with only_2d_without_pose, a frame without a
// pose reaches 2D landmarks only.
long frame_editor::landmark_in_reach(bool only_2d_without_pose) const {
  // The lowest index in reach wins, not the nearest landmark, so of two overlapping ones the
  // earlier in the list is taken.
  const landmarks *list = res->RES_LANDMARKS->read(nullptr);
  if (!list) return -1;
  for (size_t i = 0; i < list->size(); ++i) {
    const landmark_t &l = (*list)[i];
    const bool two_d = l.kind == LMARK_2D;
    // Without a pose, into_frame passes world coordinates through as if they were frame
    // centimetres, so a 3D landmark could match by coincidence.
    if (only_2d_without_pose && !has_pose && !two_d) continue;
    if (in_reach(l.position, two_d)) return (long)i;
  }
  return -1;
}

void frame_editor::mark_press() {
  resource_t &r = *res;
  const long page = r.RES_CURRENT_TASK_PAGE->read(nullptr);
  const page_controls &pages = host.pages();
  vertex3d w;
  // This branch always returns, so on this page no landmark is grabbed or added once the next name
  // is "none".
  if (page == 1 && pages.ssm_next_landmark() == "none") {
    // Every model landmark is placed: the press adds a target point.
    fit_model *model = r.RES_FIT_MODEL->read(nullptr);
    if (!model || !bscan_to_world(p, &w)) return;
    // bscan_to_world gives centimetres, while target points are kept in millimetres;
    // target_in_slab divides by 10 again.
    model->target_object.rigid_points.push_back(w * 10.0);
    // Points, normals and n_points grow together, because target_event later erases the same index
    // from both arrays and lowers the count.
    model->target_object.warped_normals.push_back(vertex3d(0, 0, 0));
    ++model->target_object.n_points;
    model->new_icp_points(false);
    invalid = true;
    return;
  }
  const long grabbed = landmark_in_reach(false);
  if (grabbed >= 0) {
    // A 3D landmark found without a pose swallows the press: it cannot be dragged, and no second
    // landmark is put on top of it.
    if (!has_pose && (*r.RES_LANDMARKS->read(nullptr))[grabbed].kind != LMARK_2D) return;
    landmark_dragging = true;
    dragged_landmark = grabbed;
    // Only the drag position follows the pointer; the stored landmark stays unchanged until
    // landmark_event sees the gesture end.
    landmark_drag_pos = p;
    invalid = true;
    return;
  }
  landmarks *list = r.RES_LANDMARKS->read(nullptr);
  if (!list) return;
  long added;
  // The branches below rely on w, which is filled only when this test fails. Otherwise the press
  // becomes a 2D landmark: pixel (100,50) at 0.02 cm per pixel on frame 7 is stored as (2,1,7).
  if (!has_pose || !bscan_to_world(p, &w)) {
    added = list->add(
        vertex3d(p.x * r.RES_XSCALE->read(nullptr), p.y * r.RES_YSCALE->read(nullptr), (double)current_frame()),
        LMARK_2D);
  } else if (page == 6 && pages.spine_armed_side() >= 0) {
    added = list->add(w, pages.spine_armed_side(), pages.spine_armed_vertebra());
  } else if (page == 1) {
    landmark_t next;
    next.name = pages.ssm_next_landmark();
    name_new_landmark(*list, &next, "of the shape model");
    added = list->add(w, next.name, LMARK_DATA);
  } else {
    added = list->add(w, LMARK_DATA);
  }
  if (added < 0) return;
  invalid = true;
  raise_landmark(added);
}

// A drag only moves the preview; the end of the gesture writes the position and announces it.
void frame_editor::landmark_event(const mouse_input &e) {
  if (e.dragging()) {
    landmark_drag_pos = p;
    invalid = true;
    return;
  }
  if (!e.ends_gesture()) return;
  landmark_dragging = false;
  invalid = true;
  landmarks *list = res->RES_LANDMARKS->read(nullptr);
  const long k = dragged_landmark;
  dragged_landmark = -1;
  // The list is read afresh at the end of the gesture, so the index remembered from the press is
  // checked against its present size.
  if (!list || k < 0 || k >= (long)list->size()) return;
  landmark_t &l = (*list)[k];
  // A 2D landmark stays in frame centimetres on its frame, pose or not.
  if (l.kind == LMARK_2D || !has_pose || !bscan_to_world(p, &l.position))
    l.position =
        vertex3d(p.x * res->RES_XSCALE->read(nullptr), p.y * res->RES_YSCALE->read(nullptr), (double)current_frame());
  raise_landmark(k);
}

bool frame_editor::erase_landmark() {
  const long k = landmark_in_reach(true);
  if (k < 0) return false;
  // The list cannot be null here, since landmark_in_reach returns -1 for a null list.
  landmarks *list = res->RES_LANDMARKS->read(nullptr);
  list->erase(list->begin() + k);
  invalid = true;
  raise_landmark(k);
  return true;
}

// Half the slab's thickness in pixel widths: a compounding of 3 accepts points up to 3 pixel
// widths from the plane, and anything below 1 gives half a pixel width.
double frame_editor::target_slab() const {
  const int c = host.pages().ssm_display_compounding();
  return c >= 1 ? c : 0.5;
}

// Whether a target point (world mm) lies in the slab about the frame; *uv its
// pixel position. Needs a pose.
bool frame_editor::target_in_slab(const vertex3d &mm, vertex2d *uv) const {
  if (!has_pose) return false;
  const vertex3d f = into_frame(mm / 10.0, false);
  // Dividing by the x scale turns centimetres into pixel widths. The negated comparison also
  // rejects a NaN distance.
  if (!(std::fabs(f.z / res->RES_XSCALE->read(nullptr)) < target_slab())) return false;
  *uv = vertex2d(f.x, f.y);
  return true;
}

void frame_editor::erase_targets_press() {
  chosen_targets.clear();
  const fit_model *model = res->RES_FIT_MODEL->read(nullptr);
  const size_t n =
      model ? std::min(model->target_object.rigid_points.size(), (size_t)std::max(model->target_object.n_points, 0L))
            : 0;
  // Indices are gathered in ascending order, which the binary searches and the reverse erase in
  // target_event depend on.
  for (size_t i = 0; i < n; ++i) {
    vertex2d uv;
    if (target_in_slab(model->target_object.rigid_points[i], &uv) && (uv - p).length() < tol)
      chosen_targets.push_back((unsigned)i);
  }
  // With RES_SEE_DRAW off, the gesture starts even when the press hits no target, so a sweep can
  // begin on an empty spot.
  erasing_targets = !chosen_targets.empty() || !res->RES_SEE_DRAW->read(nullptr);
  if (!chosen_targets.empty()) invalid = true;
  ssm_v = p;
}

void frame_editor::target_event(const mouse_input &e) {
  fit_model *model = res->RES_FIT_MODEL->read(nullptr);
  if (e.dragging()) {
    if (!has_pose || !moved || !model) return;
    // A sweep: the circle between the last sweep point and the pointer.
    const double r2 = std::max((p - ssm_v).length2() / 4, tol * tol);
    // The circle has the two points as its ends, with a radius of at least tol. From (10,10) to
    // (30,10), mid is (20,10) and r2 is 400 / 4 = 100, a radius of 10.
    const vertex2d mid = (p + ssm_v) / 2;
    const size_t n =
        std::min(model->target_object.rigid_points.size(), (size_t)std::max(model->target_object.n_points, 0L));
    for (size_t i = 0; i < n; ++i) {
      vertex2d uv;
      if (std::binary_search(chosen_targets.begin(), chosen_targets.end(), (unsigned)i) ||
          !target_in_slab(model->target_object.rigid_points[i], &uv) || (uv - mid).length2() >= r2)
        continue;
      // Inserting at the lower bound keeps the list sorted and free of duplicates.
      chosen_targets.insert(std::lower_bound(chosen_targets.begin(), chosen_targets.end(), (unsigned)i), (unsigned)i);
      // The sweep point advances only when a target is taken, and then to the midpoint. mid and r2
      // are already fixed, so this affects the next event and not the rest of this loop.
      ssm_v = mid;
      invalid = true;
    }
    return;
  }
  if (!e.ends_gesture()) return;
  erasing_targets = false;
  invalid = true;
  if (model) {
    // The highest index goes first so that the remaining ones stay valid: with 2 and 5 chosen,
    // erasing 2 first would shift target 5 to position 4.
    for (auto i = chosen_targets.rbegin(); i != chosen_targets.rend(); ++i) {
      if (*i < model->target_object.rigid_points.size())
        model->target_object.rigid_points.erase(model->target_object.rigid_points.begin() + *i);
      if (*i < model->target_object.warped_normals.size())
        model->target_object.warped_normals.erase(model->target_object.warped_normals.begin() + *i);
    }
    model->target_object.n_points = std::max(0L, model->target_object.n_points - (long)chosen_targets.size());
    model->new_icp_points(false);
  }
  chosen_targets.clear();
}

void frame_editor::measure_press() {
  resource_t &r = *res;
  if (r.RES_CURRENT_TASK_PAGE->read(nullptr) == 3) {
    thickness_dragging = true;
    // The start is kept in pixels and stays fixed; each drag event fits again from it towards the
    // pointer.
    thickness_start = vertex3d(p.x, p.y, 0);
    return;
  }
  r.RES_CALIPERS->write(caliper_click(r.RES_CALIPERS->read(nullptr), 0, p));
}

void frame_editor::thickness_event(const mouse_input &e) {
  resource_t &r = *res;
  if (e.dragging()) {
    vertex3d d(p.x - thickness_start.x, p.y - thickness_start.y, 0);
    // A short line tilts out of the frame so that it keeps its length.
    const double L = r.RES_THICKNESS_LINE->read(nullptr) / r.RES_XSCALE->read(nullptr) / 3;
    const double len = d.length();
    // L is a third of the line length, in pixels. With L = 5 and a drag of 3, z becomes 4 and the
    // length is 5 again; from L upwards z stays 0, so the root never sees a negative number.
    if (len < L) d.z = std::sqrt(L * L - len * len);
    d = d.norm();
    thickness *fitter = r.RES_THICKNESS->read(nullptr);
    if (!fitter) return;
    fitter->fit_at_point(current_frame(), thickness_start, d, false, 0.0, vertex3d(0, 0, 0), 1e10);
    // An attempt that does not fit asks for no redisplay.
    if (fitter->fitted) {
      r.RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
      base_res_t::make_pending_writes_happen();
    }
    return;
  }
  if (e.ends_gesture()) thickness_dragging = false;
}
