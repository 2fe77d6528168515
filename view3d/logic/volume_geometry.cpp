/*
 * Computes, from plain values, which part of a volume is drawn and how slices or rays pass through
 * it. The sphere, crop plane and draw box are in texture coordinates, where one unit spans a
 * different length on each axis, so lengths are rescaled by the extents. A landmark sphere feeds
 * the draw box through the sign and size of its r. The square template is meant to be shifted per
 * slice and cut by the polygon clipper, which numbers box corners as the exit-face search does. No
 * state is kept between calls.
 */
#include "view3d/logic/volume_geometry.h"

#include <algorithm>
#include <cmath>

volume_sphere landmark_sphere(const vertex3d &centre, double radius_setting, bool invert, double ex, double ey,
                              double ez) {
  volume_sphere s;
  s.centre = centre;
  // A negative r marks an inverted sphere, and the sign carries into the radius of each axis.
  s.r = radius_setting * 0.0141 * (invert ? -1 : 1);
  // r is a fraction of the x extent, so the other axes are rescaled to the same length: with ex
  // 20, ey 10 and r 0.1, the y radius is 0.2, and both are 2 units long.
  s.radius = vertex3d(s.r, s.r * ex / ey, s.r * ex / ez);
  return s;
}

std::array<double, 4> reslice_crop_plane(const vertex3d &n, double o, const matrix16d &V, double ex, double ey,
                                         double ez) {
  // One texture unit along x moves ex along V's x axis, hence the factors. With n along that axis,
  // ex 20, no translation and o = -5, the plane becomes (1, 0, 0, 0.25), a quarter of the way
  // across.
  const double a = n.dot(V.get_x()) * ex, b = n.dot(V.get_y()) * ey, c = n.dot(V.get_z()) * ez;
  const double l = std::sqrt(a * a + b * b + c * c);
  // A zero normal gives 0 ≤ 1, which holds everywhere, so nothing is cut away.
  if (l == 0) return {0, 0, 0, 1};
  // (a, b, c)·t − d is the signed distance of the world point of t from the
  // plane, scaled; the side against the normal (negative) is kept.
  return {a / l, b / l, c / l, -(n.dot(V.get_t()) + o) / l};
}

volume_box draw_box(const volume_box &crop, bool narrow, const volume_box &visible, const volume_sphere &sphere) {
  volume_box b = crop;
  if (!narrow) return b;
  auto meet = [&b](const vertex3d &lo, const vertex3d &hi) {
    b.lo = vertex3d(std::max(b.lo.x, lo.x), std::max(b.lo.y, lo.y), std::max(b.lo.z, lo.z));
    b.hi = vertex3d(std::min(b.hi.x, hi.x), std::min(b.hi.y, hi.y), std::min(b.hi.z, hi.z));
  };
  meet(visible.lo, visible.hi);
  // An inverted sphere (r below 0) keeps the outside, which its bounding box cannot limit, and 100
  // means no landmark. The factor 1.2 leaves a margin around the surface.
  if (sphere.r > 0 && sphere.r < 100) meet(sphere.centre - sphere.radius * 1.2, sphere.centre + sphere.radius * 1.2);
  // A box narrowed to nothing slices nothing.
  b.hi = vertex3d(std::max(b.hi.x, b.lo.x), std::max(b.hi.y, b.lo.y), std::max(b.hi.z, b.lo.z));
  return b;
}

slice_range depth_range(const std::vector<vertex3d> &points, const vertex3d &p0, const vertex3d &m, double step) {
  slice_range r;
  for (const vertex3d &q : points) {
    // Dividing by m.z turns the distance along m into the shift along eye z that carries the plane
    // from p0 to q, so m.z must not be 0.
    const double d = (q - p0).dot(m) / m.z;
    r.low = std::min(r.low, d);
    r.high = std::max(r.high, d);
  }
  if (step > 0 && r.high >= r.low) {
    // The excess is split evenly between both ends: 0 to 1 with step 0.3 needs 4 steps, so the
    // range becomes -0.1 to 1.1. With no points, high stays below low and this is skipped.
    const double span = r.high - r.low, n = std::ceil(span / step), extra = (n * step - span) / 2;
    r.low -= extra;
    r.high += extra;
  }
  return r;
}

