// Splitting a surface along a closed curve, then moving one piece into the
// import object.

#include "cut_meshes.h"
#include "surface_fixture.h"
#include "vtk_check.h"

#include "surface/wrl_object.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class split : public surface_fixture {
protected:
  // A curve of object 0 round the unit sphere's equator, and its surface.
  std::unique_ptr<surface_interp> split_sphere(bool closed) {
    curve c;
    c.closed = closed;
    c.object = 0;
    for (int k = 0; k < 12; ++k) {
      const double t = 2 * M_PI * k / 12;
      const vertex3d n(std::cos(t), std::sin(t), 0.0);
      c.points.push_back({n, n, 0});
    }
    res->RES_CURVE->read(nullptr)->push_back(c);
    const test_mesh m = icosphere(3, 1.0);
    auto s = surface_of(m.points, m.triangles, from_contours);
    const int64_t n = s->get_surf()->np;
    for (auto *a : {&s->vertex_thickness, &s->vertex_thickness_error, &s->vertex_blur, &s->vertex_endocortical,
                    &s->vertex_shown_value}) {
      a->reset(new double[n]);
      for (int64_t i = 0; i < n; ++i)
        (*a)[i] = 0.5 * double(i);
    }
    s->mapping_direction.reset(new vertex3d[n]);
    for (int64_t i = 0; i < n; ++i)
      s->mapping_direction[i] = vertex3d(double(i), 0, 0);
    s->shell = true;
    return s;
  }
  curve &the_curve() { return res->RES_CURVE->read(nullptr)->back(); }
};

// A byte copy of the mesh, to show a refusal changed nothing.
std::string bytes(const surf_t &s) {
  std::string b(reinterpret_cast<const char *>(s.points.get()), sizeof(point_t) * s.np);
  b.append(reinterpret_cast<const char *>(s.triangles.get()), sizeof(triangle_t) * s.nt);
  return b;
}

TEST_F(split, a_closed_path_splits_the_sphere_into_two_pieces) {
  auto s = split_sphere(true);
  ASSERT_EQ(s->curve_paths.size(), 1u);
  const curve path = s->curve_paths[0];
  ASSERT_GT(path.points.size(), 2u);
  const int64_t np = s->get_surf()->np, n = int64_t(path.points.size());
  ASSERT_TRUE(s->cut_surface(&the_curve()));
  const surf_t &m = *s->get_surf();
  ASSERT_EQ(m.np, np + n);
  for (int64_t k = 0; k < n; ++k) {
    const int64_t v = path.points[k].vertex;
    EXPECT_EQ(m.points[v].state, state_boundary);
    EXPECT_EQ(m.points[np + k].state, state_boundary);
    EXPECT_EQ(m.points[v].pos, path.points[k].pos);
    EXPECT_EQ(m.points[np + k].pos, path.points[k].pos);
    EXPECT_EQ(s->vertex_thickness[np + k], s->vertex_thickness[v]);
    EXPECT_EQ(s->vertex_thickness_error[np + k], s->vertex_thickness_error[v]);
    EXPECT_EQ(s->vertex_shown_value[np + k], s->vertex_shown_value[v]);
    EXPECT_EQ(s->mapping_direction[np + k], s->mapping_direction[v]);
    EXPECT_EQ(s->curve_paths[0].points[k].vertex, -v);
  }
  EXPECT_FALSE(s->vertex_blur);
  EXPECT_FALSE(s->vertex_endocortical);
  EXPECT_FALSE(s->shell);
  EXPECT_TRUE(the_curve().on_surface);
  std::string out;
  ASSERT_TRUE(vtk_run(m,
                      "from vtkmodules.vtkFiltersCore import vtkPolyDataConnectivityFilter\n"
                      "c = vtkPolyDataConnectivityFilter(); c.SetInputConnection(src)\n"
                      "c.SetExtractionModeToAllRegions(); c.ColorRegionsOn(); c.Update()\n"
                      "print(c.GetNumberOfExtractedRegions())\n"
                      "a = c.GetOutput().GetPointData().GetArray('RegionId')\n"
                      "print(sum(1 for i in range(a.GetNumberOfTuples()) if a.GetValue(i) == 0))\n",
                      &out))
      << out;
  const std::vector<double> v = numbers(out);
  ASSERT_EQ(v.size(), 2u) << out;
  EXPECT_EQ(v[0], 2.0);

  // A second split along the same curve is refused and changes nothing.
  const std::string before = bytes(m);
  EXPECT_FALSE(s->cut_surface(&the_curve()));
  EXPECT_EQ(bytes(*s->get_surf()), before);

  // The piece holding vertex 0 goes to the import object in millimetres.
  const int64_t kept_np = s->get_surf()->np, kept_nt = s->get_surf()->nt;
  const vertex3d first = s->get_surf()->points[0].pos;
  surf_intersection_t hit;
  hit.vertex = 0;
  ASSERT_TRUE(s->patch_to_wrl_object(hit));
  const wrl_object &w = *res->RES_WRL_OBJECT->read(nullptr);
  EXPECT_GT(w.n_points, 0);
  EXPECT_EQ(w.n_points + s->get_surf()->np, kept_np);
  EXPECT_EQ(w.n_triangles + s->get_surf()->nt, kept_nt);
  EXPECT_TRUE(w.n_points == int64_t(v[1]) || s->get_surf()->np == int64_t(v[1]));
  EXPECT_EQ(w.points[0], first * 10.0);
  EXPECT_FALSE(s->vertex_thickness);
  EXPECT_FALSE(s->mapping_direction);
  for (int64_t t = 0; t < s->get_surf()->nt; ++t)
    for (int64_t x : s->get_surf()->triangles[t].v)
      ASSERT_LT(x, s->get_surf()->np);
}

