// Smoothed and optimal mapping directions: removal for the other settings,
// the starting directions, the 60 degree limit, caps, and the stopping rule.

#include "cut_meshes.h"
#include "surface/map_directions.h"
#include "surface_fixture.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

class map_directions_test : public surface_fixture {
protected:
  // An icosphere of radius 1 cm with its vertices moved up to 3 % along the
  // radius, its normals those of the noisy mesh.
  std::unique_ptr<surface_interp> noisy_sphere(int levels) {
    test_mesh m = icosphere(levels, 1.0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-0.03, 0.03);
    for (point_t &p : m.points)
      p.pos = p.pos * (1 + u(rng));
    auto s = surface_of(m.points, m.triangles);
    s->recalc_normals();
    return s;
  }
};

TEST_F(map_directions_test, other_settings_remove_the_directions_and_keep_second_surface_distances) {
  auto s = noisy_sphere(1);
  const int64_t n = s->get_surf()->np;
  for (long mode : {0L, 3L}) {
    res->RES_THICKNESS_MAP_DIRECTION->write(mode);
    s->mapping_direction.reset(new vertex3d[n]);
    s->vertex_extra.reset(new double[n]());
    s->standard_smooth_normals(100, 0.6);
    EXPECT_FALSE(s->mapping_direction);
    EXPECT_TRUE(s->vertex_extra);
  }
  res->RES_THICKNESS_MAP_DIRECTION->write(1L);
  s->standard_smooth_normals(100, 0.6);
  EXPECT_TRUE(s->mapping_direction);
  EXPECT_FALSE(s->vertex_extra);
}

TEST_F(map_directions_test, a_first_call_starts_from_the_normals_and_grid_points_from_their_level_part) {
  res->RES_THICKNESS_MAP_DIRECTION->write(1L);
  auto s = noisy_sphere(1);
  surf_t &m = *s->get_surf();
  for (int64_t i = 0; i < m.np; i += 2)
    m.points[i].state = state_rim;
  s->standard_smooth_normals(0, 0.6);
  ASSERT_TRUE(s->mapping_direction);
  for (int64_t i = 0; i < m.np; ++i) {
    const vertex3d n = m.points[i].normal;
    const vertex3d want = i % 2 == 0 ? vertex3d(n.x, n.y, 0).norm() : n;
    EXPECT_NEAR((s->mapping_direction[i] - want).length(), 0, 1e-12) << i;
  }
}

TEST_F(map_directions_test, directions_stay_within_60_degrees_and_caps_never_change) {
  for (long mode : {1L, 2L}) {
    res->RES_THICKNESS_MAP_DIRECTION->write(mode);
    auto s = noisy_sphere(3);
    surf_t &m = *s->get_surf();
    // The cap: the vertices near the top pole and their triangles.
    std::vector<bool> cap((size_t)m.np);
    for (int64_t i = 0; i < m.np; ++i)
      if (m.points[i].pos.z > 0.9) m.points[i].state = state_cap, cap[(size_t)i] = true;
    for (int64_t t = 0; t < m.nt; ++t)
      if (cap[(size_t)m.triangles[t].v[0]] && cap[(size_t)m.triangles[t].v[1]] && cap[(size_t)m.triangles[t].v[2]])
        m.triangles[t].type = 2;
    // A mapping: 2 mm thick, offsets that vary.
    s->standard_smooth_normals(100, 0.6);
    const std::vector<vertex3d> first(s->mapping_direction.get(), s->mapping_direction.get() + m.np);
    s->vertex_thickness.reset(new double[m.np]);
    s->vertex_offset.reset(new double[m.np]);
    s->vertex_thickness_error.reset(new double[m.np]);
    for (int64_t i = 0; i < m.np; ++i)
      s->vertex_thickness[i] = 2, s->vertex_offset[i] = 0.3 * std::sin(7 * m.points[i].pos.x),
      s->vertex_thickness_error[i] = 0.1;
    s->standard_smooth_normals(100, 0.6); // goes on from the stored directions and the mapping
    bool moved = false;
    for (int64_t i = 0; i < m.np; ++i) {
      const vertex3d d = s->mapping_direction[i];
      if (cap[(size_t)i]) {
        EXPECT_EQ(d, m.points[i].normal) << mode << " " << i;
        continue;
      }
      EXPECT_NEAR(d.length(), 1, 1e-9);
      EXPECT_GE(d.dot(m.points[i].normal), 0.5 - 1e-12) << mode << " " << i;
      moved = moved || (d - first[(size_t)i]).length() > 1e-6 || (d - m.points[i].normal).length() > 1e-6;
    }
    EXPECT_TRUE(moved) << mode;
  }
}

TEST_F(map_directions_test, a_direction_across_its_normal_places_no_layer_at_infinity) {
  res->RES_THICKNESS_MAP_DIRECTION->write(2L);
  auto s = noisy_sphere(2);
  surf_t &m = *s->get_surf();
  s->mapping_direction.reset(new vertex3d[m.np]);
  for (int64_t i = 0; i < m.np; ++i)
    s->mapping_direction[i] = m.points[i].normal;
  const vertex3d n0 = m.points[0].normal;
  s->mapping_direction[0] = n0.cross(std::fabs(n0.x) < 0.9 ? vertex3d(1, 0, 0) : vertex3d(0, 1, 0)).norm();
  s->standard_smooth_normals(1, 0.6);
  long neighbours_moved = 0;
  for (int64_t t = 0; t < m.nt; ++t) {
    const int64_t *v = m.triangles[t].v;
    if (v[0] != 0 && v[1] != 0 && v[2] != 0) continue;
    for (int k = 0; k < 3; ++k) {
      const vertex3d d = s->mapping_direction[v[k]];
      ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << v[k];
      if (v[k] != 0) neighbours_moved += (d - m.points[v[k]].normal).length() > 1e-9;
    }
  }
  EXPECT_GT(neighbours_moved, 0);
}

TEST(direction_stop_rule, a_run_ends_at_most_eight_iterations_after_it_stops_improving) {
  struct stop_case {
    int stop_at;  // the first iteration whose change is worse
    long flipped; // flipped triangles of every iteration after it
    int last;     // the last iteration run
  } cases[] = {{20, 0, 27}, {3, 0, 12}, {20, 5, 27}, {20, 2, 99}};
  for (const stop_case &c : cases) {
    direction_stop_rule rule(100);
    int last = -1;
    for (int k = 0; k < rule.limit; ++k) {
      const double u = k < c.stop_at ? 1.0 / (k + 1) : 10;
      // Before it the flipped count falls to 2.
      const long flipped = k < c.stop_at ? std::max(2L, 10L - k) : c.flipped;
      rule.after(k, u, flipped);
      last = k;
    }
    EXPECT_EQ(last, c.last) << c.stop_at << " " << c.flipped;
  }
}

} // namespace
