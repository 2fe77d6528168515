// Picking a surface along a line: the shared-edge and vertex ties, hits on
// both sides of the start point, the millimetre distance, and 1000 random
// lines through a sphere against a Moller-Trumbore search written here.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include "core/ordered_workers.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

namespace {

using mesh = test_mesh;

point_t at(vertex3d p, vertex3d n = vertex3d()) {
  point_t q;
  q.pos = p;
  q.normal = n;
  return q;
}

class picking : public surface_fixture {
protected:
  std::unique_ptr<surface_interp> surface(const mesh &m) { return surface_of(m.points, m.triangles); }
};

// The unit square in z = 0 split along its diagonal from (1, 0) to (0, 1):
// triangle A = (0, 1, 2), triangle B = (3, 2, 1).
mesh square() {
  mesh m;
  m.points = {at({0, 0, 0}, {0, 0, 1}), at({1, 0, 0}, {0.6, 0, 0.8}), at({0, 1, 0}, {0, 0.6, 0.8}),
              at({1, 1, 0}, {0, 0, 1})};
  m.triangles = {{{0, 1, 2}, 0}, {{3, 2, 1}, 0}};
  return m;
}

TEST_F(picking, a_line_of_no_length_or_an_empty_mesh_gives_nothing) {
  auto s = surface(square());
  surf_intersection_t hit;
  hit.vertex = 99;
  double d = -5;
  EXPECT_FALSE(s->surface_intersection({0.2, 0.2, 1}, {0.2, 0.2, 1}, &hit, &d));
  EXPECT_EQ(hit.vertex, 99);
  EXPECT_EQ(d, -5);
  auto empty = surface(mesh());
  EXPECT_FALSE(empty->surface_intersection({0.2, 0.2, 1}, {0.2, 0.2, -1}, &hit, &d));
  // A line in the plane of the square is parallel to both triangles.
  EXPECT_FALSE(s->surface_intersection({-1, 0.5, 0}, {2, 0.5, 0}, &hit, &d));
  EXPECT_EQ(d, -5);
}

TEST_F(picking, a_line_through_a_shared_edge_reports_the_earlier_triangle) {
  // At the middle of the shared edge both triangles weigh its ends 0.5 each;
  // the tie goes to each triangle's third vertex: point 2 in A, point 1 in B.
  for (bool a_first : {true, false}) {
    SCOPED_TRACE(a_first ? "A first" : "B first");
    mesh m = square();
    if (!a_first) std::swap(m.triangles[0], m.triangles[1]);
    auto s = surface(m);
    surf_intersection_t hit;
    double d = 0;
    ASSERT_TRUE(s->surface_intersection({0.5, 0.5, 1}, {0.5, 0.5, -1}, &hit, &d));
    EXPECT_EQ(hit.vertex, a_first ? 2 : 1);
    EXPECT_EQ(hit.pos, vertex3d(0.5, 0.5, 0));
    EXPECT_DOUBLE_EQ(d, 10.0);
    const vertex3d n = (vertex3d(0.6, 0, 0.8) + vertex3d(0, 0.6, 0.8)).norm();
    EXPECT_NEAR((hit.normal - n).length(), 0, 1e-15);
  }
}

TEST_F(picking, a_hit_on_a_vertex_reports_that_vertex_and_its_normal) {
  const mesh m = square();
  auto s = surface(m);
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    const vertex3d p = m.points[v].pos;
    surf_intersection_t hit;
    double d = 0;
    ASSERT_TRUE(s->surface_intersection(p + vertex3d(0, 0, 3), p + vertex3d(0, 0, 2), &hit, &d));
    EXPECT_EQ(hit.vertex, v);
    EXPECT_EQ(hit.pos, p);
    EXPECT_NEAR((hit.normal - m.points[v].normal).length(), 0, 1e-15);
    EXPECT_DOUBLE_EQ(d, 30.0);
  }
}

