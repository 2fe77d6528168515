/*
 * Builds 4x4 column-major matrices for projections, poses and rotations about a line, and
 * multiplies, inverts and takes them apart again. The pose forms of forward and inverse share
 * pose_rotation, and decompose recovers the angles from the same entries, so a change to the sign
 * or order of the angles must be made in both places. The inverses exploit the known shape of
 * their input instead of solving a general system, so each suits only that shape. Results depend
 * only on the arguments and the matrix itself.
 */
#include "core/geometry.h"

#include <cmath>

using geometry::to_degrees;
using geometry::to_radians;

matrix16d &matrix16d::zero() {
  for (double &v : m)
    v = 0.0;
  return *this;
}

matrix16d &matrix16d::identity() {
  zero();
  m[0] = m[5] = m[10] = m[15] = 1.0;
  return *this;
}

// Maps the box to -1..1 on each axis, looking down negative z: z = -near_ becomes -1 and z = -far_
// becomes 1. Opposite bounds must differ, as their differences are divisors.
matrix16d &matrix16d::ortho(double left, double right, double bottom, double top, double near_, double far_) {
  zero();
  m[0] = 2.0 / (right - left);
  m[5] = 2.0 / (top - bottom);
  m[10] = -2.0 / (far_ - near_);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(far_ + near_) / (far_ - near_);
  m[15] = 1.0;
  return *this;
}

matrix16d &matrix16d::frustum(double left, double right, double bottom, double top, double near_, double far_) {
  zero();
  m[0] = 2.0 * near_ / (right - left);
  m[5] = 2.0 * near_ / (top - bottom);
  m[8] = (right + left) / (right - left);
  m[9] = (top + bottom) / (top - bottom);
  m[10] = -(far_ + near_) / (far_ - near_);
  // Makes w' equal to -z, so the later division by w' shrinks distant points. Element 15 must stay
  // 0 for this, as zero() left it.
  m[11] = -1.0;
  m[14] = -2.0 * far_ * near_ / (far_ - near_);
  return *this;
}

// Writes three elements and leaves the column's fourth alone, so the setters keep the bottom row.
static void put3(double *dst, const vertex3d &v) {
  dst[0] = v.x;
  dst[1] = v.y;
  dst[2] = v.z;
}

matrix16d &matrix16d::set_x(const vertex3d &v) { return put3(m + 0, v.norm()), *this; }
matrix16d &matrix16d::set_y(const vertex3d &v) { return put3(m + 4, v.norm()), *this; }
matrix16d &matrix16d::set_z(const vertex3d &v) { return put3(m + 8, v.norm()), *this; }
matrix16d &matrix16d::set_t(const vertex3d &v) { return put3(m + 12, v), *this; }

// The squared length of the quaternion scales the result: length 2 gives axes of length 4. With w
// = z = sqrt(0.5), m[0] is 0 and m[1] is 1, a quarter turn from x to y.
matrix16d &matrix16d::from_quat(double w, double x, double y, double z) {
  m[0] = w * w + x * x - y * y - z * z;
  m[1] = 2.0 * (x * y + w * z);
  m[2] = 2.0 * (x * z - w * y);
  m[4] = 2.0 * (x * y - w * z);
  m[5] = w * w - x * x + y * y - z * z;
  m[6] = 2.0 * (y * z + w * x);
  m[8] = 2.0 * (x * z + w * y);
  m[9] = 2.0 * (y * z - w * x);
  m[10] = w * w - x * x - y * y + z * z;
  m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0;
  m[15] = 1.0;
  return *this;
}

