// Thickness as the distance to a second surface on a blurred shell of 2 mm:
// concentric spheres of 20 and 18 mm meshed differently and alike, a surface
// measured against itself, a paired-layer mesh, measures kept after a fit,
// the calibrated density along the line, and a cancel.

#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "mapping_fixture.h"
#include "resources/res_catalogue.h"
#include "support/scripted_port.h"
#include "support/shell_phantom.h"
#include "support/store_fixture.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double none = 1e10;

class second_surface_test : public mapping_fixture {
protected:
  void SetUp() override {
    mapping_fixture::SetUp();
    res->RES_OBJECT->read(nullptr)[0].name = "Outer";
    res->RES_OBJECT->read(nullptr)[1].name = "Inner";
    phantom.load();
  }
  // An icosphere of `levels` splits and radius r (cm) round the phantom's
  // centre, as object `object`'s surface.
  std::unique_ptr<surface_interp> sphere(int levels, double r, int object) const {
    shell_phantom q = phantom;
    q.outer_radius = [r](const vertex3d &) { return r; };
    auto s = q.surface(levels);
    s->object_no = object;
    return s;
  }
  surface_interp *install(std::unique_ptr<surface_interp> s) {
    const int o = s->object_no;
    res->RES_SURFACE->read(nullptr)[o] = s.release();
    return res->RES_SURFACE->read(nullptr)[o];
  }
  // The shell's values (data units) at the samples of a line of length m cm
  // from p to q, about one per pixel, both ends included, as the frames hold
  // them: a sample at x takes the pixel whose left edge is nearest to x,
  // which the phantom fills with its value half a pixel further on. Samples
  // first to last - 1 (counted from p) are averaged.
  double line_mean(vertex3d p, vertex3d q, double m, long first = 0, long last = -1) const {
    const double k = 1 / phantom.pixel;
    const long n = (long)std::floor(0.5 * (k + k) * m);
    if (last < 0) last = n + 2;
    const vertex3d half(phantom.pixel / 2, phantom.pixel / 2, 0);
    double sum = 0;
    for (long j = first; j < last; ++j)
      sum += phantom.value(p + half + (q - p) * ((double)j / (double)(n + 1)));
    return sum / (double)(last - first);
  }
  // The samples of the half of the line nearer p: those the twin does not take.
  long near_half(double m) const { return ((long)std::floor(20 * m) + 2) / 2; }
  shell_phantom phantom; // cortex 2 mm thick under a 20 mm outer radius
};

TEST_F(second_surface_test, concentric_spheres_of_different_meshes_measure_their_gap_and_the_calibrated_density) {
  auto outer = sphere(5, 2.0, 0);
  install(sphere(4, 1.8, 1));
  scripted_port port;
  port_guard guard(&port);
  outer->calc_thickness_from_surface(1);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Mapping intersections between Outer and Inner");
  EXPECT_EQ(port.progress_ended, 1);
  ASSERT_TRUE(outer->vertex_thickness && outer->vertex_extra && outer->vertex_density);
  std::vector<double> thick, gap, density;
  long valid = 0;
  for (int64_t i = 0; i < outer->surf.np; ++i) {
    valid += outer->vertex_thickness_error[i] == 1;
    thick.push_back(std::fabs(outer->vertex_thickness[i] - 2.0));
    gap.push_back(std::fabs(outer->vertex_extra[i] - 2.0));
    const vertex3d p = outer->surf.points[i].pos;
    const vertex3d q = phantom.centre() + (p - phantom.centre()).norm() * 1.8;
    const double want = line_mean(p, q, outer->vertex_thickness[i] / 10);
    density.push_back(std::fabs(outer->vertex_density[i] - want) / want);
  }
  EXPECT_EQ(valid, outer->surf.np);
  EXPECT_LT(median(thick), 0.05);
  EXPECT_LT(*std::max_element(thick.begin(), thick.end()), 0.1);
  EXPECT_LT(median(gap), 0.05);
  // In data units (the stored values are 1024 higher), within a few per cent
  // of the shell's own mean along the line.
  EXPECT_LT(median(density), 0.03);
  EXPECT_FALSE(outer->vertex_offset);
  EXPECT_FALSE(res->RES_THICKNESS->read(nullptr)->sampled);
}

