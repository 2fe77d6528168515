// Surfaces copied from the fitted model, the import object and a model
// sub-structure: orientation under a mirroring registration, units, normals,
// the two-layer test, open edges and the faults of a mesh.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include "support/log_capture.h"
#include "surface/fit_model.h"
#include "surface/surf_alloc.h"
#include "surface/wrl_object.h"

#include <gtest/gtest.h>

namespace {

// An icosphere of radius 10 mm about c (mm), outward normals.
test_mesh model_sphere(vertex3d c = {}) {
  test_mesh m = icosphere(2, 10.0);
  // Moving the sphere leaves the normals right, since a shift does not turn them.
  for (point_t &p : m.points)
    p.pos += c;
  return m;
}

// A test fills the fit model or the import object first, through model() or import_mesh(), and
// then calls build(), whose constructor call reads that record and makes the surface. Filling a
// record after build() has no effect on the surface already made.
class mesh_kinds : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    install_fit_model_record();
    // The fit model record is made by the catalogue; make it now it can be.
    if (!res->RES_FIT_MODEL->value) res->RES_FIT_MODEL->value = new fit_model;
  }
  // The model is deleted while res can still be used, and the pointer is nulled so that the base
  // tear-down finds no dangling one.
  void TearDown() override {
    delete res->RES_FIT_MODEL->value;
    res->RES_FIT_MODEL->value = nullptr;
    surface_fixture::TearDown();
  }
  fit_model &model() { return *res->RES_FIT_MODEL->read(nullptr); }
  wrl_object &import() { return *res->RES_WRL_OBJECT->read(nullptr); }

  // Copies the points and triangles, but normals for the first `normals` points only. That count
  // must not exceed the number of points, as m.points is indexed with it unchecked.
  void import_mesh(const test_mesh &m, size_t normals) {
    wrl_object &w = import();
    w.clear_wrl_object();
    for (const point_t &p : m.points)
      w.points.push_back(p.pos);
    // The factor 3 makes the imported normals other than unit length, so a test expecting (0, 0,
    // 1) also shows that the build normalises them.
    for (size_t i = 0; i < normals; ++i)
      w.normals.push_back(m.points[i].normal * 3.0);
    for (const triangle_t &t : m.triangles)
      w.triangles.push_back({{t.v[0], t.v[1], t.v[2]}});
    // The import object keeps its counts apart from its vectors, so both have to be set together.
    w.n_points = int64_t(w.points.size());
    w.n_normals = int64_t(normals);
    w.n_triangles = int64_t(w.triangles.size());
  }
  std::unique_ptr<surface_interp> build(surface_type_t kind) {
    return std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, kind, -1);
  }
};

// Messages the user sees (warnings and errors).
int told(const log_capture &log) {
  int n = 0;
  // wxWidgets numbers graver levels lower, so this counts errors and warnings but not plain
  // messages.
  for (const captured_log &e : log.entries())
    n += e.level <= wxLOG_Warning;
  return n;
}

// Every normal points away from c.
bool outward(const surf_t &s, vertex3d c) {
  // A normal at right angles to the radius fails too. A surface with no points passes, which is
  // why the tests check the mesh size beforehand.
  for (int64_t i = 0; i < s.np; ++i)
    if (s.points[i].normal.dot(s.points[i].pos - c) <= 0.0) return false;
  return true;
}