void matrix16d::to_quat(double *w, double *x, double *y, double *z) const {
  // For a rotation this sum is 4*w*w, so the first branch runs when |w| is above about 0.35 and
  // its divisor stays well away from zero.
  const double t = m[0] + m[5] + m[10] + 1.0;
  double qw, qx, qy, qz;
  if (t > 0.5) {
    qw = 0.5 * std::sqrt(t);
    qx = (m[6] - m[9]) / (4.0 * qw);
    qy = (m[8] - m[2]) / (4.0 * qw);
    qz = (m[1] - m[4]) / (4.0 * qw);
  } else {
    // Small trace: divide by the largest of x, y, z instead, for accuracy.
    double s = m[0] + 1.0 - (m[5] + m[10]);
    // Here s is 4*x*x, so x is the divisor once |x| exceeds 0.5; the next test does the same for
    // y.
    if (s > 1.0) {
      qx = 0.5 * std::sqrt(s);
      qy = (m[4] + m[1]) / (4.0 * qx);
      qz = (m[8] + m[2]) / (4.0 * qx);
      qw = (m[6] - m[9]) / (4.0 * qx);
    } else if ((s = m[5] + 1.0 - (m[0] + m[10])) > 1.0) {
      qy = 0.5 * std::sqrt(s);
      qx = (m[4] + m[1]) / (4.0 * qy);
      qz = (m[9] + m[6]) / (4.0 * qy);
      qw = (m[8] - m[2]) / (4.0 * qy);
    } else {
      // With w, x and y all ruled out as small, z*z is at least 0.375 for a unit quaternion, so
      // neither the root nor the division can break down.
      s = m[10] + 1.0 - (m[0] + m[5]);
      qz = 0.5 * std::sqrt(s);
      qx = (m[8] + m[2]) / (4.0 * qz);
      qy = (m[9] + m[6]) / (4.0 * qz);
      qw = (m[1] - m[4]) / (4.0 * qz);
    }
    // The scalar part is kept non-negative (NIfTI quaternions imply it).
    if (qw < 0.0) qw = -qw, qx = -qx, qy = -qy, qz = -qz;
  }
  *w = qw;
  *x = qx;
  *y = qy;
  *z = qz;
}

matrix16d &matrix16d::forward(double x, double y, double z) {
  identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return *this;
}

// The rotation Rz(azimuth)*Ry(elevation)*Rx(roll) into r[0..2], r[4..6], r[8..10].
static void pose_rotation(double *r, double azimuth, double elevation, double roll) {
  // The fourth element of each column is not written; callers fill it. Azimuth 90 with the other
  // angles 0 gives r[0] = 0 and r[1] = 1, turning x onto y.
  const double a = to_radians(azimuth), e = to_radians(elevation), o = to_radians(roll);
  const double ca = std::cos(a), sa = std::sin(a);
  const double ce = std::cos(e), se = std::sin(e);
  const double cr = std::cos(o), sr = std::sin(o);
  r[0] = ca * ce;
  r[1] = sa * ce;
  r[2] = -se;
  r[4] = ca * se * sr - sa * cr;
  r[5] = sa * se * sr + ca * cr;
  r[6] = ce * sr;
  r[8] = ca * se * cr + sa * sr;
  r[9] = sa * se * cr - ca * sr;
  r[10] = ce * cr;
}

matrix16d &matrix16d::forward(double x, double y, double z, double azimuth, double elevation, double roll) {
  pose_rotation(m, azimuth, elevation, roll);
  m[3] = m[7] = m[11] = 0.0;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  m[15] = 1.0;
  return *this;
}

// Reads six consecutive floats in the order x, y, z, azimuth, elevation, roll.
matrix16d &matrix16d::forward(const float *pose) {
  return forward(double(pose[0]), double(pose[1]), double(pose[2]), double(pose[3]), double(pose[4]), double(pose[5]));
}

matrix16d &matrix16d::inverse(double x, double y, double z) { return forward(-x, -y, -z); }

matrix16d &matrix16d::inverse(double x, double y, double z, double azimuth, double elevation, double roll) {
  // The rotation goes to a separate array because it is stored transposed, which inverts a
  // rotation.
  double e[16];
  pose_rotation(e, azimuth, elevation, roll);
  m[0] = e[0], m[1] = e[4], m[2] = e[8];
  m[4] = e[1], m[5] = e[5], m[6] = e[9];
  m[8] = e[2], m[9] = e[6], m[10] = e[10];
  m[3] = m[7] = m[11] = 0.0;
  // The new origin is the old one turned back and negated. For x = 10 and azimuth 90 it is (0, 10,
  // 0), which brings the point (10, 0, 0) to zero.
  m[12] = -(e[0] * x + e[1] * y + e[2] * z);
  m[13] = -(e[4] * x + e[5] * y + e[6] * z);
  m[14] = -(e[8] * x + e[9] * y + e[10] * z);
  m[15] = 1.0;
  return *this;
}