TEST_F(second_surface_test, meshes_of_equal_topology_are_linked_vertex_by_vertex) {
  auto outer = sphere(3, 2.0, 0);
  install(sphere(3, 1.8, 1));
  scripted_port port;
  port_guard guard(&port);
  outer->calc_thickness_from_surface(1);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Linking points between Outer and Inner");
  for (int64_t i = 0; i < outer->surf.np; ++i) {
    EXPECT_NEAR(outer->vertex_extra[i], 2.0, 1e-9) << i; // the same vertex, 2 mm in
    EXPECT_NEAR(outer->vertex_thickness[i], 2.0, 0.02) << i;
  }
}

TEST_F(second_surface_test, a_different_point_count_is_not_linked) {
  // Equal triangles, but a point (used by none) the other lacks.
  auto outer = sphere(3, 2.0, 0);
  auto inner = sphere(3, 1.8, 1);
  std::vector<point_t> points(inner->surf.points.get(), inner->surf.points.get() + inner->surf.np);
  std::vector<triangle_t> triangles(inner->surf.triangles.get(), inner->surf.triangles.get() + inner->surf.nt);
  points.push_back(points.back());
  inner->fill_direct(points, triangles);
  inner->recalc_normals();
  ASSERT_EQ(inner->surf.nt, outer->surf.nt);
  install(std::move(inner));
  scripted_port port;
  port_guard guard(&port);
  outer->calc_thickness_from_surface(1);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Mapping intersections between Outer and Inner");
}

TEST_F(second_surface_test, an_object_without_a_surface_measures_the_surface_against_itself) {
  struct self_case {
    double line;     // RES_THICKNESS_LINE
    double distance; // to the partner, mm
  } cases[] = {{1.8, 0}, {10, 40}};
  for (const self_case &c : cases) {
    res->RES_THICKNESS_LINE->write(c.line);
    auto outer = sphere(4, 2.0, 0);
    scripted_port port;
    port_guard guard(&port);
    outer->calc_thickness_from_surface(7);
    ASSERT_EQ(port.progress_titles.size(), 1u);
    EXPECT_EQ(port.progress_titles[0], "Mapping intersections between Outer and Outer");
    // Within the line's reach the line meets the sphere only at the vertex
    // (no partner); unlimited, the far side 40 mm off.
    std::vector<double> off;
    for (int64_t i = 0; i < outer->surf.np; ++i)
      off.push_back(std::fabs(outer->vertex_extra[i] - c.distance));
    EXPECT_LT(median(off), 0.1) << c.line;
    if (c.distance == 0) EXPECT_EQ(outer->vertex_thickness[0], 0);
  }
}

TEST_F(second_surface_test, a_paired_layer_mesh_measures_its_first_half_for_both) {
  auto outer = sphere(3, 2.0, 0), inner = sphere(3, 1.8, 0);
  const int64_t n = outer->surf.np, t = outer->surf.nt;
  std::vector<point_t> points(outer->surf.points.get(), outer->surf.points.get() + n);
  points.insert(points.end(), inner->surf.points.get(), inner->surf.points.get() + n);
  std::vector<triangle_t> triangles(outer->surf.triangles.get(), outer->surf.triangles.get() + t);
  for (int64_t k = 0; k < t; ++k) {
    triangle_t r = triangles[(size_t)k];
    for (int64_t &v : r.v)
      v += n;
    triangles.push_back(r);
  }
  outer->fill_direct(points, triangles);
  outer->recalc_normals();
  outer->shell = true;
  scripted_port port;
  port_guard guard(&port);
  outer->calc_thickness_from_surface(-1);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Linking points between Outer and Outer");
  // Each sample takes its nearest pixel: single vertices stray on the steep
  // edges, the middle of them does not.
  std::vector<double> off_outer, off_inner;
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_NEAR(outer->vertex_extra[i], 2.0, 1e-9);
    EXPECT_EQ(outer->vertex_extra[i + n], outer->vertex_extra[i]);
    EXPECT_EQ(outer->vertex_thickness[i + n], outer->vertex_thickness[i]);
    EXPECT_EQ(outer->vertex_thickness_error[i + n], 1);
    // Each half of the line: the outer one over the cortex's outer edge, the
    // inner one over its inner edge.
    const vertex3d p = outer->surf.points[i].pos, q = outer->surf.points[i + n].pos;
    const double m = outer->vertex_thickness[i] / 10, h = (double)near_half(m);
    const double outer_half = line_mean(p, q, m, 0, (long)h), inner_half = line_mean(p, q, m, (long)h);
    off_outer.push_back(std::fabs(outer->vertex_density[i] - outer_half) / outer_half);
    off_inner.push_back(std::fabs(outer->vertex_density[i + n] - inner_half) / inner_half);
  }
  EXPECT_LT(median(off_outer), 0.06);
  EXPECT_LT(median(off_inner), 0.06);
}

