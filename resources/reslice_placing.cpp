// Where a reslice plane goes by default, how it is fitted to all frames, and
// the box the frames fill in its image.

#include "core/reslice_info.h"

#include "core/dynabuf.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr double sqrt2 = 1.4142135623730951;

// The pose of frame i, or null when it has none.
const float *pose_of(long i) {
  if (!bufp || i < 0 || i >= (long)bufp->positions.size()) return nullptr;
  return bufp->positions[(size_t)i].get();
}

// The frame pixel size and count of the current data.
struct frame_shape {
  double px, py;
  double w, h;
};

frame_shape current_shape() {
  return {res->RES_XSCALE->read(nullptr), res->RES_YSCALE->read(nullptr), (double)res->RES_BUF_WIDTH->read(nullptr),
          (double)res->RES_BUF_HEIGHT->read(nullptr)};
}

// Sums of the frames' axes over every posed frame, in world directions.
struct axis_sums {
  vertex3d x, y, z;
};

axis_sums frame_axis_sums(const matrix16d &k) {
  axis_sums s;
  for (long i = 0; i < res->RES_BUF_FRAMES->read(nullptr); ++i) {
    const float *pose = pose_of(i);
    if (!pose) continue;
    const matrix16d m = frame_to_world(pose, k);
    s.x += m.get_x();
    s.y += m.get_y();
    s.z += m.get_z();
  }
  return s;
}

} // namespace

void reslice_info::find_reslice_extent(long first, long last, vertex3d *max, vertex3d *min) {
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  std::vector<vertex3d> points;
  try {
    points.reserve((size_t)std::max(frames, 0L) * 4);
  } catch (const std::exception &) {
    return;
  }
  const matrix16d k = probe_calibration();
  const frame_shape f = current_shape();
  const long images = bufp ? (long)bufp->images.size() : 0;
  for (long i = std::max(first, 0L); i <= last && i < frames; ++i) {
    const float *pose = pose_of(i);
    if (!pose || i >= images) continue;
    const matrix16d m = frame_to_world(pose, k);
    for (const vertex3d &c : {vertex3d(0, 0, 0), vertex3d(0, f.h * f.py, 0), vertex3d(f.w * f.px, 0, 0),
                              vertex3d(f.w * f.px, f.h * f.py, 0)})
      points.push_back(m * c);
  }
  // In pieces, as the conversion counts in int.
  constexpr size_t piece = 1 << 20;
  for (size_t at = 0; at < points.size(); at += piece)
    world_to_reslice(&points[at], &points[at], (int)std::min(piece, points.size() - at));
  if (points.empty()) {
    *max = *min = vertex3d(0, 0, 0);
    lower_offset = upper_offset = -normal.norm().dot(centre);
    return;
  }
  vertex3d lo(1e10, 1e10, 1e10), hi(-1e10, -1e10, -1e10);
  for (const vertex3d &p : points) {
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  *max = hi;
  *min = lo;
  // A point at signed distance z from the plane lies on the parallel plane of
  // offset -(normal . centre) - z.
  const double through_centre = -normal.norm().dot(centre);
  lower_offset = through_centre - hi.z - 0.0001;
  upper_offset = through_centre - lo.z + 0.0001;
}

void reslice_info::set_plane_to_default_location() {
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  const long current = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  if (frames == 0 || current < 0 || !bufp || current >= (long)bufp->positions.size()) return;
  if (id == 0 && located) return;
  const matrix16d k = probe_calibration();
  const frame_shape f = current_shape();
  if (id == 3) {
    const axis_sums s = frame_axis_sums(k);
    normal = s.x.norm();
    up = (s.y - normal * s.y.dot(normal)).norm();
    centre = vertex3d(0, 0, 0);
    offset = 0;
    vertex3d hi, lo;
    find_reslice_extent(0, frames - 1, &hi, &lo);
    reslice_to_world((hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2, &centre);
    width = (long)((hi.x - lo.x) * 1.05 + 3.0);
    height = (long)((hi.y - lo.y) * 1.1 + 3.0);
    offset = -normal.dot(centre);
    located = true;
    return;
  }
  const float *pose = pose_of(current);
  if (!pose) return;
  const bool keep_centre = located;
  const matrix16d m = frame_to_world(pose, k);
  const bool invert = res->RES_INVERT_BSCAN->read(nullptr);
  const vertex3d c = m * vertex3d(f.w / 2 * f.px, f.h / 2 * f.py, 0);
  const vertex3d r = m * vertex3d(f.w * f.px, f.h / 2 * f.py, 0);
  const vertex3d t = m * vertex3d(f.w / 2 * f.px, invert ? f.h * f.py : 0.0, 0);
  const vertex3d z = m * vertex3d(f.w / 2 * f.px, f.h / 2 * f.py, invert ? 1.0 : -1.0);
  if (id == 1) {
    normal = (c - r).norm();
    up = (z - c).norm();
  } else {
    normal = (c - t).norm();
    up = (id == 2 ? z : r) - c;
    up = up.norm();
  }
  if (!keep_centre) centre = c;
  offset = -normal.dot(centre);
  // The plane opens framing the data: through the current frame's centre as
  // turned above, but holding every frame, not only the current one, so a
  // series much deeper than wide is shown whole. A placed centre stays and the
  // plane grows around it; plane 0 keeps room to be turned (the frame's
  // diagonal) around what it holds.
  const vertex3d middle = hold_frames(keep_centre);
  if (!keep_centre) centre = middle - normal * (middle - centre).dot(normal);
  if (id == 0) {
    width = (long)(width * sqrt2);
    height = (long)(height * sqrt2);
  }
  offset = -normal.dot(centre);
  located = true;
}

vertex3d reslice_info::hold_frames(bool around_centre) {
  vertex3d hi, lo;
  find_reslice_extent(0, res->RES_BUF_FRAMES->read(nullptr) - 1, &hi, &lo);
  vertex3d middle;
  reslice_to_world((hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2, &middle);
  if (around_centre) {
    // The centre is at pixel (width / 2, height / 2): as far on each side as the
    // frames reach on the farther one.
    const double half_x = std::max(hi.x - width / 2.0, width / 2.0 - lo.x);
    const double half_y = std::max(hi.y - height / 2.0, height / 2.0 - lo.y);
    width = (long)(2 * half_x + 2.0);
    height = (long)(2 * half_y + 2.0);
  } else {
    width = (long)(hi.x - lo.x + 2.0);
    height = (long)(hi.y - lo.y + 2.0);
  }
  return middle;
}

void reslice_info::set_reslice_for_min_voxels(bool orient) {
  const matrix16d k = probe_calibration();
  if (orient) {
    const axis_sums s = frame_axis_sums(k);
    // Without a posed frame there is no mean frame to lie parallel to.
    if (s.z.length2() > 0) normal = s.z.norm();
    const vertex3d u = s.y - normal * s.y.dot(normal);
    if (u.length2() > 0) up = u.norm();
  }
  const vertex3d p = hold_frames(false);
  centre = orient ? p : p - normal * (p - centre).dot(normal);
  located = true;
  offset = -normal.dot(centre);
  rebuild(true);
}
