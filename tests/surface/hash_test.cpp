// The triangle hash: its grid on small and flat meshes, several meshes, and
// its nearest-point and crossing queries against brute force and VTK.

#include "cut_meshes.h"
#include "surface_fixture.h"
#include "vtk_check.h"

#include "tools/bench/closest_point.h"

#include "surface/surface_hash.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

// A bare surf_t holding its own copy of a test mesh, so that a hash can be built without a
// surface_interp. The hash is given the address of `s`, so the tests declare the mesh before the
// hash and it outlives it. Later changes to the test_mesh do not reach this copy.
struct owned_mesh {
  surf_t s;
  explicit owned_mesh(const test_mesh &m) {
    s.np = static_cast<int64_t>(m.points.size());
    s.nt = static_cast<int64_t>(m.triangles.size());
    s.points = std::make_unique<point_t[]>(m.points.size());
    s.triangles = std::make_unique<triangle_t[]>(m.triangles.size());
    std::copy(m.points.begin(), m.points.end(), s.points.get());
    std::copy(m.triangles.begin(), m.triangles.end(), s.triangles.get());
  }
};

class hash : public surface_fixture {};

TEST_F(hash, few_triangles_make_one_cell_that_both_searches_return) {
  owned_mesh m(icosphere(1, 1.0)); // 80 triangles
  surface_hash h(&m.s, false);
  EXPECT_EQ(h.cell_count, 1);
  // The single cell spans the diameter of the unit sphere.
  EXPECT_NEAR(h.cell_size, 2.0, 0.1);
  // The entries 5 and 6 must disappear: with a grid present the search replaces the list. The
  // query point lies outside the sphere and still gets cell 0.
  std::vector<long> near{5, 6}, along;
  h.indices_near_point({3, 0, 0}, 0, 1, near, false);
  h.indices_along_line({0, 0, 0}, {1, 0, 0}, 1, along);
  EXPECT_EQ(near, std::vector<long>{0});
  EXPECT_EQ(along, std::vector<long>{0});
  EXPECT_EQ(h.cells[0].size(), 80u);
}

// 3200 triangles in the plane z = 0, 0.1 cm apart, normals up.
test_mesh flat_grid(double spacing = 0.1) {
  test_mesh flat;
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i)
      flat.add({i * spacing, j * spacing, 0});
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i) {
      // k is the lower left corner of a square, with 41 points to a row. For i = 1, j = 2 it is
      // 83, and the triangles are (83, 84, 125) and (83, 125, 124), sharing the diagonal 83-125.
      // Both wind anticlockwise seen from above.
      const int64_t k = j * 41 + i;
      flat.tri(k, k + 1, k + 42);
      flat.tri(k, k + 42, k + 41);
    }
  for (point_t &p : flat.points)
    p.normal = {0, 0, 1};
  return flat;
}

TEST_F(hash, a_flat_mesh_has_a_cell_across_its_thickness) {
  owned_mesh m(flat_grid());
  surface_hash h(&m.s, false);
  // The mesh has no height at all, yet the grid needs one layer to file the triangles in.
  EXPECT_EQ(h.nz, 1);
  EXPECT_GT(h.cell_count, 1);
  double d = 0;
  vertex3d at, n;
  // The query is 0.5 cm above the plane, so the nearest point is its foot straight below.
  h.surface_nearest({1.23, 2.34, 0.5}, {}, 0, 2, d, at, n, false);
  EXPECT_NEAR(d, 0.5, 1e-12);
  EXPECT_NEAR((at - vertex3d(1.23, 2.34, 0)).length(), 0, 1e-12);
  std::vector<double> dist;
  std::vector<vertex3d> pts;
  h.surface_intersection({1.23, 2.34, 0.5}, {1.23, 2.34, -0.5}, dist, pts);
  ASSERT_EQ(dist.size(), 1u);
  EXPECT_NEAR(dist[0], 5.0, 1e-9); // mm
}

// Stretched to four kilometres, the same flat mesh would ask for 10^11 cells of
// the size its volume gives; the grid stays within a few cells a triangle.
TEST_F(hash, a_wide_flat_mesh_keeps_its_grid_small) {
  owned_mesh m(flat_grid(1e4));
  surface_hash h(&m.s, false);
  // At most 25 600 cells for 3200 triangles. The lower bound below makes sure the grid has not
  // simply collapsed to a single cell.
  EXPECT_LE(h.cell_count, 8 * 3200);
  EXPECT_GT(h.cell_count, 1);
  double d = 0;
  vertex3d at, n;
  h.surface_nearest({12345, 23456, 0.5}, {}, 0, 2, d, at, n, false);
  EXPECT_NEAR(d, 0.5, 1e-9);
}