matrix16d &matrix16d::inverse(const float *pose) {
  return inverse(double(pose[0]), double(pose[1]), double(pose[2]), double(pose[3]), double(pose[4]), double(pose[5]));
}

// Updates only the origin, which equals the full product as long as elements 3, 7 and 11 are 0.
matrix16d &matrix16d::translate(const vertex3d &v) {
  m[12] += m[0] * v.x + m[4] * v.y + m[8] * v.z;
  m[13] += m[1] * v.x + m[5] * v.y + m[9] * v.z;
  m[14] += m[2] * v.x + m[6] * v.y + m[10] * v.z;
  return *this;
}

// Transposes the axes, so they must be perpendicular unit vectors: an axis of length 2 would keep
// that length instead of becoming one half.
matrix16d matrix16d::invertT() const {
  matrix16d r;
  r.m[0] = m[0], r.m[1] = m[4], r.m[2] = m[8];
  r.m[4] = m[1], r.m[5] = m[5], r.m[6] = m[9];
  r.m[8] = m[2], r.m[9] = m[6], r.m[10] = m[10];
  r.m[3] = r.m[7] = r.m[11] = 0.0;
  r.m[12] = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
  r.m[13] = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
  r.m[14] = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
  r.m[15] = 1.0;
  return r;
}

matrix16d matrix16d::invertP() const {
  const double *e = m;
  // Determinant of the 2x2 block coupling z and w. x and y are each scaled on their own, so e[0]
  // and e[5] must be nonzero too.
  double d = e[10] * e[15] - e[11] * e[14];
  // A singular depth block would divide by zero; a tiny stand-in keeps the
  // result finite.
  if (d == 0.0) d = 1e-10;
  matrix16d r;
  r.zero();
  r.m[0] = 1.0 / e[0];
  r.m[5] = 1.0 / e[5];
  r.m[8] = (e[11] * e[12] - e[15] * e[8]) / (e[0] * d);
  r.m[9] = (e[11] * e[13] - e[15] * e[9]) / (e[5] * d);
  r.m[10] = e[15] / d;
  r.m[11] = -e[11] / d;
  r.m[14] = -e[14] / d;
  r.m[15] = e[10] / d;
  r.m[12] = (e[8] * e[14] - e[10] * e[12]) / (e[0] * d);
  r.m[13] = (e[9] * e[14] - e[10] * e[13]) / (e[5] * d);
  return r;
}

// acos with the ratio clamped: at or beyond -1 gives pi, at or beyond 1 gives 0.
static double clamped_acos(double ratio) {
  // Rounding can push a cosine slightly past 1, where acos would return NaN.
  if (ratio <= -1.0) return geometry::pi;
  if (ratio >= 1.0) return 0.0;
  return std::acos(ratio);
}

void matrix16d::decompose(double *x, double *y, double *z, double *azimuth, double *elevation, double *roll) const {
  const double *e = m;
  *x = e[12];
  *y = e[13];
  *z = e[14];
  // At the two gimbal positions azimuth and roll turn about the same axis; the
  // azimuth is folded into the roll.
  if (e[2] < -0.99999999) {
    // A product of transforms can leave e8 a rounding step beyond 1.
    double r = clamped_acos(e[8]);
    // With the azimuth at zero, e[8] is the cosine and e[4] the sine of the roll; acos loses the
    // sign, which e[4] restores. Azimuth 30 and roll 50 come back as roll 20.
    if ((std::sin(r) > 0.0) != (e[4] > 0.0)) r = -r;
    *elevation = 90.0;
    *azimuth = 0.0;
    *roll = to_degrees(r);
    return;
  }
  if (e[2] > 0.99999999) {
    double r = clamped_acos(e[5]);
    // At this end e[4] is minus the sine, hence the reversed comparison, and the angles add up:
    // azimuth 30 and roll 50 come back as roll 80.
    if ((std::sin(r) < 0.0) != (e[4] > 0.0)) r = -r;
    *elevation = -90.0;
    *azimuth = 0.0;
    *roll = to_degrees(r);
    return;
  }
  // The early returns keep e[2] away from 1 and -1, so the cosine below is positive and can be
  // divided by.
  const double el = std::asin(-e[2]);
  const double c = std::cos(el);
  double az = clamped_acos(e[0] / c);
  // sin(pi) in doubles is a small positive number, so an azimuth of 180 stays
  // +180 unless e1 says otherwise.
  if ((std::sin(az) * c > 0.0) != (e[1] > 0.0)) az = -az;
  double r = clamped_acos(e[10] / c);
  if ((c * std::sin(r) > 0.0) != (e[6] > 0.0)) r = -r;
  *azimuth = to_degrees(az);
  *elevation = to_degrees(el);
  *roll = to_degrees(r);
}

