#pragma once
// Where the volume's slices go: the box of the data that is drawn (crop box,
// visible voxels, landmark sphere), the reslice plane that cuts it, the depth
// range and spacing of the slices facing the viewer, and the clipping of each
// slice polygon to the box. Texture coordinates run 0..1 over the data.

#include "core/geometry.h"

#include <array>
#include <vector>

struct volume_box {
  vertex3d lo, hi;
};

// A landmark sphere in texture coordinates: its centre and its radius vector
// (one radius per axis, negative when only the outside is kept). Without a
// landmark r is 100, which keeps everything.
struct volume_sphere {
  vertex3d centre{0.5, 0.5, 0.5};
  double r = 100;
  vertex3d radius{100, 100, 100};
};

// `radius_setting` is RES_VOLUME_LANDMARK_RADIUS; ex, ey, ez the data extents.
volume_sphere landmark_sphere(const vertex3d &centre, double radius_setting, bool invert, double ex, double ey,
                              double ez);

// The plane (a, b, c, d) in texture coordinates that keeps a·t ≤ d, from a
// reslice plane with unit normal n and constant o (n·p + o = 0) and the volume to
// world transform V.
std::array<double, 4> reslice_crop_plane(const vertex3d &n, double o, const matrix16d &V, double ex, double ey,
                                         double ez);

// The box that is sliced: the crop box (fractions), narrowed to the visible box
// and to the sphere's box when `narrow`, with z still as a fraction of the frames.
volume_box draw_box(const volume_box &crop, bool narrow, const volume_box &visible, const volume_sphere &sphere);
// Frame fraction to texture z for nz frames.
inline double texture_z(double z, long nz) { return z * double(nz - 1) / double(nz) + 0.5 / double(nz); }

// Depths along the slicing normal m (eye space, grows towards the viewer) of the
// points, from p0: low and high, widened to a whole number of steps.
struct slice_range {
  double low = 1e10, high = -1e10;
};
slice_range depth_range(const std::vector<vertex3d> &points, const vertex3d &p0, const vertex3d &m, double step);

// Sutherland–Hodgman against the six faces of a box given by its eight corners
// (index bits: 1 along the first edge, 2 the second, 4 the third). The polygon is
// moved by `offset` first; a point exactly on a face is outside.
void clip_poly_to_cube(const vertex3d corners[8], std::vector<vertex3d> poly, const vertex3d &offset,
                       std::vector<vertex3d> *result);

// The square slice template of half-size h perpendicular to the unit vector m.
std::vector<vertex3d> slice_square(const vertex3d &m, double h);

// Inverse of a general 4x4 transform (the identity for a singular one).
matrix16d invert_matrix(const matrix16d &a);

// The faces of a box (corners as for clip_poly_to_cube, in eye space) through
// which the viewer's rays leave it: with a perspective view (eye at the origin)
// the faces whose plane has the eye on its inner side, with an orthographic view
// (looking along −z) those facing away from +z. Every pixel that sees the box is
// covered by exactly one of them, which is where a ray cast starts its march back
// to the front. Each face is four corners in order around it.
std::vector<std::array<vertex3d, 4>> box_exit_faces(const vertex3d corners[8], bool perspective);

// The eye-space depth step between samples along a ray or between slices: k
// voxels of size h, but no finer than the eye-space size of one pixel of the
// target where the volume lies (more samples than pixels show nothing more),
// while never more than four voxels.
double screen_step(double k, double h, double pixel);
