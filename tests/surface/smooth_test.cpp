// Smoothing along the normals: what moves and where, which edges pull, the
// thickness errors as weights with the fill-in of missing values, the
// smoothing schedule of the construction, and the noise it takes out.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include "core/ordered_workers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double missing = 1e10;

class smoothing : public surface_fixture {
protected:
  static std::unique_ptr<surface_interp> surface_of(const std::vector<point_t> &points,
                                                    const std::vector<triangle_t> &triangles, int assoc = -1) {
    auto s = surface_fixture::surface_of(points, triangles);
    s->assoc_object_no = assoc;
    return s;
  }
  static point_t *points(surface_interp &s) { return s.get_surf()->points.get(); }

  // A centre lifted by `lift` over a flat ring of eight at z = 0, every
  // normal +z; with `island`, a separate triangle beside it.
  static std::unique_ptr<surface_interp> fan(double lift, bool island = false) {
    std::vector<point_t> pts;
    std::vector<triangle_t> tris;
    fan_mesh(lift, &pts, &tris);
    if (island) {
      for (vertex3d p : {vertex3d(5, 5, 0), vertex3d(6, 5, 0.3), vertex3d(5, 6, 0)})
        pts.push_back(point_t{p, vertex3d(), state_ordinary, 0});
      tris.push_back({{9, 10, 11}, 0});
    }
    for (point_t &p : pts)
      p.normal = vertex3d(0, 0, 1);
    return surface_of(pts, tris);
  }

  // An icosphere of radius 1 with radial noise (sd `noise`), vertex normals
  // of the noisy mesh.
  static std::unique_ptr<surface_interp> noisy_sphere(int levels, double noise, unsigned seed) {
    test_mesh m = icosphere(levels, 1.0);
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, noise);
    for (point_t &p : m.points)
      p.pos = p.pos * (1.0 + n(rng));
    auto s = surface_of(m.points, m.triangles);
    s->recalc_normals();
    return s;
  }
};

TEST_F(smoothing, a_lifted_centre_settles_halfway_and_its_ring_rises_a_quarter) {
  auto s = fan(0.4);
  s->standard_smooth(1);
  // The centre's sixteen edge ends each say "0.4 below", at half weight.
  EXPECT_NEAR(points(*s)[0].pos.z, 0.2, 1e-15);
  EXPECT_EQ(points(*s)[0].pos.x, 1.0);
  // A ring point: two edges to the centre (0.4 above), two flat ones.
  for (int i = 1; i < 9; ++i)
    EXPECT_NEAR(points(*s)[i].pos.z, 0.1, 1e-15) << i;
}

struct state_case {
  int assoc;           // -1: a surface from contours
  bool rims_move_flat; // contour points move within their frame
};

class state_rules : public smoothing, public ::testing::WithParamInterface<state_case> {};

TEST_P(state_rules, hold_what_the_surface_was_built_from) {
  auto s = noisy_sphere(3, 0.05, 7);
  s->assoc_object_no = GetParam().assoc;
  surf_t &m = *s->get_surf();
  // Bands of rim and cap points at the poles, ordinary and boundary points
  // between, so that every kind has neighbours of its own kind.
  for (int64_t i = 0; i < m.np; ++i) {
    const vertex3d p = m.points[i].pos;
    m.points[i].state = p.z > 0.4 ? state_rim : p.z < -0.4 ? state_cap : p.x > 0 ? state_ordinary : state_boundary;
  }
  std::vector<point_t> before(m.points.get(), m.points.get() + m.np);
  s->standard_smooth(4);
  int moved[5] = {};
  for (int64_t i = 0; i < m.np; ++i) {
    const point_t &p = m.points[i];
    const vertex3d d = p.pos - before[i].pos, n = p.normal;
    if (d.length() > 1e-9) ++moved[p.state];
    switch (p.state) {
    case state_cap:
      EXPECT_EQ(d, vertex3d()) << i;
      break;
    case state_rim:
      EXPECT_EQ(d.z, 0.0) << i;
      if (!GetParam().rims_move_flat) {
        EXPECT_EQ(d, vertex3d()) << i;
      }
      EXPECT_NEAR(d.x * n.y - d.y * n.x, 0.0, 1e-12) << i; // along the normal's x and y
      break;
    default:
      EXPECT_NEAR(d.cross(n).length(), 0.0, 1e-12) << i; // along the normal
    }
  }
  EXPECT_GT(moved[state_ordinary], 0);
  EXPECT_GT(moved[state_boundary], 0);
  EXPECT_EQ(moved[state_rim] > 0, GetParam().rims_move_flat);
}