// Two unit squares at heights z0 and z1; a line along z from a at height 0.
TEST_F(picking, the_nearer_hit_wins_on_either_side_of_a) {
  struct row {
    double z0, z1;   // the squares' heights
    double b;        // b's height (the direction of the line)
    double hit_z, d; // the hit kept and its distance (mm)
  };
  const row rows[] = {
      {3, -1, 1, -1, 10},    // the hit behind a is nearer
      {-3, 1, 1, 1, 10},     // the hit ahead of a is nearer
      {-3, 1, -1, 1, 10},    // b behind: the line is the same
      {2, 5, -0.5, 2, 20},   // 2 cm from a gives 20, whatever |b - a|
      {-2, 5, 0.25, -2, 20}, // the same behind a
      {-2, 2, 1, -2, 20},    // equal distances: the earlier triangle
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.z0 << " " << r.z1 << " " << r.b);
    mesh m;
    for (double z : {r.z0, r.z1}) {
      const int64_t o = (int64_t)m.points.size();
      for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        m.points.push_back(at({double(x), double(y), z}, {0, 0, 1}));
      m.triangles.push_back({{o, o + 1, o + 2}, 0});
      m.triangles.push_back({{o + 3, o + 2, o + 1}, 0});
    }
    auto s = surface(m);
    surf_intersection_t hit;
    double d = 0;
    ASSERT_TRUE(s->surface_intersection({0.25, 0.25, 0}, {0.25, 0.25, r.b}, &hit, &d));
    EXPECT_EQ(hit.pos, vertex3d(0.25, 0.25, r.hit_z));
    EXPECT_DOUBLE_EQ(d, r.d);
    EXPECT_EQ(hit.vertex, r.hit_z == r.z0 ? 0 : 4);
  }
}

// A unit sphere of 20 x 4^levels triangles, vertex normals pointing outwards.
mesh pick_sphere(int levels = 4) { return icosphere(levels, 1.0); }

// Moller-Trumbore over every triangle for the line (both ways) through a and
// b; the nearest hit with its barycentric weights.
struct brute_hit {
  bool found = false;
  double distance = 1e300;
  vertex3d pos, normal;
  int64_t vertex = -1;
};

brute_hit brute_force(const mesh &m, vertex3d a, vertex3d b) {
  brute_hit best;
  const vertex3d dir = b - a;
  for (const triangle_t &t : m.triangles) {
    const vertex3d v0 = m.points[t.v[0]].pos, v1 = m.points[t.v[1]].pos, v2 = m.points[t.v[2]].pos;
    const vertex3d edge1 = v1 - v0, edge2 = v2 - v0;
    const vertex3d pvec = dir.cross(edge2);
    const double det = edge1.dot(pvec);
    if (std::fabs(det) < 1e-300) continue;
    const vertex3d tvec = a - v0;
    const double u = tvec.dot(pvec) / det;
    if (u < 0 || u > 1) continue;
    const vertex3d qvec = tvec.cross(edge1);
    const double v = dir.dot(qvec) / det;
    if (v < 0 || u + v > 1) continue;
    const double s = edge2.dot(qvec) / det;
    const double distance = 10 * std::fabs(s) * dir.length();
    if (distance >= best.distance) continue;
    best.found = true;
    best.distance = distance;
    best.pos = a + dir * s;
    const double w = 1 - u - v;
    best.normal = (m.points[t.v[0]].normal * w + m.points[t.v[1]].normal * u + m.points[t.v[2]].normal * v).norm();
    best.vertex = u > v && u > w ? t.v[1] : (v >= u && v > w ? t.v[2] : t.v[0]);
  }
  return best;
}

TEST_F(picking, random_lines_through_a_sphere_match_a_brute_force_search) {
  const mesh m = pick_sphere();
  ASSERT_EQ(m.triangles.size(), 5120u);
  auto s = surface(m);
  std::mt19937 rng(24);
  std::uniform_real_distribution<double> wide(-3, 3), near(-0.5, 0.5);
  for (int i = 0; i < 1000; ++i) {
    // From anywhere in a box around the sphere, through a point near its centre.
    const vertex3d a(wide(rng), wide(rng), wide(rng)), b(near(rng), near(rng), near(rng));
    const brute_hit want = brute_force(m, a, b);
    ASSERT_TRUE(want.found) << i;
    surf_intersection_t hit;
    double d = 0;
    ASSERT_TRUE(s->surface_intersection(a, b, &hit, &d)) << i;
    EXPECT_NEAR(d, want.distance, 1e-9) << i;
    EXPECT_NEAR((hit.pos - want.pos).length(), 0, 1e-9) << i;
    EXPECT_NEAR((hit.normal - want.normal).length(), 0, 1e-9) << i;
    EXPECT_EQ(hit.vertex, want.vertex) << i;
  }
}

