// Cortical layers of a mapped sphere: where the layers go, their triangles,
// normals and thickness, and the caps joining the layers of an open surface.

#include "cut_meshes.h"
#include "surface_fixture.h"
#include "vtk_check.h"

#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "surface/surf_alloc.h"
#include "surface/wrl_object.h"

#include <gtest/gtest.h>

namespace {

// Builds cortical layers from a mapped surface and checks their geometry, measures, caps, progress
// reports and failure handling. Each test first puts a source surface with known measures into
// slot 1 through source(), alters its arrays or point states if needed, and then calls layer(),
// which writes the chosen edges to the resources and constructs a new surface for object 2 from
// object 1. The order matters because the new surface is computed during construction. Expected
// values follow from simple shapes: spheres, an open dome and a tube. Lengths are in cm,
// thicknesses, offsets and gaps in mm.
class cortical : public surface_fixture {
protected:
  // Object 1's surface: m with thickness 2 mm, offset 0 and error 0.1 at every point.
  surface_interp &source(const test_mesh &m, bool imported) {
    surface_interp **slots = res->RES_SURFACE->read(nullptr);
    // Slot 1 is replaced on each call, so tests can call this in a loop and start every round
    // without optional arrays from the last one. A reference returned earlier is dangling after
    // this.
    delete slots[1];
    if (imported) {
      wrl_object &w = *res->RES_WRL_OBJECT->read(nullptr);
      for (const point_t &p : m.points) {
        // The import holds coordinates ten times larger than the mesh in cm; the dome's expected
        // volume below relies on the radius coming back as 2.0.
        w.points.push_back(p.pos * 10.0);
        w.normals.push_back(p.normal);
      }
      for (const triangle_t &t : m.triangles)
        w.triangles.push_back({{t.v[0], t.v[1], t.v[2]}});
      // The counts are taken from m, so they agree with the lists only if the lists were empty on
      // entry.
      w.n_points = w.n_normals = int64_t(m.points.size());
      w.n_triangles = int64_t(m.triangles.size());
      slots[1] = new surface_interp(1, 0, 0, false, 1, nullptr, from_mesh, -1);
    } else {
      slots[1] = new surface_interp(1, 0, 0, false, 1, nullptr, from_contours, -1);
      slots[1]->fill_direct(m.points, m.triangles);
    }
    surface_interp &s = *slots[1];
    const int64_t n = s.get_surf()->np;
    // The arrays start uninitialised and are sized by the surface's own point count, so the loop
    // below must set every element.
    s.vertex_thickness.reset(new double[n]);
    s.vertex_offset.reset(new double[n]);
    s.vertex_thickness_error.reset(new double[n]);
    for (int64_t i = 0; i < n; ++i)
      s.vertex_thickness[i] = 2.0, s.vertex_offset[i] = 0.0, s.vertex_thickness_error[i] = 0.1;
    return s;
  }
  // Outer is 0 for none, 1 for the outer gap edge or 2 for the outer edge; inner is 0 for none, 3
  // for the inner edge or 4 for the inner gap edge. The resources must be written before the
  // constructor runs.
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
  // This describes the first layer only; a second layer is expected to face inwards in any case.
  bool reversed;                      // triangles and normals turned inwards
};

TEST_F(cortical, layers_of_a_sphere_lie_at_their_edges) {
  const test_mesh sphere = icosphere(3, 2.0);
  source(sphere, false);
  // With offset 0 the outer edge is the surface itself at 2.0 cm, and 2 mm of thickness puts the
  // inner edge at 2.0 - 0.2 = 1.8 cm. A single layer has no partner to measure to, so its
  // thickness is 0.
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
      // The second layer's points follow the first's in the same order, so point i + np lies
      // opposite point i.
      const bool second = i >= np;
      EXPECT_NEAR(m.points[i].pos.length(), second ? c.second_radius : c.first_radius, 1e-12);
      const bool inwards = second || c.reversed;
      EXPECT_NEAR(m.points[i].normal.dot(m.points[i].pos.norm()), inwards ? -1.0 : 1.0, 1e-12);
      EXPECT_NEAR(s->vertex_thickness[i], c.thickness, 1e-12);
      EXPECT_NEAR(s->vertex_thickness_error[i], both ? 0.1 : 0.1, 1e-12);
    }
    const triangle_t &t0 = m.triangles[0], &src0 = sphere.triangles[0];
    // A triangle is turned over by swapping its first two corners. The second layer's triangles
    // start at nt, with corners shifted by np as well as swapped.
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
  // Each of the 48 rim positions gives one cap point per layer and two triangles, so the cap adds
  // 96 of each.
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
  // Half of a spherical shell: 2 pi / 3 * (8 - 5.832) is about 4.54 cubic cm. The flat triangles
  // only approximate the curved layers, hence the 3 percent tolerance.
  const double truth = 2 * M_PI / 3 * (8 - 1.8 * 1.8 * 1.8);
  EXPECT_TRUE(s->volume_valid);
  EXPECT_NEAR(s->volume, truth, 0.03 * truth);
  // Cap points are copies of the layers' points, so VTK welds them first.
  std::string out;
  // With tolerance 0 only coinciding points merge, so the caps must copy the rim positions
  // exactly. A count of 0 boundary and non-manifold edges means that each edge is shared by two
  // triangles.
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

struct measure_case {
  const char *name;
  long outer, inner;
  bool slanted;       // mapped along directions at 60 degrees to the normals
  bool reversed;      // mapped along the reversed directions
  bool inner_density; // the source has inner densities
  double at_outer;    // cm along the mapping direction; one layer: the layer
  double at_inner;    // cm, second layer
  double thickness;   // mm
  double error;       // the mean of the errors the positions used
  double density;     // -1: no density array
};

// Thickness 2 mm, offset 0.5, outer and inner gaps 1 mm; errors 0.1 (thickness),
// 0.3 (outer gap), 0.6 (inner gap); densities 100, outer 50, inner 200.
TEST_F(cortical, positions_errors_and_densities_follow_the_mapping) {
  const test_mesh sphere = icosphere(1, 2.0);
  const int64_t np = int64_t(sphere.points.size());
  // Along the normal the outer edge is at 0.05 cm and the inner at 0.05 - 0.2 = -0.15; the gaps
  // move them to 0.15 and -0.25. At 60 degrees the distances double, as cos 60 is 0.5, while
  // thickness stays measured along the normal. For both gap edges the error is (0.1 + 0.3 + 0.6) /
  // 3 and the density (100 + 50 + 200) / 3.
  const measure_case cases[] = {
      {"both gap edges", 1, 4, false, false, true, 0.15, -0.25, 4.0, 1.0 / 3, 350.0 / 3},
      {"both edges along slanted directions", 2, 3, true, false, true, 0.1, -0.3, 2.0, 0.1, 100.0},
      {"both edges, reversed", 2, 3, false, true, true, 0.05, -0.15, 2.0, 0.1, 100.0},
      {"outer gap edge only", 1, 0, false, false, true, 0.15, 0, 0.0, 0.2, 0.0},
      {"inner gap edge only, slanted and reversed", 0, 4, true, true, true, -0.5, 0, 0.0, 0.35, 0.0},
      {"inner gap edge without inner densities", 2, 4, false, false, false, 0.05, -0.25, 3.0, (0.1 + 0.1 + 0.6) / 3,
       -1},
  };
  for (const measure_case &c : cases) {
    SCOPED_TRACE(c.name);
    surface_interp &src = source(sphere, false);
    auto fill = [&](std::unique_ptr<double[]> &a, double v) {
      a.reset(new double[np]);
      std::fill(a.get(), a.get() + np, v);
    };
    fill(src.vertex_offset, 0.5);
    fill(src.vertex_outer_gap, 1.0);
    fill(src.vertex_outer_gap_error, 0.3);
    fill(src.vertex_inner_gap, 1.0);
    fill(src.vertex_inner_gap_error, 0.6);
    fill(src.vertex_density, 100.0);
    fill(src.vertex_outer_density, 50.0);
    if (c.inner_density) fill(src.vertex_inner_density, 200.0);
    src.reversed = c.reversed;
    std::vector<vertex3d> along(np);
    for (int64_t i = 0; i < np; ++i) {
      const vertex3d n = sphere.points[i].normal;
      // Half the normal plus sqrt(3)/2 of a unit vector perpendicular to it has length 1 and makes
      // 60 degrees with the normal. The fixed vector must not be parallel to any normal, or the
      // cross product would vanish.
      along[i] = c.slanted ? n * 0.5 + n.cross(vertex3d(0.3, 0.5, 0.81)).norm() * (std::sqrt(3.0) / 2) : n;
    }
    if (c.slanted) {
      src.mapping_direction.reset(new vertex3d[np]);
      std::copy(along.begin(), along.end(), src.mapping_direction.get());
    }
    auto s = layer(c.outer, c.inner, false);
    const surf_t &m = *s->get_surf();
    const bool both = c.outer >= 1 && c.inner >= 1;
    ASSERT_EQ(m.np, both ? 2 * np : np);
    EXPECT_EQ(bool(s->vertex_density), c.density >= 0);
    for (int64_t i = 0; i < m.np; ++i) {
      const int64_t from = i % np;
      // Reversal flips the direction, not the distances, so the expected offsets in the table keep
      // their signs.
      const vertex3d v = along[from] * (c.reversed ? -1.0 : 1.0);
      const double at = i >= np ? c.at_inner : c.at_outer;
      EXPECT_NEAR((m.points[i].pos - (sphere.points[from].pos + v * at)).length(), 0.0, 1e-12) << i;
      EXPECT_NEAR(s->vertex_thickness[i], c.thickness, 1e-12);
      EXPECT_NEAR(s->vertex_thickness_error[i], c.error, 1e-12);
      if (s->vertex_density) {
        EXPECT_NEAR(s->vertex_density[i], c.density, 1e-9);
      }
    }
  }
}

TEST_F(cortical, progress_names_the_new_object_and_cancel_is_not_honoured) {
  source(uv_mesh(16, 4, false, false, 2.0), true);
  // The messages must carry the name of object 2, which is being built, not that of the source
  // object.
  object(2).name = "Cortex";
  scripted_port port;
  port.keep_going = false;
  auto s = layer(2, 3, true, &port);
  // The port answers every report with a refusal, yet all four arrive and the surface is
  // completed.
  EXPECT_EQ(port.progress_values, (std::vector<int>{200, 400, 600, 800}));
  ASSERT_FALSE(port.progress_messages.empty());
  for (const wxString &m : port.progress_messages)
    EXPECT_EQ(m, "Currently calculating surface of Cortex");
  EXPECT_GT(s->get_surf()->nt, 0);
  EXPECT_GT(s->volume, 0.0);
}

// A tube open at both ends, lon points a ring, rings from z = 0 to 1.
test_mesh cortical_tube(int lon, int rings) {
  test_mesh m;
  for (int k = 0; k < rings; ++k)
    for (int i = 0; i < lon; ++i) {
      const double t = 2 * M_PI * i / lon;
      m.add({std::cos(t), std::sin(t), double(k) / (rings - 1)});
    }
  for (int k = 0; k + 1 < rings; ++k)
    for (int i = 0; i < lon; ++i) {
      // The modulo joins the last point of a ring to its first, so the tube has no seam; its only
      // open edges are the bottom and top rings.
      const int64_t a = k * lon + i, b = k * lon + (i + 1) % lon;
      m.tri(a, b, b + lon);
      m.tri(a, b + lon, a + lon);
    }
  return m;
}

struct cap_case {
  const char *name;
  long inner;               // 0: one layer
  int32_t bottom, top;      // the states of the two rims
  std::vector<double> caps; // the heights of the capped rims, in the loops' order
};

// Room for caps is twice the contour points (both layers: and open-edge
// points); a rim that no longer fits stays open.
TEST_F(cortical, caps_are_made_while_they_fit_their_room) {
  const int lon = 8;
  const test_mesh t = cortical_tube(lon, 4);
  const int64_t np = int64_t(t.points.size()), nt = int64_t(t.triangles.size());
  // Worked with 8 points a rim: a single layer's cap needs 9 points. Two contour rims give room
  // for 32, so both caps fit; one gives 16, so the first cap leaves 7 and the second is dropped.
  // The loops' order decides which is made, so the bottom is capped even when only the top is a
  // contour. With both layers a cap needs 16 points and the room is 2 * (8 + 8) = 32.
  const cap_case cases[] = {
      {"one layer, contour rims", 0, state_rim, state_rim, {0.0, 1.0}},
      {"one layer, one contour rim", 0, state_rim, state_boundary, {0.0}},
      {"one layer, the contour rim last", 0, state_boundary, state_rim, {0.0}},
      {"one layer, open edges only", 0, state_boundary, state_boundary, {}},
      {"both layers, one contour rim", 3, state_rim, state_boundary, {0.0, 1.0}},
  };
  for (const cap_case &c : cases) {
    SCOPED_TRACE(c.name);
    surface_interp &src = source(t, false);
    for (int i = 0; i < lon; ++i) {
      // The first lon points are the bottom ring and the last lon the top one. The states have to
      // be set before layer() is called, since they decide the room for caps.
      src.get_surf()->points[i].state = c.bottom;
      src.get_surf()->points[np - lon + i].state = c.top;
    }
    auto s = layer(2, c.inner, true);
    const surf_t &m = *s->get_surf();
    const int64_t layers = c.inner ? 2 : 1, n = int64_t(c.caps.size());
    const int64_t cap_points = c.inner ? 2 * lon : lon + 1;
    ASSERT_EQ(m.np, layers * np + n * cap_points);
    ASSERT_EQ(m.nt, layers * nt + n * (c.inner ? 2 * lon : lon));
    for (int64_t k = 0; k < n; ++k) {
      // A single layer's cap starts with one extra point ahead of the rim's copies, which is
      // skipped. With both layers the loop below looks at every second cap point.
      const int64_t first = layers * np + k * cap_points + (c.inner ? 0 : 1);
      for (int q = 0; q < lon; ++q) {
        const point_t &p = m.points[first + (c.inner ? 2 * q : q)];
        EXPECT_EQ(p.state, state_cap);
        EXPECT_NEAR(p.pos.z, c.caps[k], 1e-12);
      }
    }
    for (int64_t j = layers * nt; j < m.nt; ++j)
      EXPECT_EQ(m.triangles[j].type, 2);
    EXPECT_EQ(s->shell, false);
  }
}

TEST_F(cortical, running_out_of_memory_abandons_the_layer) {
  surface_interp &src = source(icosphere(1, 2.0), false);
  // The source needs a density array, or the density list, the sixth allocation, would not be
  // requested.
  src.vertex_density.reset(new double[src.get_surf()->np]());
  // Listed in the order of the allocations, so the index is the number that succeed before the
  // failure. Two separate allocations share the thickness list text.
  const char *messages[] = {"Not able to malloc point list",           "Not able to malloc triangle list",
                            "Not able to malloc thickness error list", "Not able to malloc thickness list",
                            "Not able to malloc thickness list",       "Not able to malloc density list"};
  for (int after = 0; after < 6; ++after) {
    log_capture log;
    surf_fail_allocation_after(after);
    auto s = layer(2, 3, false);
    // Failing is switched off before the checks, so that it cannot reach allocations made outside
    // the layer.
    surf_fail_allocation_after(-1);
    EXPECT_EQ(s->volume, -1.0) << after;
    EXPECT_EQ(s->get_surf()->np, 0);
    EXPECT_FALSE(s->vertex_thickness);
    EXPECT_FALSE(s->vertex_density);
    EXPECT_TRUE(log.has(wxLOG_Error, messages[after])) << log.dump();
  }
}

TEST_F(cortical, no_source_measures_give_an_empty_surface) {
  surface_interp &src = source(icosphere(1, 2.0), false);
  src.vertex_offset.reset();
  auto s = layer(2, 3, false);
  // A source without offsets gives volume 0, which tells this case from the -1 left by a failed
  // allocation.
  EXPECT_EQ(s->volume, 0.0);
  EXPECT_EQ(s->get_surf()->np, 0);
}

} // namespace