TEST_F(second_surface_test, after_a_layer_model_fit_only_the_distances_are_added) {
  auto outer = sphere(3, 2.0, 0);
  install(sphere(4, 1.8, 1));
  const int64_t n = outer->surf.np;
  outer->vertex_offset.reset(new double[(size_t)n]);
  outer->vertex_thickness.reset(new double[(size_t)n]);
  outer->vertex_thickness_error.reset(new double[(size_t)n]);
  outer->vertex_blur.reset(new double[(size_t)n]);
  for (int64_t i = 0; i < n; ++i)
    outer->vertex_offset[i] = 0.25, outer->vertex_thickness[i] = 3.5, outer->vertex_thickness_error[i] = 0.5,
    outer->vertex_blur[i] = 0.7;
  outer->calc_thickness_from_surface(1);
  std::vector<double> gap;
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_EQ(outer->vertex_thickness[i], 3.5);
    EXPECT_EQ(outer->vertex_thickness_error[i], 0.5);
    EXPECT_EQ(outer->vertex_offset[i], 0.25);
    EXPECT_EQ(outer->vertex_blur[i], 0.7);
    gap.push_back(std::fabs(outer->vertex_extra[i] - 2.0));
  }
  EXPECT_LT(median(gap), 0.1);
  EXPECT_FALSE(outer->vertex_density);
}

TEST_F(second_surface_test, a_cancel_keeps_the_vertices_done_and_ends_as_usual) {
  auto outer = sphere(3, 2.0, 0);
  install(sphere(2, 1.8, 1));
  long_progress::clock_us = &fake_clock; // a renewal at every vertex
  scripted_port port;
  port.cancel_after = 4;
  port_guard guard(&port);
  const long redisplays = res->RES_REDISPLAY_THICKNESS->write_count;
  outer->calc_thickness_from_surface(1);
  ASSERT_GE(port.progress_messages.size(), 2u);
  EXPECT_EQ(port.progress_messages[1], "Calculating intersections for point 1 of 642.\n");
  for (int64_t i = 0; i < outer->surf.np; ++i) {
    if (i < 4) {
      EXPECT_EQ(outer->vertex_thickness_error[i], 1) << i;
      EXPECT_GT(outer->vertex_thickness[i], 1.5) << i;
    } else {
      EXPECT_EQ(outer->vertex_thickness_error[i], none) << i;
      EXPECT_EQ(outer->vertex_thickness[i], 0) << i;
    }
  }
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_GE(res->RES_REDISPLAY_THICKNESS->write_count, redisplays + 1);
}

TEST_F(second_surface_test, nothing_changes_without_positions_or_a_pose) {
  auto outer = sphere(2, 2.0, 0);
  install(sphere(2, 1.8, 1));
  res->RES_POS_REC->write(false);
  scripted_port port;
  port_guard guard(&port);
  outer->calc_thickness_from_surface(1);
  EXPECT_FALSE(outer->vertex_thickness);
  EXPECT_FALSE(outer->vertex_extra);
  EXPECT_TRUE(port.progress_titles.empty());
}

} // namespace