TEST_F(mesh_kinds, the_model_under_a_mirroring_registration_keeps_its_outside) {
  const test_mesh sphere = model_sphere();
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirrored" : "plain");
    fit_model &f = model();
    // The same model object serves both passes, so the first pass's points must go before the
    // second adds its own.
    f.model_object.warped_points.clear();
    f.model_object.warped_normals.clear();
    f.model_object.triangles.clear();
    for (const point_t &p : sphere.points) {
      f.model_object.warped_points.push_back(p.pos);
      f.model_object.warped_normals.push_back(p.normal);
    }
    for (const triangle_t &t : sphere.triangles)
      f.model_object.triangles.push_back({long(t.v[0]), long(t.v[1]), long(t.v[2])});
    f.registration = matrix16d();
    // Element 0 scales x and element 12 shifts it. A point at x = 3 mm lands at 53 mm plain and 47
    // mm mirrored, which is 5.3 and 4.7 cm in the surface.
    if (mirror) f.registration[0] = -1;
    f.registration[12] = 50; // mm
    auto s = build(from_model);
    const surf_t &m = *s->get_surf();
    ASSERT_EQ(m.np, int64_t(sphere.points.size()));
    ASSERT_EQ(m.nt, int64_t(sphere.triangles.size()));
    const triangle_t &t0 = m.triangles[0];
    // A mirror image reverses the winding of a triangle. Swapping corners 1 and 2 puts it right
    // again, while corner 0 stays.
    EXPECT_EQ(t0.v[1], mirror ? sphere.triangles[0].v[2] : sphere.triangles[0].v[1]);
    EXPECT_EQ(t0.v[2], mirror ? sphere.triangles[0].v[1] : sphere.triangles[0].v[2]);
    EXPECT_NEAR(m.points[0].pos.x, ((mirror ? -1 : 1) * sphere.points[0].pos.x + 50) / 10, 1e-12);
    EXPECT_EQ(m.points[0].state, state_ordinary);
    EXPECT_TRUE(outward(m, {5, 0, 0}));
    EXPECT_TRUE(s->volume_valid);
    // The radius is 1 cm, so the full sphere holds about 4.19 cubic cm; the flat triangles enclose
    // a little less, and 5% is allowed for that.
    EXPECT_GT(s->volume, 0.95 * 4.0 / 3.0 * M_PI);

    // The sub-structure's warped points, with the model's reflection on top.
    for (bool reflected : {false, true}) {
      f.reflected = reflected;
      f.substructure.n_points = long(sphere.points.size());
      f.substructure.warped_points.clear();
      for (const point_t &p : sphere.points)
        f.substructure.warped_points.push_back(vertex3d(mirror != reflected ? -p.pos.x : p.pos.x, p.pos.y, p.pos.z) /
                                               10.0);
      f.substructure.triangles = f.model_object.triangles;
      auto sub = build(substructure);
      const surf_t &u = *sub->get_surf();
      ASSERT_EQ(u.nt, int64_t(sphere.triangles.size()));
      // The winding is swapped for one reflection but not for two: with both the registration and
      // the model mirrored they cancel, and the corners keep their order.
      EXPECT_EQ(u.triangles[0].v[1] == sphere.triangles[0].v[2], mirror != reflected);
      // The centre is the origin here, not (5, 0, 0): the sub-structure's points are taken as
      // already placed and in centimetres, and the registration matters just for its handedness.
      EXPECT_TRUE(outward(u, {}));
      EXPECT_TRUE(sub->volume_valid);
    }
  }
}

TEST_F(mesh_kinds, an_imported_mesh_becomes_centimetres_and_empties_the_import) {
  const test_mesh sphere = model_sphere();
  struct import_case {
    const char *name;
    size_t normals;
    bool given; // the imported normals are used
  };
  // Imported normals count when there is one for every point. One short and the whole set is
  // dropped, even for point 7, which had its own.
  const import_case cases[] = {{"a normal per point", sphere.points.size(), true},
                               {"one normal short", sphere.points.size() - 1, false},
                               {"no normals", 0, false}};
  for (const import_case &c : cases) {
    SCOPED_TRACE(c.name);
    test_mesh m = sphere;
    // Normals that cannot come from the triangles.
    for (point_t &p : m.points)
      p.normal = vertex3d(0, 0, 1);
    import_mesh(m, c.normals);
    auto s = build(from_mesh);
    const surf_t &out = *s->get_surf();
    ASSERT_EQ(out.np, int64_t(m.points.size()));
    EXPECT_EQ(out.points[7].pos, m.points[7].pos / 10.0);
    EXPECT_EQ(out.points[7].normal == vertex3d(0, 0, 1), c.given);
    if (!c.given) {
      EXPECT_TRUE(outward(out, {}));
    }
    // The build takes the mesh out of the import object, so each case has to import it afresh.
    EXPECT_TRUE(import().points.empty());
    EXPECT_EQ(import().n_points, 0);
    EXPECT_EQ(import().n_triangles, 0);
    EXPECT_FALSE(s->shell);
  }
}

