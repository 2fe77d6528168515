// Cortical layers of a mapped sphere: where the layers go, their triangles,
// normals and thickness, and the caps joining the layers of an open surface.

#include "cut_meshes.h"
#include "surface_fixture.h"
#include "vtk_check.h"

#include "support/log_capture.h"
#include "surface/surf_alloc.h"
#include "surface/wrl_object.h"

#include <gtest/gtest.h>

namespace {

class cortical : public surface_fixture {
protected:
  // Object 1's surface: m with thickness 2 mm, offset 0 and error 0.1 at every point.
  surface_interp &source(const test_mesh &m, bool imported) {
    surface_interp **slots = res->RES_SURFACE->read(nullptr);
    delete slots[1];
    if (imported) {
      wrl_object &w = *res->RES_WRL_OBJECT->read(nullptr);
      for (const point_t &p : m.points) {
        w.points.push_back(p.pos * 10.0);
        w.normals.push_back(p.normal);
      }
      for (const triangle_t &t : m.triangles)
        w.triangles.push_back({{t.v[0], t.v[1], t.v[2]}});
      w.n_points = w.n_normals = int64_t(m.points.size());
      w.n_triangles = int64_t(m.triangles.size());
      slots[1] = new surface_interp(1, 0, 0, false, 1, nullptr, from_mesh, -1);
    } else {
      slots[1] = new surface_interp(1, 0, 0, false, 1, nullptr, from_contours, -1);
      slots[1]->fill_direct(m.points, m.triangles);
    }
    surface_interp &s = *slots[1];
    const int64_t n = s.get_surf()->np;
    s.vertex_thickness.reset(new double[n]);
    s.vertex_offset.reset(new double[n]);
    s.vertex_thickness_error.reset(new double[n]);
    for (int64_t i = 0; i < n; ++i)
      s.vertex_thickness[i] = 2.0, s.vertex_offset[i] = 0.0, s.vertex_thickness_error[i] = 0.1;
    return s;
  }
  std::unique_ptr<surface_interp> layer(long outer, long inner, bool caps, ui_port *progress = nullptr) {
    res->RES_THICKNESS_CREATE_OUTER->write(outer);
    res->RES_THICKNESS_CREATE_INNER->write(inner);
    res->RES_THICKNESS_CREATE_CAPS->write(caps);
    return std::make_unique<surface_interp>(1, 0, 0, false, 2, progress, cortical_layer, 1);
  }
};

struct layer_case {
  const char *name;
  long outer, inner;
  double first_radius, second_radius; // cm; second 0 for one layer
  double thickness;                   // mm
  bool reversed;                      // triangles and normals turned inwards
};

TEST_F(cortical, layers_of_a_sphere_lie_at_their_edges) {
  const test_mesh sphere = icosphere(3, 2.0);
  source(sphere, false);
  const layer_case cases[] = {
      {"outer and inner edge", 2, 3, 2.0, 1.8, 2.0, false},
      {"outer gap edge without gaps", 1, 3, 2.0, 1.8, 2.0, false},
      {"inner edge only", 0, 3, 1.8, 0, 0.0, true},
      {"outer edge only", 2, 0, 2.0, 0, 0.0, false},
  };
  const int64_t np = int64_t(sphere.points.size()), nt = int64_t(sphere.triangles.size());
  for (const layer_case &c : cases) {
    SCOPED_TRACE(c.name);
    auto s = layer(c.outer, c.inner, false);
    const surf_t &m = *s->get_surf();
    const bool both = c.second_radius > 0;
    ASSERT_EQ(m.np, both ? 2 * np : np);
    ASSERT_EQ(m.nt, both ? 2 * nt : nt);
    EXPECT_EQ(s->shell, both);
    EXPECT_EQ(s->assoc_object_no, 1);
    for (int64_t i = 0; i < m.np; ++i) {
      const bool second = i >= np;
      EXPECT_NEAR(m.points[i].pos.length(), second ? c.second_radius : c.first_radius, 1e-12);
      const bool inwards = second || c.reversed;
      EXPECT_NEAR(m.points[i].normal.dot(m.points[i].pos.norm()), inwards ? -1.0 : 1.0, 1e-12);
      EXPECT_NEAR(s->vertex_thickness[i], c.thickness, 1e-12);
      EXPECT_NEAR(s->vertex_thickness_error[i], both ? 0.1 : 0.1, 1e-12);
    }
    const triangle_t &t0 = m.triangles[0], &src0 = sphere.triangles[0];
    EXPECT_EQ(t0.v[0], c.reversed ? src0.v[1] : src0.v[0]);
    EXPECT_EQ(t0.v[1], c.reversed ? src0.v[0] : src0.v[1]);
    if (both) {
      EXPECT_EQ(m.triangles[nt].v[0], src0.v[1] + np);
    }
    EXPECT_TRUE(s->have_thickness());
    EXPECT_FALSE(s->vertex_offset);
  }
}

TEST_F(cortical, caps_close_the_layers_of_an_open_surface) {
  const int around = 48;
  const test_mesh dome = uv_mesh(around, 12, false, false, 2.0);
  source(dome, true);
  auto s = layer(2, 3, true);
  const surf_t &m = *s->get_surf();
  const int64_t np = int64_t(dome.points.size()), nt = int64_t(dome.triangles.size());
  ASSERT_EQ(m.np, 2 * np + 2 * around);
  ASSERT_EQ(m.nt, 2 * nt + 2 * around);
  EXPECT_FALSE(s->shell);
  for (int64_t t = 2 * nt; t < m.nt; ++t)
    EXPECT_EQ(m.triangles[t].type, 2);
  for (int64_t i = 2 * np; i < m.np; ++i) {
    EXPECT_EQ(m.points[i].state, state_cap);
    EXPECT_EQ(s->vertex_thickness[i], 0.0);
    EXPECT_EQ(s->vertex_thickness_error[i], 1e10);
  }
  const double truth = 2 * M_PI / 3 * (8 - 1.8 * 1.8 * 1.8);
  EXPECT_TRUE(s->volume_valid);
  EXPECT_NEAR(s->volume, truth, 0.03 * truth);
  // Cap points are copies of the layers' points, so VTK welds them first.
  std::string out;
  ASSERT_TRUE(vtk_run(m,
                      "from vtkmodules.vtkFiltersCore import vtkFeatureEdges, vtkCleanPolyData\n"
                      "w = vtkCleanPolyData(); w.SetInputConnection(src); w.SetTolerance(0)\n"
                      "f = vtkFeatureEdges(); f.SetInputConnection(w.GetOutputPort())\n"
                      "f.FeatureEdgesOff(); f.ManifoldEdgesOff(); f.BoundaryEdgesOn(); f.NonManifoldEdgesOn()\n"
                      "f.Update(); print(f.GetOutput().GetNumberOfCells())\n",
                      &out))
      << out;
  EXPECT_EQ(numbers(out), std::vector<double>{0}) << out;

  // One layer of an import has only open-edge points: no room for caps.
  auto one = layer(2, 0, true);
  EXPECT_EQ(one->get_surf()->np, np);
  EXPECT_EQ(one->get_surf()->nt, nt);
}

TEST_F(cortical, running_out_of_memory_abandons_the_layer) {
  source(icosphere(1, 2.0), false);
  const char *messages[] = {"Not able to malloc point list", "Not able to malloc triangle list",
                            "Not able to malloc thickness error list", "Not able to malloc thickness list",
                            "Not able to malloc thickness list"};
  for (int after = 0; after < 5; ++after) {
    log_capture log;
    surf_fail_allocation_after(after);
    auto s = layer(2, 3, false);
    surf_fail_allocation_after(-1);
    EXPECT_EQ(s->volume, -1.0) << after;
    EXPECT_EQ(s->get_surf()->np, 0);
    EXPECT_FALSE(s->vertex_thickness);
    EXPECT_TRUE(log.has(wxLOG_Error, messages[after])) << log.dump();
  }
}

TEST_F(cortical, no_source_measures_give_an_empty_surface) {
  surface_interp &src = source(icosphere(1, 2.0), false);
  src.vertex_offset.reset();
  auto s = layer(2, 3, false);
  EXPECT_EQ(s->volume, 0.0);
  EXPECT_EQ(s->get_surf()->np, 0);
}

} // namespace
