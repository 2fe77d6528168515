/*
 * Places landmarks on a reslice plane for drawing and for picking with the pointer. The transform
 * from plane_transform and the slab from plane_slab are what the two landmark functions take as
 * arguments, so both must come from the same plane and scale. Nothing is kept between calls.
 */
#include "views/logic/reslice_overlays.h"

#include <cmath>

frame_transform plane_transform(const reslice_info &plane, double xscale) {
  // Up cross normal makes right, u, n a right-handed set when up is perpendicular to the normal.
  const vertex3d n = plane.normal.norm(), u = plane.up.norm(), right = u.cross(n);
  // Pixel (0, 0) lies half the image back from the centre: 400 pixels at 0.05 cm give 10 cm along
  // right.
  const vertex3d origin =
      plane.centre - right * (xscale * (double)plane.width / 2) - u * (xscale * (double)plane.height / 2);
  matrix16d to_world;
  to_world.set_x(right).set_y(u).set_z(n).set_t(origin);
  frame_transform t;
  t.to_frame = to_world.invertT();
  t.xscale = t.yscale = xscale;
  return t;
}

double plane_slab(const reslice_info &plane, double xscale) {
  return std::max(plane.slice_half_thickness, std::fabs(xscale) * 0.5);
}

std::vector<landmark_mark> plane_landmark_marks(const landmarks &list, const frame_transform &to_plane, double t,
                                                const plane_landmark_drag &drag, const contour_object *objects,
                                                const image_to_window &map) {
  std::vector<landmark_mark> marks;
  for (const landmark_t &l : list) {
    if (l.kind == LMARK_2D) continue;
    const vertex3d q = to_plane(l.position);
    const double d = std::fabs(q.z);
    const bool surface = l.kind == LMARK_SURFACE;
    // With t = 0.1 a surface landmark 0.5 cm away is kept and another kind is dropped.
    if (!(d < t || (surface && d < 10 * t))) continue;
    vertex2d at{q.x, q.y};
    // Matched by address, so the drag must point into this list; the depth still comes from the
    // stored position.
    if (drag.landmark == &l) at = drag.pos;
    landmark_mark m;
    if (surface) {
      const bool known = objects && l.object >= 0 && l.object < object_records;
      m.colour = known ? lightened_or_darkened(objects[l.object].colour) : rgba_f{1, 1, 1, 1};
      const double radius = d / to_plane.xscale;
      // 37 points at 10 degree steps: the last repeats the first and closes the circle.
      for (int k = 0; k <= 36; ++k) {
        const double a = k * 10 * M_PI / 180;
        m.circle.push_back(map({at.x + radius * std::cos(a), at.y + radius * std::sin(a)}));
      }
    } else if (l.kind == LMARK_SPINE) {
      m.colour = {1, 1, 0.8f, 1};
    } else {
      m.colour = {0, 1, 1, 1};
    }
    m.at = map(at);
    m.label = point_label(l.name, m.at);
    marks.push_back(std::move(m));
  }
  return marks;
}

long plane_landmark_near(const landmarks &list, const frame_transform &to_plane, double t, vertex2d p, double h) {
  for (size_t i = 0; i < list.size(); ++i) {
    const landmark_t &l = list[i];
    if (l.kind == LMARK_2D) continue;
    const vertex3d q = to_plane(l.position);
    // The first match in list order wins, not the nearest, and surface landmarks get no wider slab
    // here.
    if (std::fabs(q.z) < t && (vertex2d(q.x, q.y) - p).length() < h) return (long)i;
  }
  return -1;
}
