#pragma once
// The small value types that every subsystem shares: points in a frame (pixels),
// points in the world (centimetres) and 4x4 transforms. None of the operations
// allocates, fails or keeps state; they run per pixel and per vertex.

#include <cmath>
#include <cstdint>

struct matrix16d;

// A pixel position or neighbour offset: column and row (and, for vertex3s, a
// step between frames) as signed 16-bit integers, so long pixel lists stay small.
struct vertex2s {
  int16_t x = 0;
  int16_t y = 0;
  constexpr bool operator==(const vertex2s &o) const = default;
};

struct vertex3s {
  int16_t x = 0;
  int16_t y = 0;
  int16_t z = 0;
  constexpr bool operator==(const vertex3s &o) const = default;
};

// A point or vector in a frame, in pixels (x to the right, y down).
struct vertex2d {
  double x = 0.0;
  double y = 0.0;

  constexpr vertex2d() = default;
  constexpr vertex2d(double x_, double y_) : x(x_), y(y_) {}

  constexpr vertex2d operator+(const vertex2d &o) const { return {x + o.x, y + o.y}; }
  constexpr vertex2d operator-(const vertex2d &o) const { return {x - o.x, y - o.y}; }
  constexpr vertex2d operator-() const { return {-x, -y}; }
  constexpr vertex2d operator*(double s) const { return {x * s, y * s}; }
  constexpr vertex2d operator/(double s) const { return {x / s, y / s}; }
  constexpr vertex2d &operator+=(const vertex2d &o) { return x += o.x, y += o.y, *this; }
  constexpr vertex2d &operator-=(const vertex2d &o) { return x -= o.x, y -= o.y, *this; }
  constexpr vertex2d &operator*=(double s) { return x *= s, y *= s, *this; }
  constexpr bool operator==(const vertex2d &o) const = default;

  constexpr double dot(const vertex2d &o) const { return x * o.x + y * o.y; }
  // z of the 3-D cross product of the two vectors.
  constexpr double cross(const vertex2d &o) const { return x * o.y - y * o.x; }
  constexpr double length2() const { return x * x + y * y; }
  double length() const { return std::sqrt(length2()); }
  // The vector divided by its length; a zero vector comes back unchanged.
  vertex2d norm() const {
    const double l = length();
    return l == 0.0 ? *this : vertex2d(x / l, y / l);
  }
};

constexpr vertex2d operator*(double s, const vertex2d &v) { return v * s; }

