// Curves on a surface: a list of picked points becomes a path over the mesh,
// vertex to vertex across the triangles between them; failures mark the
// points to blame; the surface keeps one path per curve of its object and
// clears the split marks of its curves when it is rebuilt or deleted.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include "resources/res_objects.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class curve_paths : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    scales(0.01, 0.0);
    mesh = icosphere(2, 1.0);
    // A vertex no triangle uses.
    isolated = mesh.add(vertex3d(0, 0, 3));
  }

  std::unique_ptr<surface_interp> surface(int object = 0) {
    return surface_of(mesh.points, mesh.triangles, from_mesh, object);
  }

  // Curve points on mesh vertices (negative: marked).
  curve on_vertices(std::vector<int64_t> vertices, bool closed) const {
    curve c;
    c.closed = closed;
    for (int64_t v : vertices) {
      // A vertex past the mesh stands at the last point.
      const point_t &p = mesh.points[std::min<size_t>(std::llabs(v), mesh.points.size() - 1)];
      c.points.push_back({p.pos, p.normal, v});
    }
    return c;
  }

  static std::vector<int64_t> vertices_of(const curve &c) {
    std::vector<int64_t> v;
    for (const surf_intersection_t &p : c.points)
      v.push_back(p.vertex);
    return v;
  }

  // A curve of object `object` through points on the unit sphere at these
  // longitudes on the equator, each with its outward normal.
  curve &add_curve(std::vector<double> longitudes, bool closed, int object = 0) {
    curve c;
    c.closed = closed;
    c.object = object;
    for (double deg : longitudes) {
      const double t = deg * M_PI / 180;
      const vertex3d n(std::cos(t), std::sin(t), 0.02);
      c.points.push_back({n * 1.01, n.norm(), 99999});
    }
    curves().push_back(c);
    return curves().back();
  }

  curve_set &curves() { return *res->RES_CURVE->read(nullptr); }

  // Whether a and b are vertices of one triangle.
  bool neighbours(int64_t a, int64_t b) const {
    for (const triangle_t &t : mesh.triangles) {
      const std::set<int64_t> v(t.v, t.v + 3);
      if (v.count(a) && v.count(b)) return true;
    }
    return false;
  }

  test_mesh mesh;
  int64_t isolated = 0;
};

struct cut_case {
  const char *name;
  std::vector<int64_t> points; // mesh vertices, negative marked
  bool closed;
  bool result;
  std::vector<int64_t> after; // the curve's vertices afterwards
};

void PrintTo(const cut_case &c, std::ostream *os) { *os << c.name; }

class cut_curve_cases : public curve_paths, public ::testing::WithParamInterface<cut_case> {};

// Triangle 79 of the icosphere joins vertices 72, 74 and 75 (none is vertex
// 0, whose mark would not show); 162 is the isolated vertex.
const cut_case cut_cases[] = {
    {"one_triangle_closed", {75, 74, 72}, true, true, {75, 74, 72}},
    {"one_triangle_open", {75, 74, 72}, false, true, {75, 74, 72}},
    {"marks_cleared_first", {75, -74, -72}, true, true, {75, 74, 72}},
    {"repeated_point_adds_nothing", {75, 74, 74, 72}, true, true, {75, 74, 72}},
    {"two_points", {75, 74}, true, false, {75, 74}},
    {"every_point_on_one_vertex", {75, -75, 75}, true, false, {75, -75, 75}},
    {"vertex_out_of_range", {75, 74, 5000}, true, false, {75, 74, 5000}},
    {"start_used_by_no_triangle", {162, 74, 72}, true, false, {-162, -74, 72}},
    // The isolated vertex stands straight above the pole: the walk from 72
    // reaches the pole, circles it and meets itself, with both ends of an
    // edge in the path; that segment's two ends are marked.
    {"target_off_the_mesh", {74, 72, 162}, true, false, {74, -72, -162}},
};

