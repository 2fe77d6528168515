// The two older position-smoothing passes on a fan of eight triangles round
// a centre vertex: each vertex moves to the weighted mean of itself (weight 2)
// and its neighbours in every triangle (weight 1 each), rim and cap points
// stay, and old_smooth then gives area-weighted normals, leaving caps (and
// rims unless the surface is a derived layer) alone.

#include "surface_fixture.h"

#include <gtest/gtest.h>

namespace {

// The fixture's fan, every normal along x, one ring point a rim point and
// one a cap point.
void fan(surface_interp &s, double lift) {
  std::vector<point_t> pts;
  std::vector<triangle_t> tris;
  fan_mesh(lift, &pts, &tris);
  s.fill_direct(pts, tris);
  point_t *p = s.get_surf()->points.get();
  for (int i = 0; i < 9; ++i)
    p[i].normal = vertex3d(1, 0, 0);
  p[1].state = state_rim; // the ring point (0, 0)
  p[2].state = state_cap; // the ring point (1, 0)
}

void expect_at(const point_t &p, vertex3d want) {
  EXPECT_NEAR(p.pos.x, want.x, 1e-12);
  EXPECT_NEAR(p.pos.y, want.y, 1e-12);
  EXPECT_NEAR(p.pos.z, want.z, 1e-12);
}

class old_smoothing : public surface_fixture {};

TEST_F(old_smoothing, const_normals_moves_positions_only) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  fan(s, 1.0);
  s.old_smooth_const_normals();
  const point_t *p = s.get_surf()->points.get();
  // Centre: (2 C + 2 x ring sum) / 18 = ((2, 2, 2) + (16, 16, 0)) / 18.
  expect_at(p[0], vertex3d(1, 1, 1.0 / 9));
  expect_at(p[1], vertex3d(0, 0, 0)); // rim: stays
  expect_at(p[2], vertex3d(1, 0, 0)); // cap: stays
  // (2, 0, 0): (2 x itself + C + (1, 0, 0) + C + (2, 1, 0)) / 6.
  expect_at(p[3], vertex3d(1.5, 0.5, 1.0 / 3));
  // (0, 1, 0): (2 x itself + C + (0, 2, 0) + C + (0, 0, 0)) / 6.
  expect_at(p[8], vertex3d(1.0 / 3, 1, 1.0 / 3));
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(p[i].normal, vertex3d(1, 0, 0)) << i;
}

struct normal_case {
  int assoc;        // the object a derived layer came from; -1 none
  vertex3d rim_now; // the rim point's normal afterwards
};

class old_smooth_normals : public old_smoothing, public ::testing::WithParamInterface<normal_case> {};

TEST_P(old_smooth_normals, are_area_weighted_and_spare_caps) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  fan(s, 0.0); // flat: every face normal points along +z
  s.assoc_object_no = GetParam().assoc;
  s.old_smooth();
  const point_t *p = s.get_surf()->points.get();
  expect_at(p[0], vertex3d(1, 1, 0));
  expect_at(p[3], vertex3d(1.5, 0.5, 0));
  EXPECT_EQ(p[0].normal, vertex3d(0, 0, 1));
  EXPECT_EQ(p[3].normal, vertex3d(0, 0, 1));
  EXPECT_EQ(p[2].normal, vertex3d(1, 0, 0)); // cap
  EXPECT_EQ(p[1].normal, GetParam().rim_now);
}

INSTANTIATE_TEST_SUITE_P(layers, old_smooth_normals,
                         ::testing::Values(normal_case{-1, vertex3d(1, 0, 0)}, normal_case{2, vertex3d(0, 0, 1)}));

TEST_F(old_smoothing, a_surface_without_a_mesh_is_left_alone) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s.old_smooth();
  s.old_smooth_const_normals();
  EXPECT_EQ(s.get_surf()->np, 0);
  EXPECT_FALSE(s.get_surf()->points);
}

} // namespace
