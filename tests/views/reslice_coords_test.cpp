// Reslice image pixels and the world: the image's middle is the plane's
// centre, x runs along up x normal and y along up, and the third value is the
// distance from the plane.

#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace {

class reslice_coords : public catalogue_fixture {};

void expect_vertex_near_coords(vertex3d a, vertex3d b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST_F(reslice_coords, a_plane_at_the_origin_spans_its_pixels_about_it) {
  reslice_info p; // 512 x 512, normal z, up y, centred at the origin
  struct corner_case {
    double x, y, d;
    vertex3d world;
  };
  const corner_case cases[] = {
      {0, 0, 0, {-2.56, -2.56, 0}},
      {512, 0, 0, {2.56, -2.56, 0}},
      {256, 256, 0, {0, 0, 0}},
      {256, 356, -0.5, {0, 1, -0.5}},
  };
  for (const corner_case &c : cases) {
    vertex3d w;
    p.reslice_to_world(c.x, c.y, c.d, &w);
    expect_vertex_near_coords(w, c.world);
    vertex3d back;
    p.world_to_reslice(&w, &back, 1);
    expect_vertex_near_coords(back, vertex3d(c.x, c.y, c.d));
  }
}

TEST_F(reslice_coords, an_oblique_plane_round_trips_and_measures_distance_along_its_normal) {
  res->RES_XSCALE->write(0.03);
  res->RES_YSCALE->write(0.5); // plays no part
  reslice_info p;
  p.normal = vertex3d(0, 2, 2); // stored at any length: taken as unit
  p.up = vertex3d(0, -3, 3);    // orthogonal to the normal
  p.centre = vertex3d(1, -2, 0.5);
  p.width = 301; // odd: the centre falls in the middle of pixel 150
  p.height = 120;
  vertex3d w;
  p.reslice_to_world(150.5, 60, 0, &w);
  expect_vertex_near_coords(w, p.centre);
  const vertex3d n = p.normal.norm();
  vertex3d pts[3] = {p.centre + n, p.centre - n * 0.25, p.centre + vertex3d(1, 0, 0) * 0.3};
  p.world_to_reslice(pts, pts, 3); // in place
  expect_vertex_near_coords(pts[0], vertex3d(150.5, 60, 1));
  expect_vertex_near_coords(pts[1], vertex3d(150.5, 60, -0.25));
  // x runs along up x normal: here (-1, 0, 0), so +0.3 cm in world x is -10 pixels.
  expect_vertex_near_coords(pts[2], vertex3d(140.5, 60, 0));
  for (const vertex3d &q : {vertex3d(-7, 12.25, 3), vertex3d(0.5, 0.5, -4)}) {
    vertex3d world, back;
    p.reslice_to_world(q.x, q.y, q.z, &world);
    p.world_to_reslice(&world, &back, 1);
    expect_vertex_near_coords(back, q);
  }
}

} // namespace
