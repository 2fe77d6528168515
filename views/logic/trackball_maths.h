#pragma once
// The quaternion virtual trackball: mouse points lifted onto a sphere of radius
// 10 joined to a hyperbolic sheet, in a view spanning -11 to 11, two lifted
// points giving a rotation, and rotations composed with a renormalisation every
// 98th composition of the process.

#include "core/geometry.h"

// The toolkit's key codes the plane widgets act on.
enum : int { key_tab = 9, key_left = 314, key_up = 315, key_right = 316, key_down = 317 };

// Vector part x, y, z, then the scalar w.
struct quat_t {
  double x = 0, y = 0, z = 0, w = 1;
};

// The height of (x, y) on the trackball of radius r: the sphere inside r/sqrt(2),
// the sheet t*t/d (t = r/sqrt(2)) outside.
double tb_project_to_sphere(double r, double x, double y);
// The rotation a drag from p1 to p2 makes on the trackball of radius 10; the
// identity when the points are equal.
quat_t trackquats(double p1x, double p1y, double p2x, double p2y);
// The rotation by phi radians about the axis (unnormalised when of length 0).
quat_t axis_to_quat(vertex3d axis, double phi);
// q1 followed by q2; every 98th call divides the result by the sum of the squares
// of its components.
quat_t add_quats(quat_t q1, quat_t q2);
// Divides each component by the sum of the squares (when above 0).
void normalize_quat(quat_t &q);
// The compositions since the last renormalisation, shared by every trackball.
int &add_quats_count();

// Client pixel (px, py) of a w x h widget in trackball units, y upwards.
vertex2d trackball_units(int px, int py, int w, int h);

// The increment of an arrow key turning by `degrees`: Up/Down about x, Left/Right
// about y, with Shift all four about z. `key` is one of the arrow key codes.
quat_t trackball_key_increment(int key, bool shift, long degrees);

// The plane's normal and up vector after turning by increment q as seen through
// a view whose world-to-eye matrix is `view`: V^-1 R V with R the transpose of
// q's rotation and V the view's rotation part.
struct plane_axes {
  vertex3d normal, up;
};
plane_axes turn_by_increment(const plane_axes &plane, const quat_t &q, const matrix16d &view);