// Lines through the inside of a triangle, a diagonal shared by two, a grid
// edge shared by two and a vertex shared by six: one crossing each.
TEST_F(hash, a_crossing_on_a_shared_edge_or_vertex_counts_once) {
  owned_mesh m(flat_grid());
  surface_hash h(&m.s, false);
  // The products 12 * 0.1 and 23 * 0.1 repeat the way flat_grid forms its coordinates, so these
  // lines meet the edge and the vertex exactly, which a literal 1.2 or 2.3 need not do.
  const vertex3d through[] = {{1.23, 2.34, 0}, {1.25, 2.35, 0}, {12 * 0.1, 2.35, 0}, {12 * 0.1, 23 * 0.1, 0}};
  for (const vertex3d &x : through) {
    SCOPED_TRACE(x.x);
    std::vector<double> d;
    std::vector<vertex3d> p;
    h.surface_intersection(x + vertex3d(0, 0, 0.5), x + vertex3d(0, 0, -0.5), d, p);
    // The line through the vertex touches six triangles, so without merging equal crossings the
    // list could be longer than one.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0], 5.0, 1e-9);
    EXPECT_NEAR((p[0] - x).length(), 0.0, 1e-12);
  }
}

TEST_F(hash, caps_are_left_out_with_skip_caps) {
  test_mesh m = icosphere(1, 1.0);
  // Type 2 marks a cap. It has to be set before owned_mesh takes its copy.
  m.triangles[3].type = 2;
  owned_mesh om(m);
  for (bool skip : {false, true}) {
    surface_hash h(&om.s, skip);
    size_t filed = 0;
    bool cap_filed = false;
    // Counts over all cells, so a total of 80 also shows that no triangle is filed in two cells;
    // with caps skipped, only triangle 3 is missing.
    for (const auto &c : h.cells)
      for (int64_t id : c) {
        ++filed;
        cap_filed = cap_filed || id == 3;
      }
    EXPECT_EQ(filed, skip ? 79u : 80u);
    EXPECT_EQ(cap_filed, !skip);
  }
}

TEST_F(hash, two_meshes_decode_to_their_own_triangles) {
  test_mesh a = icosphere(3, 1.0), b = icosphere(2, 0.5);
  // The shift puts the second mesh between x = 2.5 and 3.5 while the first ends at x = 1, so x = 2
  // separates them cleanly.
  for (point_t &p : b.points)
    p.pos += vertex3d(3, 0, 0);
  owned_mesh ma(a), mb(b);
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  // Slots 0 and 4 leave a gap on purpose: the mesh number in an id counts the surfaces found, 0
  // and 1, and is not the slot number.
  slots[0] = new surface_interp(1, 0, 0, false, 0, nullptr, from_contours, -1);
  slots[0]->fill_direct(a.points, a.triangles);
  slots[4] = new surface_interp(1, 0, 0, false, 4, nullptr, from_contours, -1);
  slots[4]->fill_direct(b.points, b.triangles);
  base_res_t::set_max_objects(6);
  surface_hash h(-2, false);
  ASSERT_EQ(h.surfaces.size(), 2u);
  size_t from_a = 0, from_b = 0;
  for (const auto &c : h.cells)
    for (int64_t id : c) {
      triangle_t *t;
      const point_t *pts = h.triangle_and_points(id, &t);
      // The low eight bits of an id are the mesh and the rest is the triangle index: triangle 5 of
      // the second mesh is 5 * 256 + 1 = 1281.
      const int64_t mesh = id & 0xff, index = id >> 8;
      EXPECT_EQ(pts, mesh == 0 ? slots[0]->get_surf()->points.get() : slots[4]->get_surf()->points.get());
      EXPECT_EQ(t, &(mesh == 0 ? slots[0] : slots[4])->get_surf()->triangles[index]);
      // The position of the triangle's centre tells which mesh it came from without relying on the
      // id.
      const vertex3d centre = (pts[t->v[0]].pos + pts[t->v[1]].pos + pts[t->v[2]].pos) / 3.0;
      (centre.x > 2 ? from_b : from_a)++;
      EXPECT_EQ(centre.x > 2, mesh == 1);
    }
  EXPECT_EQ(from_a, a.triangles.size());
  EXPECT_EQ(from_b, b.triangles.size());
}