TEST_F(picking, a_large_mesh_scanned_in_parts_answers_as_one_scan) {
  // Four coincident copies of a sphere of 81920 triangles, each copy with its
  // own points and normals: every line ties four ways, across the parts.
  const mesh one = pick_sphere(6);
  mesh m;
  for (int copy = 0; copy < 4; ++copy) {
    const int64_t o = (int64_t)m.points.size();
    for (point_t p : one.points) {
      p.normal = p.pos + vertex3d(0.25 * copy, 0, 0);
      m.points.push_back(p);
    }
    for (triangle_t t : one.triangles)
      m.triangles.push_back({{t.v[0] + o, t.v[1] + o, t.v[2] + o}, 0});
  }
  ASSERT_EQ(m.triangles.size(), 327680u);
  auto s = surface(m);
  const unsigned saved = load_threads;
  std::mt19937 rng(6);
  std::uniform_real_distribution<double> wide(-3, 3), near(-0.5, 0.5);
  for (int i = 0; i < 60; ++i) {
    const vertex3d a(wide(rng), wide(rng), wide(rng)), b(near(rng), near(rng), near(rng));
    surf_intersection_t hits[3];
    double d[3];
    const unsigned threads[3] = {1, 3, 8};
    for (int k = 0; k < 3; ++k) {
      load_threads = threads[k];
      ASSERT_TRUE(s->surface_intersection(a, b, &hits[k], &d[k])) << i;
    }
    EXPECT_LT(hits[0].vertex, (int64_t)one.points.size()) << i; // the first copy
    for (int k = 1; k < 3; ++k) {
      EXPECT_EQ(d[k], d[0]) << i;
      EXPECT_EQ(hits[k].pos, hits[0].pos) << i;
      EXPECT_EQ(hits[k].normal, hits[0].normal) << i;
      EXPECT_EQ(hits[k].vertex, hits[0].vertex) << i;
    }
  }
  load_threads = saved;
}

} // namespace

namespace {

struct crossings {
  std::vector<double> distances;
  std::vector<vertex3d> positions, normals, directions;
  std::vector<int> objects;
  std::vector<wxString> texts;
  void of(const surface_interp &s, vertex3d a, vertex3d b, double bound = 0) {
    s.report_intersecting_measurement(a, b, distances, positions, normals, directions, objects, texts, bound);
  }
};

// Squares of side 1 (two triangles each, split along (1,0)-(0,1)) at these
// heights, normals +z.
mesh stacked_squares(std::initializer_list<double> heights) {
  mesh m;
  for (double z : heights) {
    const int64_t o = (int64_t)m.points.size();
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
      m.points.push_back(at({double(x), double(y), z}, {0, 0, 1}));
    m.triangles.push_back({{o, o + 1, o + 2}, 0});
    m.triangles.push_back({{o + 3, o + 2, o + 1}, 0});
  }
  return m;
}

} // namespace

TEST_F(picking, every_crossing_is_reported_sorted_and_a_shared_edge_once) {
  object(2).name = "Femur";
  auto s = surface_of(stacked_squares({3, -1, 2}).points, stacked_squares({3, -1, 2}).triangles, from_mesh, 2);
  crossings c;
  // Through the middle of each square's shared edge: two triangles each.
  c.of(*s, {0.5, 0.5, 0}, {0.5, 0.5, 1});
  ASSERT_EQ(c.distances.size(), 3u);
  EXPECT_DOUBLE_EQ(c.distances[0], -10);
  EXPECT_DOUBLE_EQ(c.distances[1], 20);
  EXPECT_DOUBLE_EQ(c.distances[2], 30);
  EXPECT_EQ(c.positions[1], vertex3d(0.5, 0.5, 2));
  EXPECT_EQ(c.objects, std::vector<int>({2, 2, 2}));
  // No measure shown: the triangle and its corners' weights.
  EXPECT_EQ(c.texts[0], "Femur (-10.00 mm down): tri 2, ind 4 (0.00), 5 (0.50), 6 (0.50)");
  EXPECT_EQ(c.directions[0], vertex3d(0, 0, 1));
}

