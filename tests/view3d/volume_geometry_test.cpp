// Where the volume's slices go: clipping slice polygons to the draw box, the
// landmark sphere, the reslice crop plane, the draw box and the slice range.

#include "view3d/logic/volume_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The unit cube's corners by the index bits x = 1, y = 2, z = 4.
void unit_cube(vertex3d c[8]) {
  for (int i = 0; i < 8; ++i)
    c[i] = vertex3d(i & 1, i & 2 ? 1 : 0, i & 4 ? 1 : 0);
}

} // namespace

TEST(volume_geometry, clipping_keeps_inner_triangles_and_cuts_squares_to_the_section) {
  vertex3d cube[8];
  unit_cube(cube);
  std::vector<vertex3d> out;
  const std::vector<vertex3d> inside = {{0.2, 0.2, 0.5}, {0.8, 0.3, 0.5}, {0.5, 0.7, 0.6}};
  clip_poly_to_cube(cube, inside, vertex3d(0, 0, 0), &out);
  EXPECT_EQ(out, inside);

  // A large square through the centre, parallel to the z faces, moved there by the offset.
  const std::vector<vertex3d> square = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
  clip_poly_to_cube(cube, square, vertex3d(0, 0, 0.5), &out);
  ASSERT_EQ(out.size(), 4u);
  for (const vertex3d &p : out) {
    EXPECT_NEAR(p.z, 0.5, 1e-12);
    EXPECT_TRUE(std::fabs(p.x) < 1e-12 || std::fabs(p.x - 1) < 1e-12) << p.x;
    EXPECT_TRUE(std::fabs(p.y) < 1e-12 || std::fabs(p.y - 1) < 1e-12) << p.y;
  }
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j)
      EXPECT_FALSE(out[i] == out[j]);

  // A point on a face is outside: a triangle lying in the face z = 0 vanishes.
  clip_poly_to_cube(cube, {{0.2, 0.2, 0}, {0.8, 0.2, 0}, {0.5, 0.8, 0}}, vertex3d(0, 0, 0), &out);
  EXPECT_TRUE(out.empty());
  // A square beside the box yields nothing; fewer than three points too.
  clip_poly_to_cube(cube, square, vertex3d(20, 0, 0.5), &out);
  EXPECT_LT(out.size(), 3u);
  clip_poly_to_cube(cube, {{0.5, 0.5, 0.5}, {0.6, 0.5, 0.5}}, vertex3d(0, 0, 0), &out);
  EXPECT_TRUE(out.empty());
}

TEST(volume_geometry, the_landmark_sphere_scales_with_the_extents_and_inverts) {
  const volume_sphere s = landmark_sphere(vertex3d(0.5, 0.4, 0.3), 15, false, 2, 1, 4);
  EXPECT_NEAR(s.r, 0.2115, 1e-12);
  EXPECT_NEAR(s.radius.x, 0.2115, 1e-12);
  EXPECT_NEAR(s.radius.y, 0.423, 1e-12);
  EXPECT_NEAR(s.radius.z, 0.10575, 1e-12);
  EXPECT_NEAR(landmark_sphere(vertex3d(), 15, true, 1, 1, 1).r, -0.2115, 1e-12);

  // Only a sphere of positive radius narrows the box.
  const volume_box all = {{0, 0, 0}, {1, 1, 1}};
  const volume_box b = draw_box(all, true, all, s);
  EXPECT_NEAR(b.lo.x, 0.5 - 1.2 * 0.2115, 1e-12);
  EXPECT_NEAR(b.hi.x, 0.5 + 1.2 * 0.2115, 1e-12);
  EXPECT_DOUBLE_EQ(b.lo.y, 0);
  const volume_box inverted = draw_box(all, true, all, landmark_sphere(vertex3d(0.5, 0.5, 0.5), 15, true, 1, 1, 1));
  EXPECT_EQ(inverted.lo, all.lo);
  EXPECT_EQ(inverted.hi, all.hi);
}

TEST(volume_geometry, the_draw_box_meets_crop_visible_box_and_nothing_stays_empty) {
  const volume_box crop = {{0, 0.1, 0}, {0.5, 1, 1}};
  const volume_box visible = {{0.2, 0, 0.3}, {0.9, 0.8, 0.6}};
  const volume_box b = draw_box(crop, true, visible, volume_sphere());
  EXPECT_EQ(b.lo, vertex3d(0.2, 0.1, 0.3));
  EXPECT_EQ(b.hi, vertex3d(0.5, 0.8, 0.6));
  EXPECT_EQ(draw_box(crop, false, visible, volume_sphere()).hi, crop.hi);
  // An empty visible box gives a degenerate draw box.
  const volume_box none = draw_box(crop, true, {{0, 0, 0}, {0, 0, 0}}, volume_sphere());
  EXPECT_DOUBLE_EQ(none.hi.x - none.lo.x, 0);
  // Frame fractions become texture z: the first and last frames' centres.
  EXPECT_DOUBLE_EQ(texture_z(0, 4), 0.125);
  EXPECT_DOUBLE_EQ(texture_z(1, 4), 0.875);
}