TEST_F(hash, no_surfaces_leave_the_lists_untouched) {
  surface_hash h(-2, false);
  EXPECT_EQ(h.cell_count, 0);
  // Without cells the searches return before they touch their lists, so 4 and 2 stay, unlike in a
  // hash with a grid.
  std::vector<long> near{4, 2}, along, empty;
  h.indices_near_point({0, 0, 0}, 0, 1, near, true);
  h.indices_along_line({0, 0, 0}, {0, 0, 1}, 1, empty);
  EXPECT_EQ(near, (std::vector<long>{4, 2}));
  EXPECT_TRUE(empty.empty());
  std::vector<double> d{1.5};
  std::vector<vertex3d> p{{1, 2, 3}};
  h.surface_intersection({0, 0, 0}, {1, 0, 0}, d, p);
  EXPECT_EQ(d, std::vector<double>{1.5});
  double dist = 0;
  vertex3d at(7, 7, 7), n;
  h.surface_nearest({0, 0, 0}, {}, 0, 1, dist, at, n, false);
  // 1e10 is the distance that means nothing was found. It is written even here, while the point
  // keeps its old value.
  EXPECT_EQ(dist, 1e10);
  EXPECT_EQ(at, vertex3d(7, 7, 7));
  EXPECT_EQ(surface_hash(200, false).cell_count, 0);
}

TEST_F(hash, nearest_points_match_brute_force_and_vtk) {
  owned_mesh m(icosphere(4, 1.0)); // 5120 triangles
  surface_hash h(&m.s, false);
  ASSERT_GT(h.cell_count, 1);
  std::mt19937 rng(11);
  // The second range scales unit directions to radii from 0.6 to 1.4, so the queries lie both
  // inside and outside the sphere.
  std::uniform_real_distribution<double> unit(-1, 1), shell(0.6, 1.4);
  std::ostringstream input;
  // Seventeen digits carry a double through text unchanged, so VTK works on exactly the same
  // points.
  input.precision(17);
  std::vector<double> ours;
  std::vector<vertex3d> queries;
  for (int i = 0; i < 10000; ++i) {
    const vertex3d p = vertex3d(unit(rng), unit(rng), unit(rng)).norm() * shell(rng);
    queries.push_back(p);
    input << p.x << ' ' << p.y << ' ' << p.z << '\n';
    double d = 0;
    vertex3d at, n;
    h.surface_nearest(p, {}, 0, 5, d, at, n, false);
    ours.push_back(d);
    ASSERT_NEAR(d, brute_nearest(m.s, p), 1e-9) << i;
    // The reported point must itself lie at the reported distance, which the comparison of
    // distances alone would not show.
    ASSERT_NEAR((at - p).length(), d, 1e-9);
  }
  std::string out;
  // VTK returns the squared distance, hence the root. One line is printed per query in input
  // order, so the results are compared by index.
  ASSERT_TRUE(vtk_run(m.s,
                      "from vtkmodules.vtkCommonDataModel import vtkStaticCellLocator\n"
                      "from vtkmodules.vtkCommonCore import reference\n"
                      "import math\n"
                      "loc = vtkStaticCellLocator(); loc.SetDataSet(r.GetOutput()); loc.BuildLocator()\n"
                      "for line in open(inp):\n"
                      "    p = [float(x) for x in line.split()]\n"
                      "    c = [0.0, 0.0, 0.0]; cid = reference(0); sub = reference(0); d2 = reference(0.0)\n"
                      "    loc.FindClosestPoint(p, c, cid, sub, d2)\n"
                      "    print(repr(math.sqrt(d2.get())))\n",
                      &out, input.str()))
      << out;
  const std::vector<double> theirs = numbers(out);
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i)
    ASSERT_NEAR(ours[i], theirs[i], 1e-9) << i;
}

TEST_F(hash, the_ring_search_reaches_every_cell_that_can_hold_a_nearer_triangle) {
  // 200 000 triangles of uneven size on a grid of 22 cells a side.
  std::vector<point_t> pts;
  std::vector<triangle_t> tris;
  vtk_legacy::bumpy_sphere({0, 0, 0}, 2.0, 316, 316, &pts, &tris);
  test_mesh bumpy;
  bumpy.points = pts;
  bumpy.triangles = tris;
  owned_mesh m(bumpy);
  surface_hash h(&m.s, false);
  // With only a few cells the search would see the whole mesh at once and the test would prove
  // little.
  ASSERT_GT(h.nx, 20);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(-1, 1), depth(1.7, 2.3);
  for (int i = 0; i < 1000; ++i) {
    const vertex3d p = vertex3d(unit(rng), unit(rng), unit(rng)).norm() * depth(rng);
    double d = 0;
    vertex3d at, n;
    h.surface_nearest(p, {}, 0, 1.0, d, at, n, false);
    // The first ring of cells with a triangle in it need not hold the nearest one, since a
    // triangle in the next ring may be closer. Brute force over all triangles shows whether the
    // search went far enough.
    ASSERT_NEAR(d, brute_nearest(m.s, p), 1e-9) << i;
  }
}