TEST_F(picking, one_crossing_stays_as_it_is_and_earlier_entries_are_sorted_with_the_new_ones) {
  auto s = surface(stacked_squares({2}));
  crossings c;
  c.of(*s, {0.25, 0.25, 0}, {0.25, 0.25, 1});
  ASSERT_EQ(c.distances.size(), 1u);
  EXPECT_DOUBLE_EQ(c.distances[0], 20);
  // Entries left by an earlier call, out of order, one of them 1e-11 mm from
  // the new crossing: sorted together, the one of the near pair that sorts
  // second dropped.
  crossings d;
  d.distances = {50, 20 + 1e-11, -5};
  d.positions = {vertex3d(), vertex3d(), vertex3d()};
  d.normals = d.directions = d.positions;
  d.objects = {7, 8, 9};
  d.texts = {"a", "b", "c"};
  d.of(*s, {0.25, 0.25, 0}, {0.25, 0.25, 1});
  ASSERT_EQ(d.distances.size(), 3u);
  EXPECT_EQ(d.objects, std::vector<int>({9, 0, 7}));
  EXPECT_EQ(d.distances[1], 20);
  // An empty mesh leaves the lists alone, unsorted.
  crossings e;
  e.distances = {3, 1};
  e.positions = e.normals = e.directions = {vertex3d(), vertex3d()};
  e.objects = {0, 1};
  e.texts = {"x", "y"};
  surface(mesh())->report_intersecting_measurement({0, 0, 0}, {0, 0, 1}, e.distances, e.positions, e.normals,
                                                   e.directions, e.objects, e.texts, 0);
  EXPECT_EQ(e.distances, std::vector<double>({3, 1}));
}

TEST_F(picking, a_shown_measure_reads_out_by_its_kind) {
  object(0).name = "Tibia";
  res->RES_DICOM_UNITS->write(wxString("HU"));
  const mesh m = stacked_squares({1});
  auto s = surface(m);
  s->vertex_shown_value.reset(new double[4]{1, 2, 3, 4});
  struct kind_row {
    long kind;
    const char *text;
  } rows[] = {
      {0, "cortical thickness 2.50 mm"},
      {1, "cortical mass surface density 2.50 HUmm"},
      {2, "cortical density 2.50 HU"},
      {3, "FWHM blur 2.50 mm"},
      {4, "endocortical thickness 2.50 mm"},
      {5, "inner density 2.50 HU"},
      {6, "outer gap 2.50 mm"},
      {7, "outer density 2.50 HU"},
      {8, "inner gap 2.50 mm"},
      {9, "offset from surface 2.50 mm"},
      {10, ""},
  };
  for (const kind_row &r : rows) {
    res->RES_THICKNESS_DISP_MAP->write(r.kind);
    crossings c;
    // The centre of the square: 1 and 4 weigh nothing on the shared edge,
    // 2 and 3 half each.
    c.of(*s, {0.5, 0.5, 0}, {0.5, 0.5, 1});
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0], wxString("Tibia (10.00 mm down): ") + r.text) << r.kind;
  }
}

TEST_F(picking, measuring_directions_are_interpolated_and_an_edge_bound_limits_the_reach) {
  auto s = surface(stacked_squares({0.5, 30}));
  s->mapping_direction.reset(new vertex3d[8]);
  for (int i = 0; i < 8; ++i)
    s->mapping_direction[i] = vertex3d(i % 2 ? 2 : 0, 0, 1);
  crossings c;
  c.of(*s, {0.25, 0.25, 0}, {0.25, 0.25, 1});
  ASSERT_EQ(c.distances.size(), 2u);
  // Weights 0.5 (point 0), 0.25 (point 1), 0.25 (point 2): (0.5, 0, 1) normalised.
  EXPECT_NEAR((c.directions[0] - vertex3d(0.5, 0, 1).norm()).length(), 0, 1e-12);
  EXPECT_EQ(c.normals[0], vertex3d(0, 0, 1));
  // With a bound the reach is the thickness line (1.8 cm): the far square drops.
  res->RES_THICKNESS_LINE->write(1.8);
  crossings d;
  d.of(*s, {0.25, 0.25, 0}, {0.25, 0.25, 1}, 2.0);
  ASSERT_EQ(d.distances.size(), 1u);
  EXPECT_DOUBLE_EQ(d.distances[0], 5);
  // A line whose triangles' first corners lie farther off than the bound: none.
  crossings e;
  e.of(*s, {0.25, 0.25, 0}, {0.25, 0.25, 1}, 0.1);
  EXPECT_TRUE(e.distances.empty());
}