INSTANTIATE_TEST_SUITE_P(surfaces, state_rules, ::testing::Values(state_case{-1, false}, state_case{2, true}));

struct opposed_case {
  double dot; // of the two normals across the edge
  bool pulls;
};

class opposed_normals : public smoothing, public ::testing::WithParamInterface<opposed_case> {};

TEST_P(opposed_normals, do_not_pull_from_minus_0_99) {
  // One triangle: vertex 1 stands 1 above the others, its normal turned
  // against theirs by the case's dot product.
  const double c = GetParam().dot;
  std::vector<point_t> pts(3);
  pts[0].pos = vertex3d(0, 0, 0);
  pts[1].pos = vertex3d(1, 0, 1);
  pts[2].pos = vertex3d(0, 1, 0);
  auto s = surface_of(pts, {{{0, 1, 2}, 0}});
  points(*s)[0].normal = points(*s)[2].normal = vertex3d(0, 0, 1);
  points(*s)[1].normal = vertex3d(std::sqrt(1 - c * c), 0, c);
  s->standard_smooth(1);
  EXPECT_EQ(points(*s)[0].pos != pts[0].pos, GetParam().pulls);
  EXPECT_EQ(points(*s)[1].pos != pts[1].pos, GetParam().pulls);
}

INSTANTIATE_TEST_SUITE_P(dots, opposed_normals,
                         ::testing::Values(opposed_case{-1.0, false}, opposed_case{-0.99, false},
                                           opposed_case{-0.98, true}, opposed_case{0.5, true}));

TEST_F(smoothing, nothing_changes_without_iterations_points_or_triangles) {
  auto s = fan(0.4);
  s->vertex_thickness_error = std::make_unique<double[]>(9);
  std::fill_n(s->vertex_thickness_error.get(), 9, 0.5);
  s->vertex_thickness_error[0] = missing;
  auto same = [&] {
    for (int i = 1; i < 9; ++i)
      if (points(*s)[i].pos.z != 0.0 || s->vertex_thickness_error[i] != 0.5) return false;
    return points(*s)[0].pos.z == 0.4 && s->vertex_thickness_error[0] == missing;
  };
  s->standard_smooth(0);
  EXPECT_TRUE(same());
  std::unique_ptr<triangle_t[]> triangles = std::move(s->get_surf()->triangles);
  s->standard_smooth(5);
  EXPECT_TRUE(same());
  s->get_surf()->triangles = std::move(triangles);
  std::unique_ptr<point_t[]> pts = std::move(s->get_surf()->points);
  s->standard_smooth(5);
  s->get_surf()->points = std::move(pts);
  EXPECT_TRUE(same());
}

struct error_case {
  int iterations;
  double error; // of the ring points and the filled-in centre afterwards
};

class thickness_weights : public smoothing, public ::testing::WithParamInterface<error_case> {};

TEST_P(thickness_weights, fill_in_missing_values_and_grow_each_iteration) {
  // Ring errors 0.5 (weight 4), the centre without a value, and an island
  // no weighted vertex reaches.
  auto s = fan(0.4, true);
  s->vertex_thickness_error = std::make_unique<double[]>(12);
  double *e = s->vertex_thickness_error.get();
  std::fill_n(e, 12, 0.5);
  e[0] = e[9] = e[10] = e[11] = missing;
  e[10] = 0.0; // no value either
  const vertex3d island = points(*s)[10].pos;
  s->standard_smooth(GetParam().iterations);
  // The first iteration reaches only the centre: it takes its ring's weight
  // (4) and moves down to the ring's level along its normal. Every further
  // one doubles each weight (each edge brings the sum of two equal weights).
  EXPECT_NEAR(e[0], GetParam().error, 1e-15);
  EXPECT_NEAR(points(*s)[0].pos.z, 0.0, 1e-15);
  for (int i = 1; i < 9; ++i) {
    EXPECT_NEAR(e[i], GetParam().error, 1e-15) << i;
    EXPECT_NEAR(points(*s)[i].pos.z, 0.0, 1e-15) << i;
  }
  for (int i = 9; i < 12; ++i)
    EXPECT_EQ(e[i], missing) << i;
  EXPECT_EQ(points(*s)[10].pos, island);
}

INSTANTIATE_TEST_SUITE_P(iterations, thickness_weights,
                         ::testing::Values(error_case{1, 0.5}, error_case{2, 1 / std::sqrt(8.0)}, error_case{3, 0.25}));