TEST(volume_geometry, the_reslice_plane_becomes_a_texture_space_plane_through_it) {
  // The volume is 2 × 4 × 8 cm from (1, 0, 0); the plane x = 2 cm, normal +x.
  matrix16d V;
  V.set_t(vertex3d(1, 0, 0));
  const std::array<double, 4> p = reslice_crop_plane(vertex3d(1, 0, 0), -2, V, 2, 4, 8);
  // a = 2, l = 2, constant −(1 − 2)/2: texture x 0.5 lies on the plane; the
  // side against the normal (x below 2 cm) is kept, the side it points to cut.
  EXPECT_DOUBLE_EQ(p[0], 1);
  EXPECT_DOUBLE_EQ(p[3], 0.5);
  EXPECT_LE(p[0] * 0.1, p[3]);
  EXPECT_GT(p[0] * 0.9, p[3]);
  EXPECT_DOUBLE_EQ(p[1], 0);
  EXPECT_DOUBLE_EQ(p[2], 0);
  // A tilted plane through the volume's corner (1, 0, 0) has constant 0.
  const vertex3d n = vertex3d(1, 1, 0).norm();
  const std::array<double, 4> q = reslice_crop_plane(n, -n.dot(vertex3d(1, 0, 0)), V, 2, 4, 8);
  EXPECT_NEAR(q[3], 0, 1e-12);
  EXPECT_NEAR(q[0] / q[1], 0.5, 1e-12);
}

TEST(volume_geometry, the_slice_range_is_a_whole_number_of_steps_around_the_points) {
  const std::vector<vertex3d> points = {{0, 0, -1}, {0, 0, 2.5}, {1, 1, 0}};
  const slice_range r = depth_range(points, vertex3d(0, 0, 0.5), vertex3d(0, 0, 1), 1);
  EXPECT_DOUBLE_EQ(r.low, -1.75);
  EXPECT_DOUBLE_EQ(r.high, 2.25);
}

TEST(volume_geometry, a_general_inverse_undoes_scaled_transforms) {
  matrix16d a = matrix16d().forward(1, 2, 3, 30, 20, 10);
  a.m[0] *= 2, a.m[5] *= 3;
  const matrix16d i = invert_matrix(a);
  const vertex3d p(0.3, -2, 5);
  const vertex3d back = i * (a * p);
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);
  EXPECT_NEAR(back.z, p.z, 1e-12);
}

namespace {

// Where the ray from `from` along `dir` leaves a convex polygon's plane inside it
// (four corners in order): true when it crosses the quad ahead of `from`.
bool ray_crosses(const std::array<vertex3d, 4> &q, const vertex3d &from, const vertex3d &dir) {
  const vertex3d n = (q[1] - q[0]).cross(q[3] - q[0]);
  const double along = n.dot(dir);
  if (std::fabs(along) < 1e-12) return false;
  const double s = n.dot(q[0] - from) / along;
  if (s <= 0) return false;
  const vertex3d p = from + dir * s;
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const double side = (q[(i + 1) % 4] - q[i]).cross(p - q[i]).dot(n);
    const int si = side > 0 ? 1 : -1;
    if (sign && si != sign) return false;
    sign = si;
  }
  return true;
}

} // namespace

TEST(volume_geometry, every_ray_through_the_box_leaves_by_exactly_one_exit_face) {
  // A sheared, turned box in front of the viewer; then the viewer inside it.
  vertex3d box[8];
  for (int i = 0; i < 8; ++i) {
    const double x = i & 2 ? 1 : 0, y = i & 1 ? 1 : 0, z = i & 4 ? 1 : 0;
    box[i] = vertex3d(0.9 * x + 0.3 * z - 0.4, 0.8 * y + 0.2 * x - 0.5, -3 - 0.7 * z - 0.3 * y + 0.2 * x);
  }
  for (bool perspective : {true, false}) {
    const auto faces = box_exit_faces(box, perspective);
    // Three faces face away along parallel rays; in perspective a viewer between two
    // opposite faces' planes leaves by both of them, as by any others facing away.
    if (!perspective) EXPECT_EQ(faces.size(), 3u);
    int hits = 0;
    for (double u = -0.6137; u <= 0.6; u += 0.05)
      for (double v = -0.7071; v <= 0.7; v += 0.05) {
        const vertex3d from = perspective ? vertex3d(0, 0, 0) : vertex3d(u, v, 10);
        const vertex3d dir = perspective ? vertex3d(u / 3, v / 3, -1) : vertex3d(0, 0, -1);
        int exits = 0, all = 0;
        for (const auto &f : faces)
          exits += ray_crosses(f, from, dir);
        for (int face = 0; face < 6; ++face) {
          static const int k[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4},
                                      {1, 3, 7, 5}, {0, 1, 3, 2}, {4, 5, 7, 6}};
          all += ray_crosses({box[k[face][0]], box[k[face][1]], box[k[face][2]], box[k[face][3]]}, from, dir);
        }
        // A ray that meets the box crosses two faces, and leaves by one.
        EXPECT_EQ(exits, all == 2 ? 1 : 0) << u << " " << v << " perspective " << perspective;
        hits += exits;
      }
    EXPECT_GT(hits, 100);
  }
  // From inside, every face is one the rays leave by.
  vertex3d around[8];
  for (int i = 0; i < 8; ++i)
    around[i] = vertex3d(i & 2 ? 1 : -1, i & 1 ? 1 : -1, i & 4 ? 1 : -1);
  EXPECT_EQ(box_exit_faces(around, true).size(), 6u);
}

TEST(volume_geometry, the_step_follows_the_screen_where_a_pixel_is_larger_than_the_voxels) {
  const struct {
    double k, h, pixel, step;
  } cases[] = {
      {0.5, 0.1, 0.04, 0.05},                       // voxels larger than pixels: k voxels
      {1, 0.1, 0.04, 0.1},    {0.5, 0.1, 0.2, 0.2}, // a pixel covers two voxels: one step a pixel
      {0.5, 0.1, 1.0, 0.4},                         // never more than four voxels
      {4, 0.1, 0.2, 0.4},                           // a coarse quality keeps its own step
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(screen_step(c.k, c.h, c.pixel), c.step) << c.k << " " << c.pixel;
}