TEST_F(mesh_kinds, a_two_layer_mesh_is_a_shell_unless_a_sampled_pair_differs) {
  const test_mesh outer = icosphere(2, 10.0), inner = icosphere(2, 8.0);
  for (bool spoil : {false, true}) {
    test_mesh two = outer;
    const int64_t h = int64_t(outer.points.size());
    for (const point_t &p : inner.points)
      two.points.push_back(p);
    // Inner triangle i pairs with outer triangle i. Its indices are moved past the outer points,
    // and corners 0 and 1 are swapped so that the inner layer faces the other way.
    for (const triangle_t &t : inner.triangles)
      two.tri(t.v[1] + h, t.v[0] + h, t.v[2] + h);
    // For an outer triangle (a, b, c) the inner one is (b, a, c); this swap makes it (c, a, b),
    // which winds like the outer one. Pair 3 is among those sampled, so the difference is noticed.
    if (spoil)
      std::swap(two.triangles[outer.triangles.size() + 3].v[0], two.triangles[outer.triangles.size() + 3].v[2]);
    // (pairs 0, 3, 6, ... of the 640 are sampled)
    import_mesh(two, two.points.size());
    auto s = build(from_mesh);
    EXPECT_EQ(s->shell, !spoil);
  }
}

TEST_F(mesh_kinds, open_edges_of_an_import_get_their_state) {
  const test_mesh dome = uv_mesh(12, 3, false, false, 10.0);
  import_mesh(dome, 0);
  auto s = build(from_mesh);
  const surf_t &m = *s->get_surf();
  for (int64_t i = 0; i < m.np; ++i)
    EXPECT_EQ(m.points[i].state, i < 12 ? state_boundary : state_ordinary) << i;
}

TEST_F(mesh_kinds, triangles_naming_missing_points_are_left_out_with_one_warning) {
  test_mesh m = model_sphere();
  // One index is past the end and one is below zero, in different triangles, so two triangles go
  // but a single warning covers both.
  m.triangles[3].v[1] = 5000;
  m.triangles[9].v[2] = -1;
  import_mesh(m, m.points.size());
  log_capture log;
  auto s = build(from_mesh);
  EXPECT_EQ(s->get_surf()->nt, int64_t(m.triangles.size()) - 2);
  EXPECT_EQ(told(log), 1) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Warning, "2 triangles of the mesh name points it does not have; they are left out."));
}

TEST_F(mesh_kinds, running_out_of_memory_abandons_the_build) {
  struct failure {
    int after;
    const char *message;
  };
  for (const failure &c : {failure{0, "Not able to malloc point list for surface interpolation"},
                           failure{1, "Not able to malloc triangle list for surface interpolation"}}) {
    import_mesh(model_sphere(), 0);
    log_capture log;
    // With 0 the first allocation fails, the point list; with 1 that one succeeds and the triangle
    // list fails. The setting is put back straight after the build so that it cannot reach later
    // allocations.
    surf_fail_allocation_after(c.after);
    auto s = build(from_mesh);
    surf_fail_allocation_after(-1);
    EXPECT_EQ(s->volume, -1.0);
    // No points are reported even when the point list was allocated and just the triangle list
    // failed.
    EXPECT_EQ(s->get_surf()->np, 0);
    EXPECT_EQ(told(log), 1) << log.dump();
    EXPECT_TRUE(log.has(wxLOG_Error, c.message));
  }
}

} // namespace