TEST_F(smoothing, the_fill_in_reaches_ring_by_ring) {
  // A strip of triangles along x with a value only at its start: every
  // vertex is reached, one ring further with each sweep.
  std::vector<point_t> pts;
  std::vector<triangle_t> tris;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 2; ++j)
      pts.push_back(point_t{vertex3d(i, j, 0.1 * (i % 3)), vertex3d(0, 0, 1), state_ordinary, 0});
  for (int64_t i = 0; i < 11; ++i) {
    tris.push_back({{2 * i, 2 * i + 2, 2 * i + 3}, 0});
    tris.push_back({{2 * i, 2 * i + 3, 2 * i + 1}, 0});
  }
  auto s = surface_of(pts, tris);
  s->vertex_thickness_error = std::make_unique<double[]>(24);
  std::fill_n(s->vertex_thickness_error.get(), 24, missing);
  s->vertex_thickness_error[0] = 1.0;
  s->standard_smooth(1);
  for (int i = 0; i < 24; ++i)
    EXPECT_LT(s->vertex_thickness_error[i], missing) << i;
}

TEST_F(smoothing, thirty_iterations_at_least_halve_two_percent_radial_noise) {
  auto s = noisy_sphere(4, 0.02, 11);
  auto spread = [&] {
    const surf_t &m = *s->get_surf();
    double sum = 0, sum2 = 0;
    for (int64_t i = 0; i < m.np; ++i) {
      const double r = m.points[i].pos.length();
      sum += r;
      sum2 += r * r;
    }
    const double mean = sum / m.np;
    return std::sqrt(sum2 / m.np - mean * mean);
  };
  const double before = spread();
  EXPECT_GT(before, 0.015);
  s->standard_smooth(30);
  EXPECT_LT(spread(), before / 2);
}

TEST_F(smoothing, every_core_gives_the_one_thread_result) {
  const unsigned saved = load_threads;
  std::vector<vertex3d> positions[2];
  std::vector<double> errors[2];
  for (int run = 0; run < 2; ++run) {
    load_threads = run ? 8 : 1;
    auto s = noisy_sphere(5, 0.02, 3); // 10242 vertices: several pieces of work
    const int64_t np = s->get_surf()->np;
    s->vertex_thickness_error = std::make_unique<double[]>(np);
    for (int64_t i = 0; i < np; ++i)
      s->vertex_thickness_error[i] = i % 7 ? 0.1 + 0.01 * (i % 5) : missing;
    s->standard_smooth(6);
    for (int64_t i = 0; i < np; ++i) {
      positions[run].push_back(s->get_surf()->points[i].pos);
      errors[run].push_back(s->vertex_thickness_error[i]);
    }
  }
  load_threads = saved;
  EXPECT_EQ(positions[0], positions[1]);
  EXPECT_EQ(errors[0], errors[1]);
}

struct schedule_case {
  int level;
  int normal_passes, iterations;
};

class smoothing_schedule : public smoothing, public ::testing::WithParamInterface<schedule_case> {};

TEST_P(smoothing_schedule, follows_the_level) {
  scales(0.02, 0.05);
  for (int i = 0; i < 9; ++i) {
    const double z = 0.05 * (i - 4);
    object().insert_at_frame(add_frame({0, 0, float(z), 0, 0, 0}), circle(40, 40, std::sqrt(0.25 - z * z) / 0.02, 48));
  }
  auto plain = build(2, 0);
  plain->laplacian_smooth_normals(GetParam().normal_passes);
  plain->standard_smooth(GetParam().iterations);
  plain->recalc_normals();
  plain->triangle_volume();
  auto smoothed = build(2, GetParam().level);
  const surf_t &a = *plain->get_surf(), &b = *smoothed->get_surf();
  ASSERT_EQ(a.np, b.np);
  ASSERT_GT(a.np, 100);
  for (int64_t i = 0; i < a.np; ++i) {
    ASSERT_EQ(a.points[i].pos, b.points[i].pos) << i;
    ASSERT_EQ(a.points[i].normal, b.points[i].normal) << i;
  }
  EXPECT_EQ(plain->volume, smoothed->volume);
}

// A settings file's out-of-range level is taken as the nearest one.
INSTANTIATE_TEST_SUITE_P(levels, smoothing_schedule,
                         ::testing::Values(schedule_case{-3, 0, 0}, schedule_case{1, 0, 6}, schedule_case{2, 3, 9},
                                           schedule_case{3, 8, 14}, schedule_case{4, 15, 21}, schedule_case{5, 24, 30},
                                           schedule_case{1000, 24, 30}));

} // namespace
