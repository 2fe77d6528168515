// The cochlear implant electrode model beside the spiral and tube numpy
// computes from the same formula: the spiral step and frame, the tube of one
// electrode, regeneration for another insertion length, the rebuild along the
// centre line, and steps of zero length.

#include "model_fixture.h"

#include "support/log_capture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path data = model_fixture::fixtures();

std::vector<vertex3d> read_points(const char *name) {
  std::ifstream in(data / name);
  std::vector<vertex3d> out;
  double x, y, z;
  while (in >> x >> y >> z)
    out.emplace_back(x, y, z);
  return out;
}

class implant_model : public model_fixture {
protected:
  void load(const char *name) {
    log_capture log;
    ASSERT_EQ(model().parse_ply_and_ssm_files((data / name).string()), 0) << log.dump();
  }
  // The mean of ring r's twelve vertices.
  vertex3d centre(const std::vector<vertex3d> &w, int r) {
    vertex3d s;
    for (int v = 0; v < 12; ++v)
      s += w[12 * r + v];
    return s / 12.0;
  }
};

TEST_F(implant_model, the_spiral_step_and_frame_at_the_round_window) {
  std::ifstream in(data / "spiral_expect.txt");
  double step_expect;
  vertex3d o, x, y, z;
  in >> step_expect >> o.x >> o.y >> o.z >> x.x >> x.y >> x.z >> y.x >> y.y >> y.z >> z.x >> z.y >> z.z;
  double step = 0;
  matrix16d f;
  fit_model::cochlear_spiral(0, 1.0, &step, &f);
  EXPECT_NEAR(step, 5.8268, 5e-5);
  EXPECT_NEAR(step, step_expect, 1e-9);
  const struct {
    vertex3d got, numpy, rounded;
  } axes[] = {{f.get_t(), o, {7.2030, 0, -0.0378}},
              {f.get_z(), z, {-0.7525, 0.6583, 0.0214}},
              {f.get_x(), x, {-0.6584, -0.7527, 0}},
              {f.get_y(), y, f.get_z().cross(f.get_x())}};
  for (const auto &a : axes) {
    EXPECT_LT((a.got - a.numpy).length(), 1e-9);
    EXPECT_LT((a.got - a.rounded).length(), 1e-4);
  }
  // Past the spiral's end nothing is written.
  step = -7;
  f.zero();
  fit_model::cochlear_spiral(5000.5, 1.0, &step, &f);
  EXPECT_EQ(step, -7);
  EXPECT_EQ(f[15], 0);
}

TEST_F(implant_model, one_electrode_makes_the_tube_numpy_makes) {
  load("implant_one.ply");
  const fit_model &f = model();
  const ssm_object_t &m = f.model_object;
  EXPECT_EQ(f.implant_rings(), 26);
  ASSERT_EQ(m.n_points, 312);
  ASSERT_EQ(m.n_triangles, 600);
  const std::vector<vertex3d> expect = read_points("implant_one_expect.txt");
  ASSERT_EQ(expect.size(), 312u);
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_LT((m.rigid_points[i] - expect[i]).length(), 1e-6) << i;
    EXPECT_EQ(m.warped_points[i], m.rigid_points[i]);
  }
  ASSERT_EQ(f.landmarks.size(), 3u);
  const struct {
    const char *name;
    long index;
  } marks[] = {{"centre of round window", 2}, {"electrode 1", 266}, {"tip of array", 302}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(f.landmarks[k].name, marks[k].name);
    EXPECT_EQ(f.landmarks[k].index, marks[k].index);
  }
  // The first triangles join rings 0 and 1. Their winding turns every vertex
  // normal to the tube's axis, the same way round on every ring (inwards).
  EXPECT_EQ(m.triangles[0], (ssm_triangle_t{12, 23, 0}));
  EXPECT_EQ(m.triangles[1], (ssm_triangle_t{11, 0, 23}));
  for (int r = 2; r < 19; ++r) {
    const vertex3d c = centre(m.warped_points, r), out = (m.warped_points[12 * r + 5] - c).norm();
    EXPECT_LT(m.warped_normals[12 * r + 5].dot(out), -0.9) << r;
  }
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[200]->get_surf()->np, 312);
}

