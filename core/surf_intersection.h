#pragma once
// A point of a curve drawn on a surface. The curve operations read only the
// position, its first three doubles (centimetres); the surface code adds its
// own fields after them and the curve code copies whole records.

struct surf_intersection_t {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  // Unit surface normal at the point.
  double nx = 0.0;
  double ny = 0.0;
  double nz = 0.0;
  // The surface triangle the point lies on; 0 for points read from a file.
  long triangle = 0;
};