// Each result column is this matrix applied to the same column of o. Writing to a separate matrix
// lets an operand be multiplied by itself or assigned the result.
matrix16d matrix16d::operator*(const matrix16d &o) const {
  matrix16d r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r.m[4 * c + row] = m[row] * o.m[4 * c] + m[4 + row] * o.m[4 * c + 1] + m[8 + row] * o.m[4 * c + 2] +
                         m[12 + row] * o.m[4 * c + 3];
  return r;
}

matrix16d &matrix16d::around_axis(const vertex3d &p1, const vertex3d &p2, double angle) {
  // Set first so that a zero angle or coinciding points return the identity, and so the bottom row
  // is already right below.
  identity();
  const double a = to_radians(angle);
  if (a == 0.0) return *this;
  vertex3d d = p2 - p1;
  if (d.length2() == 0.0) return *this;
  d = d.norm();
  const double x = d.x, y = d.y, z = d.z;
  const double c = std::cos(a), s = std::sin(a), k = 1.0 - c;
  // Rodrigues' formula, which needs the unit direction. Swapping p1 and p2 reverses the turn.
  m[0] = x * x * k + c;
  m[1] = x * y * k + z * s;
  m[2] = x * z * k - y * s;
  m[4] = x * y * k - z * s;
  m[5] = y * y * k + c;
  m[6] = y * z * k + x * s;
  m[8] = x * z * k + y * s;
  m[9] = y * z * k - x * s;
  m[10] = z * z * k + c;
  // Every point of the axis stays where it is.
  m[12] = p1.x - (m[0] * p1.x + m[4] * p1.y + m[8] * p1.z);
  m[13] = p1.y - (m[1] * p1.x + m[5] * p1.y + m[9] * p1.z);
  m[14] = p1.z - (m[2] * p1.x + m[6] * p1.y + m[10] * p1.z);
  return *this;
}

vertex3d vertex3d::intersect(const vertex3d &d, const matrix16d &frame) const {
  const double *f = frame.m;
  const double dv[3] = {d.x, d.y, d.z};
  const double u[3] = {f[0], f[1], f[2]};
  const double v[3] = {f[4], f[5], f[6]};
  const double r[3] = {x - f[12], y - f[13], z - f[14]};
  // a*U + b*V - t*d = P - O, per component. The component where d is largest
  // eliminates t; the other two leave a 2x2 system in a and b.
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  // The chosen component is at least as large as the others, ties included, so dv[k] is zero only
  // for a zero direction.
  int k;
  if (ax > ay && ax > az)
    k = 0;
  else if (az > ay)
    k = 2;
  else
    k = 1;
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  const double qi = dv[i] / dv[k], qj = dv[j] / dv[k];
  const double a1 = u[i] - qi * u[k], b1 = v[i] - qi * v[k], c1 = r[i] - qi * r[k];
  const double a2 = u[j] - qj * u[k], b2 = v[j] - qj * v[k], c2 = r[j] - qj * r[k];
  const double b = (a1 * c2 - a2 * c1) / (a1 * b2 - a2 * b1);
  // Divides by the larger coefficient, since one of the two can be zero. From (3, 4, 10) along (0,
  // 0, -1) onto the identity frame, b is 4, a is 3 and t is 10.
  const double a = std::fabs(a1) >= std::fabs(a2) ? (c1 - b1 * b) / a1 : (c2 - b2 * b) / a2;
  const double t = (a * u[k] + b * v[k] - r[k]) / dv[k];
  return {a, b, t};
}