TEST_F(implant_model, another_insertion_moves_only_the_positions) {
  load("implant_one.ply");
  fit_model &f = model();
  const std::vector<ssm_triangle_t> triangles = f.model_object.triangles;
  const std::vector<vertex3d> before = f.model_object.rigid_points;
  std::vector<long> indices;
  for (const ssm_landmark_t &l : f.landmarks)
    indices.push_back(l.index);

  f.generate_electrode_array(20, false, true); // landmarks only: nothing moves
  EXPECT_EQ(f.model_object.rigid_points, before);

  f.generate_electrode_array(20, false, false);
  const std::vector<vertex3d> expect = read_points("implant_one_20_expect.txt");
  ASSERT_EQ(f.model_object.rigid_points.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_LT((f.model_object.rigid_points[i] - expect[i]).length(), 1e-6) << i;
    EXPECT_EQ(f.model_object.warped_points[i], f.model_object.rigid_points[i]);
  }
  EXPECT_EQ(f.model_object.n_points, 312);
  EXPECT_EQ(f.model_object.triangles, triangles);
  for (size_t k = 0; k < indices.size(); ++k)
    EXPECT_EQ(f.landmarks[k].index, indices[k]);
}

TEST_F(implant_model, rebuilding_an_undeformed_tube_keeps_every_centre) {
  load("implant_two.ply");
  fit_model &f = model();
  const std::vector<vertex3d> before = f.model_object.warped_points;
  f.sanitize_electrode_array();
  const std::vector<vertex3d> &after = f.model_object.warped_points;
  for (int r = 0; r < f.implant_rings(); ++r) {
    double step = 0, radius = 0;
    f.get_local_implant_geometry(r < f.implant_rings() - 1 ? r : r - 1, f.insertion_length, &step, &radius);
    EXPECT_LT((centre(after, r) - centre(before, r)).length(), 1e-6 * step) << r;
    // Each ring keeps its radius about its centre.
    f.get_local_implant_geometry(r, f.insertion_length, &step, &radius);
    EXPECT_NEAR((after[12 * r + 4] - centre(after, r)).length(), radius, 1e-9) << r;
  }
  EXPECT_EQ(f.model_object.rigid_points, before); // the rigid tube is not touched
}

TEST_F(implant_model, a_bent_tube_is_laid_again_at_its_nominal_spacing) {
  load("implant_one.ply");
  fit_model &f = model();
  std::vector<vertex3d> &w = f.model_object.warped_points;
  // Stretch the tube along its length about the tip: the rebuild pulls the
  // rings back to their nominal steps measured along the stretched line.
  const vertex3d tip = centre(w, 25);
  for (vertex3d &p : w)
    p = tip + (p - tip) * 1.5;
  f.sanitize_electrode_array();
  for (int r = 24; r >= 0; --r) {
    double step = 0, radius = 0;
    f.get_local_implant_geometry(r, f.insertion_length, &step, &radius);
    // Along a straight-ish line, the chord is at most the step.
    EXPECT_LE((centre(w, r) - centre(w, r + 1)).length(), step + 1e-9) << r;
    EXPECT_GT((centre(w, r) - centre(w, r + 1)).length(), 0.9 * step) << r;
  }
}

TEST_F(implant_model, an_insertion_of_zero_loads_with_the_lead_rings_at_the_window) {
  load("implant_zero.ply");
  const fit_model &f = model();
  const ssm_object_t &m = f.model_object;
  ASSERT_EQ(m.n_points, 312);
  for (int r = 0; r <= 20; ++r)
    EXPECT_LT((centre(m.warped_points, r) - vertex3d(7.203, 0, -0.037801)).length(), 1e-5) << r;
  // Ring 0 alone is the round window; the others keep their own names.
  ASSERT_EQ(f.landmarks.size(), 3u);
  EXPECT_EQ(f.landmarks[0].name, "centre of round window");
  EXPECT_EQ(f.landmarks[1].name, "electrode 1");
  EXPECT_EQ(f.landmarks[2].index, 302);
  for (const vertex3d &p : m.warped_points)
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  // A step of zero is taken along the spiral's tangent.
  double step = -1;
  matrix16d frame;
  fit_model::cochlear_spiral(0, 0, &step, &frame);
  EXPECT_EQ(step, 0);
  double s1 = 0;
  matrix16d along;
  fit_model::cochlear_spiral(0, 1e-4, &s1, &along);
  EXPECT_GT(frame.get_z().dot(along.get_z()), 0.999999);
  fit_model::cochlear_spiral(0, -1, &step, &frame); // and a negative one ends
  EXPECT_EQ(step, 0);
}

} // namespace