void clip_poly_to_cube(const vertex3d corners[8], std::vector<vertex3d> poly, const vertex3d &offset,
                       std::vector<vertex3d> *result) {
  result->clear();
  if (poly.size() < 3) return;
  for (vertex3d &p : poly)
    p += offset;
  for (int f = 0; f < 6; ++f) {
    const int axis = f % 3;
    // Faces 0 to 2 pass through corner 0 and faces 3 to 5 through corner 7, with normals pointing
    // inwards. Using an edge as the normal requires a box with perpendicular edges.
    vertex3d normal = corners[1 << axis] - corners[0];
    vertex3d through = corners[0];
    if (f >= 3) normal = -normal, through = corners[7];
    const double k = normal.dot(through);
    std::vector<vertex3d> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const vertex3d &s = poly[(i + n - 1) % n], &q = poly[i];
      const double ds = normal.dot(s) - k, dq = normal.dot(q) - k;
      if (ds > 0) out.push_back(s);
      // The signs differ, so the divisor is never 0. With ds 3 and dq -1 the crossing is (3q + s)
      // / 4, three quarters of the way from s to q.
      if ((ds > 0) != (dq > 0)) out.push_back((q * ds - s * dq) / (ds - dq));
    }
    poly = std::move(out);
    if (poly.size() < 3) break;
  }
  *result = std::move(poly);
}

std::vector<vertex3d> slice_square(const vertex3d &m, double h) {
  // m must not be parallel to the y axis, or the cross product has no direction to normalise.
  const vertex3d u1 = m.cross(vertex3d(0, 1, 0)).norm(), u2 = u1.cross(m);
  return {(u1 + u2) * h, (u1 - u2) * h, (-u1 - u2) * h, (u2 - u1) * h};
}

// Divides the adjugate by the determinant. Row or column storage makes no difference, as
// transposing a matrix transposes its inverse.
matrix16d invert_matrix(const matrix16d &a) {
  const double *m = a.m;
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Only an exact 0 counts as singular; a nearly singular matrix is still divided.
  if (det == 0) return matrix16d();
  for (double &v : inv)
    v /= det;
  return matrix16d(inv);
}

std::vector<std::array<vertex3d, 4>> box_exit_faces(const vertex3d corners[8], bool perspective) {
  // Neighbouring indices differ in one bit, so each face is walked along its edges and never
  // across a diagonal.
  static const int faces[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  vertex3d centre(0, 0, 0);
  for (int i = 0; i < 8; ++i)
    centre = centre + corners[i] / 8.0;
  std::vector<std::array<vertex3d, 4>> out;
  for (const auto &f : faces) {
    const std::array<vertex3d, 4> q = {corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]};
    vertex3d n = (q[1] - q[0]).cross(q[3] - q[0]);
    // Turning the normal away from the centre makes the test independent of corner order and of
    // mirrored boxes.
    if (n.dot(q[0] - centre) < 0) n = n * -1.0;
    // A box flattened along an axis has faces without area, which have no side to test.
    if (n.length() == 0) continue;
    // Leaving through this face: the viewer lies on its inner side.
    const bool exit = perspective ? n.dot(q[0]) > 0 : n.z < 0;
    if (exit) out.push_back(q);
  }
  return out;
}

// The cap of four voxels limits only the pixel term: with k 0.5 and h 0.1, pixels of 0.01, 0.2 and
// 1 give steps of 0.05, 0.2 and 0.4.
double screen_step(double k, double h, double pixel) { return std::max(k * h, std::min(pixel, 4 * h)); }