TEST_P(cut_curve_cases, give_the_path_or_keep_the_points) {
  const cut_case &k = GetParam();
  ASSERT_EQ(isolated, 162);
  const std::set<int64_t> corners(mesh.triangles[79].v, mesh.triangles[79].v + 3);
  ASSERT_EQ(corners, (std::set<int64_t>{72, 74, 75}));
  auto s = surface();
  curve c = on_vertices(k.points, k.closed);
  const curve before = c;
  EXPECT_EQ(s->cut_curve(&c), k.result);
  EXPECT_EQ(vertices_of(c), k.after);
  for (size_t i = 0; i < c.points.size(); ++i) {
    const point_t &p = mesh.points[static_cast<size_t>(std::min<int64_t>(std::llabs(c.points[i].vertex), isolated))];
    // A path of the points themselves, or the points as they were.
    EXPECT_EQ(c.points[i].pos, k.result ? p.pos : before.points[i].pos) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(cases, cut_curve_cases, ::testing::ValuesIn(cut_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct walk_case {
  bool closed;
  int points;
};

class walk_round : public curve_paths, public ::testing::WithParamInterface<walk_case> {};

TEST_P(walk_round, the_sphere_through_its_points_in_order) {
  const int n = GetParam().points;
  std::vector<double> longitudes;
  for (int k = 0; k < n; ++k)
    longitudes.push_back(360.0 * k / 4);
  add_curve(longitudes, GetParam().closed);
  auto s = surface();
  EXPECT_TRUE(s->update_intersections(false));
  ASSERT_EQ(s->curve_paths.size(), 1u);
  const curve &path = s->curve_paths[0];
  const curve &original = curves()[0];
  EXPECT_EQ(path.closed, GetParam().closed);
  EXPECT_TRUE(path.name.empty());
  // Each picked point is bound to the nearest vertex of the triangle its
  // normal line meets.
  std::vector<int64_t> targets;
  for (const surf_intersection_t &q : original.points) {
    ASSERT_GE(q.vertex, 0);
    ASSERT_LT(q.vertex, isolated);
    EXPECT_LT((mesh.points[q.vertex].pos - q.pos.norm()).length(), 0.4);
    targets.push_back(q.vertex);
  }
  const std::vector<int64_t> walked = vertices_of(path);
  ASSERT_GT(walked.size(), size_t(n));
  EXPECT_EQ(walked.front(), targets.front());
  // Through the targets in order, each step to a neighbour or to the target
  // of its segment, no vertex twice.
  size_t next = 1;
  EXPECT_EQ(std::set<int64_t>(walked.begin(), walked.end()).size(), walked.size());
  for (size_t i = 1; i < walked.size(); ++i) {
    const bool to_target = next < targets.size() && walked[i] == targets[next];
    EXPECT_TRUE(to_target || neighbours(walked[i - 1], walked[i])) << i;
    if (to_target) ++next;
  }
  EXPECT_EQ(next, targets.size());
  if (GetParam().closed)
    EXPECT_TRUE(neighbours(walked.back(), walked.front()));
  else
    EXPECT_EQ(walked.back(), targets.back()); // no way back to the start
  for (const surf_intersection_t &p : path.points)
    EXPECT_NEAR(p.normal.length(), 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(curves, walk_round, ::testing::Values(walk_case{true, 4}, walk_case{false, 3}));

TEST_F(curve_paths, a_point_whose_normal_line_misses_is_left_out) {
  curve &c = add_curve({0, 90, 180, 270}, true);
  c.points[2].pos = vertex3d(5, 5, 5);
  c.points[2].normal = vertex3d(1, 0, 0);
  auto s = surface();
  s->update_intersections(false);
  const curve &original = curves()[0];
  EXPECT_EQ(original.points[2].vertex, 99999); // not bound
  const std::vector<int64_t> walked = vertices_of(s->curve_paths[0]);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), original.points[1].vertex), 1);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), original.points[3].vertex), 1);
}

TEST_F(curve_paths, two_points_keep_their_projections) {
  add_curve({0, 90}, false);
  auto s = surface();
  s->update_intersections(false);
  const curve &path = s->curve_paths[0];
  ASSERT_EQ(path.points.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(path.points[i].vertex, curves()[0].points[i].vertex);
    EXPECT_NEAR(path.points[i].pos.length(), 1.0, 0.05); // on the mesh, not at the picked point
  }
}

TEST_F(curve_paths, follow_their_object_and_its_rebuilds) {
  add_curve({0, 90, 180}, true, 0).on_surface = true; // the surface was split along it
  add_curve({0, 120, 240}, true, 1).on_surface = true;
  add_curve({90, 180, 270}, false, 0);
  auto s = surface();
  // fill_direct has rebuilt the paths with reset: object 0's split marks go.
  EXPECT_FALSE(curves()[0].on_surface);
  EXPECT_TRUE(curves()[1].on_surface);
  ASSERT_EQ(s->curve_paths.size(), 2u);
  EXPECT_FALSE(s->curve_paths[0].points.empty());

  // A split curve keeps an empty path and its points are not bound again.
  curves()[0].on_surface = true;
  curves()[0].points[0].vertex = 77777;
  EXPECT_TRUE(s->update_intersections(false));
  EXPECT_TRUE(s->curve_paths[0].on_surface);
  EXPECT_TRUE(s->curve_paths[0].points.empty());
  EXPECT_EQ(curves()[0].points[0].vertex, 77777);
  EXPECT_FALSE(s->curve_paths[1].points.empty());
  EXPECT_FALSE(s->curve_paths[1].closed);

  // Moved to object 1: its one curve.
  s->update_object(1);
  ASSERT_EQ(s->curve_paths.size(), 1u);
  EXPECT_EQ(s->curve_paths[0].object, 1);
  EXPECT_TRUE(s->curve_paths[0].points.empty()); // still split

  // Deleting the surface clears the marks of its object's curves only.
  curves()[0].on_surface = true;
  document_objects.free_surface(s.release());
  EXPECT_TRUE(curves()[0].on_surface);
  EXPECT_FALSE(curves()[1].on_surface);

  auto empty = surface(5);
  EXPECT_FALSE(empty->update_intersections(true));
  EXPECT_TRUE(empty->curve_paths.empty());
}

} // namespace