TEST_F(hash, triangles_past_the_last_whole_cell_are_still_found) {
  // A dome 1.5 cm high with cells 1.19 cm high: a count rounded to the nearest
  // whole cell gives one layer, and the triangles round its top would be filed
  // in it although they lie above it. The grid reaches over the whole dome.
  owned_mesh m(uv_mesh(40, 12, false, false, 1.5));
  surface_hash h(&m.s, false);
  // Checks that the mesh still poses the problem: 1.5 / 1.19 rounds to one layer, which ends at
  // 1.19 cm and leaves the top of the dome outside.
  ASSERT_LT(std::floor(1.5 / h.cell_size + 0.5) * h.cell_size, 1.4);
  EXPECT_GE(double(h.nz) * h.cell_size, 1.5);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(-1, 1), shell(1.3, 1.7);
  for (int i = 0; i < 2000; ++i) {
    vertex3d p = vertex3d(unit(rng), unit(rng), unit(rng)).norm() * shell(rng);
    // Mirrors the query into the upper half, where the dome is.
    p.z = std::fabs(p.z);
    double d = 0;
    vertex3d at, n;
    h.surface_nearest(p, {}, 0, 5, d, at, n, false);
    ASSERT_NEAR(d, brute_nearest(m.s, p), 1e-9) << p.x << ' ' << p.y << ' ' << p.z;
  }
}

TEST_F(hash, a_nearest_point_on_an_open_edge_is_not_reported) {
  const test_mesh dome = uv_mesh(24, 6, false, false, 1.0);
  auto s = surface_of(dome.points, dome.triangles, from_contours);
  // The hash can only tell an open edge by the point states, so they are labelled before any
  // search.
  s->label_edges();
  surface_hash h(s->get_surf(), false);
  struct probe {
    vertex3d p;
    bool found;
  };
  // The first two probes are nearest to the rim. From (0, 0, -0.3) the rim is about 1.04 away and
  // the top of the dome 1.3. The other two, above the dome and inside it, are nearest to its face.
  const probe probes[] = {
      {{1.5, 0.1, -0.5}, false}, {{0.0, 0.0, -0.3}, false}, {{0.3, 0.2, 1.5}, true}, {{0.5, 0.5, 0.2}, true}};
  for (const probe &q : probes) {
    double d = 0;
    vertex3d at, n;
    h.surface_nearest(q.p, {}, 0, 5, d, at, n, false);
    // A miss leaves the distance at 1e10, so anything below 1e9 is a hit.
    EXPECT_EQ(d < 1e9, q.found) << q.p.x << ' ' << q.p.y << ' ' << q.p.z;
  }
}

TEST_F(hash, a_two_sided_line_search_prefers_the_normal_along_the_line) {
  // A triangle ahead facing along the line, a nearer one behind at a slant.
  test_mesh m;
  for (double z : {1.0, -0.5})
    for (int k = 0; k < 3; ++k) {
      const double t = 2 * M_PI * k / 3;
      m.add({std::cos(t), std::sin(t), z});
    }
  m.tri(0, 1, 2);
  m.tri(3, 4, 5);
  for (bool slant_behind : {true, false}) {
    // Points 0 to 2 are the triangle at z = 1, the rest the one at z = -0.5. The first round
    // slants the normals of the lower triangle by 45 degrees, the second those of the upper.
    for (int i = 0; i < 6; ++i)
      m.points[i].normal = (i < 3) == slant_behind ? vertex3d(0, 0, 1) : vertex3d(1, 0, 1).norm();
    owned_mesh om(m);
    surface_hash h(&om.s, false);
    double d = 0;
    vertex3d at, n;
    // The negative reach asks for the two-sided search. When the lower triangle is slanted, the
    // upper one wins at 1.0 although the other is only 0.5 away. The direction has length 2, so it
    // need not be a unit vector.
    h.surface_nearest({0, 0, 0}, {0, 0, 2}, 0, -5, d, at, n, false);
    EXPECT_NEAR(d, slant_behind ? 1.0 : 0.5, 1e-12);
    EXPECT_NEAR(at.z, slant_behind ? 1.0 : -0.5, 1e-12);
    // One-sided, the nearer wins.
    h.surface_nearest({0, 0, 0}, {0, 0, 2}, 0, 5, d, at, n, false);
    EXPECT_NEAR(d, 0.5, 1e-12);
  }
}

