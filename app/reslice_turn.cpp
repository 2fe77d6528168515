/*
 * Sets a plane's normal, centre, up and offset together, raising RESLICE only after they agree.
 */
#include "app/reslice_turn.h"

#include "resources/res_catalogue.h"

void set_reslice_plane_position(reslice_info &plane, const vertex3d &normal, const vertex3d &centre, const vertex3d &up,
                                bool raise) {
  const vertex3d n = normal.norm();
  vertex3d u = (up - n * up.dot(n)).norm();
  if (u.length2() == 0.0) u = plane.up; // an up along the normal keeps the old one
  plane.normal = n;
  plane.centre = centre;
  plane.up = u;
  // Normal (0,0,2) with centre (0,0,5) gives n (0,0,1) and offset -5.
  plane.offset = -n.dot(centre);
  plane.located = true;
  if (raise && res) res->RESLICE->write(plane.id, -2, -2, -2);
}