// A point or vector in the world, in centimetres; also eigenvalue triples and
// the (a, b, t) answer of intersect.
struct vertex3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr vertex3d() = default;
  constexpr vertex3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  constexpr vertex3d operator+(const vertex3d &o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr vertex3d operator-(const vertex3d &o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr vertex3d operator-() const { return {-x, -y, -z}; }
  constexpr vertex3d operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr vertex3d operator/(double s) const { return {x / s, y / s, z / s}; }
  constexpr vertex3d &operator+=(const vertex3d &o) { return x += o.x, y += o.y, z += o.z, *this; }
  constexpr vertex3d &operator-=(const vertex3d &o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
  constexpr vertex3d &operator*=(double s) { return x *= s, y *= s, z *= s, *this; }
  constexpr bool operator==(const vertex3d &o) const = default;

  constexpr double dot(const vertex3d &o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr vertex3d cross(const vertex3d &o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr double length2() const { return x * x + y * y + z * z; }
  double length() const { return std::sqrt(length2()); }
  // The vector divided by its length; a zero vector comes back unchanged.
  vertex3d norm() const {
    const double l = length();
    return l == 0.0 ? *this : vertex3d(x / l, y / l, z / l);
  }

  // Meets the line through this point with direction d with the plane spanned by
  // the frame's x and y axes through its origin; returns (a, b, t) with
  // P + t*d = O + a*U + b*V. A direction parallel to the plane gives inf or NaN.
  vertex3d intersect(const vertex3d &d, const matrix16d &frame) const;
};

constexpr vertex3d operator*(double s, const vertex3d &v) { return v * s; }

// A 4x4 transform of doubles, column-major (element 4*c + r is row r of column c),
// as OpenGL takes it: elements 0-2, 4-6, 8-10 are the frame's axes and 12-14 its
// origin. Points are column vectors multiplied from the right, so A*B applies B
// first. Builders overwrite all sixteen elements and return the matrix.
struct matrix16d {
  double m[16];

  // The identity, so a fresh matrix is always a valid transform.
  matrix16d() { identity(); }
  // Sixteen values in storage order.
  explicit matrix16d(const double *values) {
    for (int i = 0; i < 16; ++i)
      m[i] = values[i];
  }

  double &operator[](int i) { return m[i]; }
  double operator[](int i) const { return m[i]; }

  matrix16d &zero();
  matrix16d &identity();
  matrix16d &ortho(double left, double right, double bottom, double top, double near_, double far_);
  matrix16d &frustum(double left, double right, double bottom, double top, double near_, double far_);

  // Axis setters write the unit vector (a zero vector as it is); set_t writes the
  // translation as given. Nothing else changes.
  matrix16d &set_x(const vertex3d &v);
  matrix16d &set_y(const vertex3d &v);
  matrix16d &set_z(const vertex3d &v);
  matrix16d &set_t(const vertex3d &v);
  vertex3d get_x() const { return {m[0], m[1], m[2]}; }
  vertex3d get_y() const { return {m[4], m[5], m[6]}; }
  vertex3d get_z() const { return {m[8], m[9], m[10]}; }
  vertex3d get_t() const { return {m[12], m[13], m[14]}; }

  // Rotation of a unit quaternion (scalar part first), taken without normalising.
  matrix16d &from_quat(double w, double x, double y, double z);
  // The unit quaternion of the rotation part, scalar part never negative.
  void to_quat(double *w, double *x, double *y, double *z) const;

  // Poses: x, y, z in centimetres, azimuth, elevation, roll in degrees; the
  // transform is T(x,y,z)*Rz(azimuth)*Ry(elevation)*Rx(roll).
  matrix16d &forward(double x, double y, double z);
  matrix16d &forward(double x, double y, double z, double azimuth, double elevation, double roll);
  matrix16d &forward(const float *pose);
  matrix16d &inverse(double x, double y, double z);
  matrix16d &inverse(double x, double y, double z, double azimuth, double elevation, double roll);
  matrix16d &inverse(const float *pose);

  // this = this*T(v): moves the origin along the frame's own axes.
  matrix16d &translate(const vertex3d &v);
  // Inverse of a rigid transform; this matrix is unchanged.
  matrix16d invertT() const;
  // Inverse of a matrix shaped like ortho or frustum; this matrix is unchanged.
  matrix16d invertP() const;
  // Splits a rigid transform into its pose (angles in degrees).
  void decompose(double *x, double *y, double *z, double *azimuth, double *elevation, double *roll) const;

  matrix16d operator*(const matrix16d &o) const;

  // The rotation by angle degrees (right-handed) about the line from p1 to p2.
  matrix16d &around_axis(const vertex3d &p1, const vertex3d &p2, double angle);
};

// Transforms a point (w = 1); divides by w' when |w'| > 0. A point with z exactly 0
// (every frame pixel) skips the third column.
inline vertex3d operator*(const matrix16d &a, const vertex3d &p) {
  const double *e = a.m;
  double x, y, z, w;
  if (p.z == 0.0) {
    x = e[0] * p.x + e[4] * p.y + e[12];
    y = e[1] * p.x + e[5] * p.y + e[13];
    z = e[2] * p.x + e[6] * p.y + e[14];
    w = e[3] * p.x + e[7] * p.y + e[15];
  } else {
    x = e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12];
    y = e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13];
    z = e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14];
    w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
  }
  // A rigid transform gives w' = 1 exactly; dividing by 1 would change nothing.
  if (w == 1.0 || !(std::fabs(w) > 0.0)) return {x, y, z};
  return {x / w, y / w, z / w};
}

namespace geometry {
constexpr double pi = 3.141592653589793;
constexpr double deg_per_rad = 57.29577951308232;
constexpr double to_radians(double degrees) { return degrees * pi / 180.0; }
constexpr double to_degrees(double radians) { return radians * deg_per_rad; }
} // namespace geometry
