/*
 * Builds a matrix from a frame's row and column directions, their cross product and its position
 * scaled to cm, then decomposes it into the pose, falling back on the slice location when no
 * position is known.
 */
#include "volume/dicom_pose.h"

#include "core/geometry.h"

namespace {

vertex3d v3(const dicom_vec3 &v) { return {v.x, v.y, v.z}; }

// The list must hold at least one entry, as front() is undefined on an empty one.
template <class T> const T &nth_or_first(const std::vector<T> &list, long index) {
  return index >= 0 && (size_t)index < list.size() ? list[(size_t)index] : list.front();
}

} // namespace

dicom_pose_kind dicom_frame_pose(const dicom_header &h, long index, float pose[6]) {
  if (!h.position_known || h.positions.empty()) {
    if (!h.slice_location_known) return dicom_pose_kind::none;
    const float p[6] = {0, 0, (float)(-(h.slice_location / 10)), 0, 0, 0};
    for (int i = 0; i < 6; i++)
      pose[i] = p[i];
    return dicom_pose_kind::slice_location;
  }
  const bool multi = h.multi_frame;
  vertex3d position = v3(multi ? nth_or_first(h.positions, index) : h.positions.back());
  vertex3d row{1, 0, 0}, col{0, 1, 0};
  if (h.orientation_known) {
    if (multi && !h.row_dirs.empty()) {
      row = v3(nth_or_first(h.row_dirs, index));
      col = v3(nth_or_first(h.col_dirs, index));
    } else {
      row = v3(h.row_dir);
      col = v3(h.col_dir);
    }
  } else {
    // Keeps the sign of the slice-location pose above, where a location of 50 gives z = -5.
    position.z = -position.z;
  }
  matrix16d m;
  m.set_x(row);
  m.set_y(col);
  m.set_z(row.cross(col));
  m.set_t(position * 0.1);
  if (multi && index >= 0 && (size_t)index >= h.positions.size()) {
    // Frames without a position of their own lie along the normal.
    double spacing = h.frame_offset_spacing != 0 ? h.frame_offset_spacing : h.slice_thickness;
    // The translation is still the first position here, so the full index counts: frame 3 at a
    // spacing of 5 mm lies 1.5 cm along the normal from it.
    m.set_t(m.get_t() + m.get_z() * (spacing / 10 * (double)index));
  }
  double x, y, z, az, el, ro;
  m.decompose(&x, &y, &z, &az, &el, &ro);
  pose[0] = (float)x;
  pose[1] = (float)y;
  pose[2] = (float)z;
  pose[3] = (float)az;
  pose[4] = (float)el;
  pose[5] = (float)ro;
  return dicom_pose_kind::oriented;
}
