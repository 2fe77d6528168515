/*
 * Turns drags and arrow keys into incremental quaternions, composes them, and applies an increment
 * to a plane's axes. Compositions share one process-wide count, which decides when a result is
 * renormalised, so a caller's result depends slightly on other callers' activity.
 */
#include "views/logic/trackball_maths.h"

#include <algorithm>
#include <cmath>

double tb_project_to_sphere(double r, double x, double y) {
  const double d = std::sqrt(x * x + y * y);
  // Sphere and sheet meet at this radius with equal height: about 7.07 for r = 10.
  if (d < r * 0.7071067811865476) return std::sqrt(r * r - d * d);
  const double t = r / 1.4142135623730951;
  return t * t / d;
}

quat_t trackquats(double p1x, double p1y, double p2x, double p2y) {
  if (p1x == p2x && p1y == p2y) return {};
  const double r = 10;
  const vertex3d p1(p1x, p1y, tb_project_to_sphere(r, p1x, p1y));
  const vertex3d p2(p2x, p2y, tb_project_to_sphere(r, p2x, p2y));
  vertex3d axis = p2.cross(p1);
  // Points far out on the sheet can lie more than 2r apart; unclamped, asin would return NaN.
  const double t = std::clamp((p1 - p2).length() / (2 * r), -1.0, 1.0);
  const double phi = 2 * std::asin(t);
  axis = axis.norm();
  const double s = std::sin(phi / 2);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(phi / 2)};
}

quat_t axis_to_quat(vertex3d axis, double phi) {
  const vertex3d a = axis.norm() * std::sin(phi / 2);
  return {a.x, a.y, a.z, std::cos(phi / 2)};
}

int &add_quats_count() {
  static int count = 0;
  return count;
}

void normalize_quat(quat_t &q) {
  const double sum = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Written this way round, the test also turns away a NaN sum.
  if (!(sum > 0)) return;
  q.x /= sum;
  q.y /= sum;
  q.z /= sum;
  q.w /= sum;
}

quat_t add_quats(quat_t q1, quat_t q2) {
  const vertex3d v1(q1.x, q1.y, q1.z), v2(q2.x, q2.y, q2.z);
  // This is the product q2 q1; swapping the operands of the cross product would reverse the order
  // of the rotations.
  const vertex3d v = v1 * q2.w + v2 * q1.w + v2.cross(v1);
  quat_t out{v.x, v.y, v.z, q1.w * q2.w - v1.dot(v2)};
  int &count = add_quats_count();
  if (++count > 97) {
    count = 0;
    normalize_quat(out);
  }
  return out;
}

vertex2d trackball_units(int px, int py, int w, int h) {
  // Pixel 0 gives -11 across and +11 up; pixel w or h gives the opposite edge.
  return {(2.0 * px - w) * 11.0 / w, (h - 2.0 * py) * 11.0 / h};
}

quat_t trackball_key_increment(int key, bool shift, long degrees) {
  const double rho = (double)degrees * geometry::pi / 180.0;
  double ax = 0, ay = 0, az = 0;
  const bool up = key == key_up, down = key == key_down, left = key == key_left;
  if (shift)
    az = up || left ? -rho : rho;
  else if (up || down)
    ax = up ? rho : -rho;
  else
    ay = left ? rho : -rho;
  const quat_t qx{std::sin(ax / 2), 0, 0, std::cos(ax / 2)};
  const quat_t qy{0, std::sin(ay / 2), 0, std::cos(ay / 2)};
  const quat_t qz{0, 0, std::sin(az / 2), std::cos(az / 2)};
  // Two of the three are identities, so their order does not matter, but each key press advances
  // the shared count by two.
  return add_quats(add_quats(qy, qx), qz);
}

plane_axes turn_by_increment(const plane_axes &plane, const quat_t &q, const matrix16d &view) {
  matrix16d r;
  // Negating w alone gives the inverse rotation, since q and -q turn alike.
  r.from_quat(-q.w, q.x, q.y, q.z);
  matrix16d v = view;
  v.set_t({0, 0, 0});
  const matrix16d w = v.invertT() * r * v;
  // Directions: the rotation alone (w carries no translation).
  plane_axes out;
  // Only the normal is brought back to unit length.
  out.normal = (w * plane.normal).norm();
  out.up = w * plane.up;
  return out;
}
