// Thickness as the distance to a second surface on a blurred shell of 2 mm:
// concentric spheres of 20 and 18 mm meshed differently and alike, a surface
// measured against itself, a paired-layer mesh, measures kept after a fit,
// the calibrated density along the line, and a cancel.

#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/no_value.h"
#include "mapping_fixture.h"
#include "resources/res_catalogue.h"
#include "support/command_output.h"
#include "support/file_text.h"
#include "support/scripted_port.h"
#include "support/shell_phantom.h"
#include "support/store_fixture.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using stored_values::none;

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
  // them: a sample takes the pixel that contains it, which the phantom fills
  // with its value at the pixel's centre. Samples first to last - 1 (counted
  // from p) are averaged.
  double line_mean(vertex3d p, vertex3d q, double m, long first = 0, long last = -1) const {
    const double px = phantom.pixel, k = 1 / px;
    const long n = (long)std::floor(0.5 * (k + k) * m);
    if (last < 0) last = n + 2;
    double sum = 0;
    for (long j = first; j < last; ++j) {
      const vertex3d s = p + (q - p) * ((double)j / (double)(n + 1));
      sum += phantom.value({(std::floor(s.x / px) + 0.5) * px, (std::floor(s.y / px) + 0.5) * px, s.z});
    }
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

// A CT tube made by numpy, measured between an outer and an inner cylinder
// whose vertices pair straight across the wall: the density along each line
// is what the pixels that contain its samples hold, whatever way the line
// points, against numpy's nearest-pixel readout of the same frames.
class compare_tube : public mapping_fixture {
protected:
  void SetUp() override {
    mapping_fixture::SetUp();
    dir = fresh_test_dir("kel_tube");
    int status = 0;
    const std::string made = command_output("/usr/bin/python3 " + std::string(KEL_TEST_DATA) +
                                                "/make/make_compare_tube.py " + dir.string() + " 2>&1",
                                            &status);
    ASSERT_EQ(status, 0) << made;
    std::ifstream raw(dir / "frames.raw", std::ios::binary);
    std::vector<unsigned short> px(20 * 64 * 64);
    raw.read(reinterpret_cast<char *>(px.data()), (std::streamsize)(px.size() * 2));
    ASSERT_TRUE(raw);
    for (long f = 0; f < 20; ++f) {
      auto *p16 = new unsigned short[64 * 64];
      std::copy(px.begin() + f * 64 * 64, px.begin() + (f + 1) * 64 * 64, p16);
      bufp->images.push_back(cip_t(nullptr, p16, 64 * 64));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0.05f * (float)f, 0, 0, 0}));
    }
    resource_t &r = *res;
    r.RES_BUF_WIDTH->write(64);
    r.RES_BUF_HEIGHT->write(64);
    r.RES_BUF_FRAMES->write(20);
    r.RES_XSCALE->write(0.05);
    r.RES_YSCALE->write(0.05);
    r.RES_ZSCALE->write(0.05);
    r.RES_DICOM_HUB->write(-1024.0);
    r.RES_BUF_DICOM->write(true);
    r.RES_POS_REC->write(true);
    dicom_utility::dicom = dicom_t();
    dicom_utility::dicom.loaded = true;
    r.RES_OBJECT->read(nullptr)[0].name = "Outer";
    r.RES_OBJECT->read(nullptr)[1].name = "Inner";
  }
  void TearDown() override {
    mapping_fixture::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(compare_tube, the_density_along_a_line_reads_the_pixels_that_contain_its_samples) {
  std::ifstream in(dir / "vertices.txt");
  int around = 0, first = 0, last = 0;
  in >> around >> first >> last;
  ASSERT_GT(around, 2);
  const int rings = last - first + 1;
  test_mesh outer_mesh, inner_mesh;
  std::vector<double> want;
  for (int k = 0; k < rings * around; ++k) {
    vertex3d p, q;
    double mean = 0;
    in >> p.x >> p.y >> p.z >> q.x >> q.y >> q.z >> mean;
    outer_mesh.add(p);
    inner_mesh.add(q);
    want.push_back(mean);
  }
  ASSERT_TRUE(in);
  for (test_mesh *m : {&outer_mesh, &inner_mesh})
    for (int k = 0; k + 1 < rings; ++k)
      for (int i = 0; i < around; ++i) {
        const int64_t a = k * around + i, b = k * around + (i + 1) % around;
        m->tri(a, b, b + around);
        m->tri(a, b + around, a + around);
      }
  auto surface = [](const test_mesh &m, int object) {
    auto s = std::make_unique<surface_interp>(1, 0, 0, false, object, nullptr, from_mesh, -1);
    s->fill_direct(m.points, m.triangles);
    s->recalc_normals();
    s->calibration = matrix16d();
    s->object_no = object;
    return s;
  };
  auto outer = surface(outer_mesh, 0);
  res->RES_SURFACE->read(nullptr)[1] = surface(inner_mesh, 1).release();
  scripted_port port;
  port_guard guard(&port);
  outer->calc_thickness_from_surface(1);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Linking points between Outer and Inner");
  // The mean over all lines, and over the lines of each quarter of
  // directions round the tube.
  double ours[5] = {}, theirs[5] = {}, count[5] = {};
  std::vector<double> off;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(outer->vertex_thickness_error[i], 1) << i;
    for (const size_t q : {(size_t)4, (i % (size_t)around) * 4 / (size_t)around}) {
      ours[q] += outer->vertex_density[i];
      theirs[q] += want[i];
      count[q] += 1;
    }
    off.push_back(std::fabs(outer->vertex_density[i] - want[i]));
  }
  for (size_t q = 0; q < 5; ++q) {
    SCOPED_TRACE(q < 4 ? "quarter " + std::to_string(q) : std::string("all lines"));
    std::printf("%s: mean density along the lines ours %.2f HU, numpy's nearest pixels %.2f HU\n",
                q < 4 ? ("quarter " + std::to_string(q)).c_str() : "all lines", ours[q] / count[q],
                theirs[q] / count[q]);
    EXPECT_NEAR(ours[q] / count[q], theirs[q] / count[q], 10.0);
  }
  // Line by line too.
  std::sort(off.begin(), off.end());
  std::printf("per line off by %.2f HU (median), %.2f HU (95th percentile)\n", off[off.size() / 2],
              off[off.size() * 95 / 100]);
  EXPECT_LT(off[off.size() * 95 / 100], 1.0);
}

} // namespace