TEST_F(split, open_or_marked_paths_are_refused) {
  for (const char *kind : {"open", "marked", "not this object's"}) {
    SCOPED_TRACE(kind);
    res->RES_CURVE->read(nullptr)->clear();
    auto s = split_sphere(std::strcmp(kind, "open") != 0);
    if (std::strcmp(kind, "marked") == 0) s->curve_paths[0].points[1].vertex *= -1;
    curve stranger;
    curve *c = std::strcmp(kind, "not this object's") == 0 ? &stranger : &the_curve();
    const std::string before = bytes(*s->get_surf());
    EXPECT_FALSE(s->cut_surface(c));
    EXPECT_EQ(bytes(*s->get_surf()), before);
    EXPECT_TRUE(s->vertex_blur);
  }
}

// A flat 5 x 5 grid of points 1 cm apart, two triangles a square, and a
// surface of it with one closed path through these vertices.
class split_grid : public surface_fixture {
protected:
  static constexpr int side = 5;
  test_mesh grid;
  std::unique_ptr<surface_interp> s;
  std::vector<int64_t> path;

  void make(std::vector<int64_t> vertices) {
    grid = test_mesh();
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i)
        grid.add({double(i), double(j), 0});
    for (point_t &p : grid.points)
      p.normal = {0, 0, 1};
    for (int j = 0; j + 1 < side; ++j)
      for (int i = 0; i + 1 < side; ++i) {
        const int64_t k = j * side + i;
        grid.tri(k, k + 1, k + side + 1);
        grid.tri(k, k + side + 1, k + side);
      }
    s = surface_of(grid.points, grid.triangles, from_contours);
    path = vertices;
    curve c;
    c.closed = true;
    for (int64_t v : vertices)
      c.points.push_back({grid.points[v].pos, {0, 0, 1}, v});
    s->curve_paths = {c};
  }
  // The triangles with every duplicate read as the vertex it duplicates.
  std::vector<std::array<int64_t, 3>> undone() const {
    const surf_t &m = *s->get_surf();
    const int64_t np = int64_t(grid.points.size());
    std::vector<std::array<int64_t, 3>> out;
    for (int64_t t = 0; t < m.nt; ++t) {
      std::array<int64_t, 3> v;
      for (int k = 0; k < 3; ++k)
        v[k] = m.triangles[t].v[k] >= np ? path[m.triangles[t].v[k] - np] : m.triangles[t].v[k];
      out.push_back(v);
    }
    return out;
  }
};

// Vertex 7 moves to 0.7 cm from vertex 6 at a small angle to the diagonal
// 6 -> 12, so triangle 10 (6, 7, 12) is all but flat at its first vertex.
TEST_F(split_grid, triangles_the_moved_vertices_flatten_are_removed_in_order) {
  struct flat_case {
    double degrees;
    bool removed;
  };
  for (const flat_case c : {flat_case{0.0, true}, flat_case{0.4, true}, flat_case{0.8, false}}) {
    SCOPED_TRACE(c.degrees);
    make({6, 7, 8, 13, 18, 17, 16, 11});
    const double a = (45.0 + c.degrees) * M_PI / 180;
    s->curve_paths[0].points[1].pos = vertex3d(1, 1, 0) + vertex3d(std::cos(a), std::sin(a), 0) * 0.7;
    ASSERT_TRUE(s->cut_surface(&s->curve_paths[0]));
    std::vector<std::array<int64_t, 3>> expected;
    for (size_t t = 0; t < grid.triangles.size(); ++t)
      if (!(c.removed && t == 10))
        expected.push_back({grid.triangles[t].v[0], grid.triangles[t].v[1], grid.triangles[t].v[2]});
    EXPECT_EQ(undone(), expected);
    EXPECT_EQ(s->get_surf()->np, int64_t(grid.points.size() + path.size()));
  }
}

// The path steps from 18 back to 6, which is not one of 18's neighbours: the
// walk round 18 finds no end in its closed fan and stops after one turn.
TEST_F(split_grid, the_walk_round_a_vertex_ends_after_one_turn) {
  make({6, 12, 18});
  ASSERT_TRUE(s->cut_surface(&s->curve_paths[0]));
  const surf_t &m = *s->get_surf();
  ASSERT_EQ(m.np, int64_t(grid.points.size()) + 3);
  EXPECT_EQ(m.nt, int64_t(grid.triangles.size()));
  for (int64_t t = 0; t < m.nt; ++t)
    for (int64_t v : m.triangles[t].v) {
      EXPECT_LT(v, m.np);
      EXPECT_NE(v, 18); // the whole fan took the duplicate
    }
  EXPECT_EQ(undone().size(), grid.triangles.size());
}

} // namespace