TEST_F(hash, line_crossings_match_vtk_in_millimetres) {
  owned_mesh m(icosphere(4, 1.0));
  surface_hash h(&m.s, false);
  res->RES_THICKNESS_LINE->write(1.8);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(-1, 1), len(0.2, 3.0);
  std::ostringstream input;
  input.precision(17);
  std::vector<std::vector<double>> ours;
  for (int i = 0; i < 10000; ++i) {
    const vertex3d a(unit(rng) * 1.2, unit(rng) * 1.2, unit(rng) * 1.2);
    const vertex3d u = vertex3d(unit(rng), unit(rng), unit(rng)).norm();
    // b gives only the direction. The reach comes from the thickness line, so the random length
    // must not affect the crossings.
    const vertex3d b = a + u * len(rng);
    // VTK's segment: the reach of 1.8 cm on either side of a.
    const vertex3d s0 = a - u * 1.8, s1 = a + u * 1.8;
    input << a.x << ' ' << a.y << ' ' << a.z << ' ' << u.x << ' ' << u.y << ' ' << u.z << ' ' << s0.x << ' ' << s0.y
          << ' ' << s0.z << ' ' << s1.x << ' ' << s1.y << ' ' << s1.z << '\n';
    std::vector<double> d;
    std::vector<vertex3d> p;
    h.surface_intersection(a, b, d, p);
    ASSERT_EQ(d.size(), p.size());
    for (size_t k = 0; k < d.size(); ++k) {
      // Distances are signed along u and measured from a, so a crossing behind a is negative. They
      // must rise strictly, which also rules out doubles.
      EXPECT_NEAR((p[k] - a).dot(u) * 10.0, d[k], 1e-9);
      if (k > 0) {
        EXPECT_LT(d[k - 1], d[k]);
      }
    }
    ours.push_back(d);
  }
  std::string out;
  // The script measures VTK's crossings from a in millimetres, sorts them and drops any within
  // 1e-9 of the last one kept, so a shared edge counts once. Each line starts with the number
  // kept.
  ASSERT_TRUE(vtk_run(m.s,
                      "from vtkmodules.vtkFiltersGeneral import vtkOBBTree\n"
                      "from vtkmodules.vtkCommonCore import vtkPoints\n"
                      "t = vtkOBBTree(); t.SetDataSet(r.GetOutput()); t.BuildLocator()\n"
                      "for line in open(inp):\n"
                      "    v = [float(x) for x in line.split()]\n"
                      "    a, u = v[0:3], v[3:6]\n"
                      "    pts = vtkPoints(); t.IntersectWithLine(v[6:9], v[9:12], pts, None)\n"
                      "    ds = sorted(10 * sum((pts.GetPoint(i)[k] - a[k]) * u[k] for k in range(3)) for i in "
                      "range(pts.GetNumberOfPoints()))\n"
                      "    kept = []\n"
                      "    for d in ds:\n"
                      "        if not kept or d - kept[-1] > 1e-9: kept.append(d)\n"
                      "    print(len(kept), *[repr(d) for d in kept])\n",
                      &out, input.str()))
      << out;
  std::istringstream lines(out);
  std::string line;
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << i;
    const std::vector<double> v = numbers(line);
    ASSERT_EQ(size_t(v[0]), ours[i].size()) << "line " << i << ": " << line;
    // The count is v[0], so crossing k is at v[k + 1].
    for (size_t k = 0; k < ours[i].size(); ++k)
      EXPECT_NEAR(ours[i][k], v[k + 1], 1e-5) << i; // VTK places its crossings to about 1e-7 mm
  }
}

TEST_F(hash, a_long_thickness_line_lists_every_crossing) {
  owned_mesh m(icosphere(3, 1.0));
  surface_hash h(&m.s, false);
  for (double line : {1.8, 10.0}) {
    res->RES_THICKNESS_LINE->write(line);
    std::vector<double> d;
    std::vector<vertex3d> p;
    h.surface_intersection({0.1, 0.05, 50}, {0.1, 0.05, 49}, d, p);
    // The sphere is crossed 49 and 51 cm from the start, beyond 1.8 cm and beyond 10 cm too. A
    // thickness line of 10 therefore does not act as a reach: every crossing is listed, however
    // far away.
    ASSERT_EQ(d.size(), line >= 10 ? 2u : 0u);
    if (!d.empty()) {
      EXPECT_NEAR(d[0], 490.0, 1.0);
      EXPECT_NEAR(d[1], 510.0, 1.0);
    }
  }
}

} // namespace
