// The surface fit beside numpy: the pose fit against Umeyama's similarity on
// the same correspondences and against the truth, the mode fit against least
// squares, and the local fit.

#include "fit_fixture.h"

#include "surface/fit_transforms.h"

#include <random>

namespace {

// The vertices and triangles given to the fixture stay here unchanged as the reference shape, so a
// test can compare the warped model with them. The generator's seed is fixed, so the noise repeats
// from run to run.
class icp_test : public fit_fixture {
protected:
  std::vector<vertex3d> points;
  std::vector<ssm_triangle_t> triangles;
  std::mt19937 rng{3};

  fit_model &ellipsoid_model() {
    ellipsoid(12, 9, 7, 10, 16, &points, &triangles);
    return install_mesh(points, triangles);
  }
  vertex3d noise(double sd) {
    std::normal_distribution<double> g(0, sd);
    return {g(rng), g(rng), g(rng)};
  }
  // The vertices with a target point in range, and those points.
  void pairs(std::vector<double> *src, std::vector<double> *dst, std::vector<long> *which) {
    const fit_model &f = model();
    const double r = f.search_range_mm();
    for (long v = 0; v < f.model_object.n_points; ++v) {
      // The range is squared to match the stored squared distances. A vertex exactly at the range
      // is left out, and so is one whose distance is NaN, since the negated test also catches a
      // false comparison.
      if (!(r * r > f.model_object.closest_dist_sq[size_t(v)])) continue;
      const vertex3d a = f.model_object.warped_points[size_t(v)];
      const vertex3d b = f.target_object.rigid_points[size_t(f.model_object.closest_index[size_t(v)])];
      src->insert(src->end(), {a.x, a.y, a.z});
      dst->insert(dst->end(), {b.x, b.y, b.z});
      which->push_back(v);
    }
  }
  // Root mean square over the vertices whose squared distance is below 1e10. With no such vertex
  // the quotient is 0/0, and the NaN makes a comparison such as EXPECT_LT fail.
  double rms() const {
    const fit_model &f = model_const();
    double sum = 0;
    int n = 0;
    for (double d : f.model_object.closest_dist_sq)
      if (d < 1e10) sum += d, ++n;
    return std::sqrt(sum / n);
  }
  const fit_model &model_const() const { return *res->RES_FIT_MODEL->read(nullptr); }
};

TEST_F(icp_test, the_pose_fit_reaches_the_umeyama_similarity_and_the_truth) {
  fit_model &f = ellipsoid_model();
  matrix16d truth;
  truth.forward(0.2, -0.15, 0.16, 1.0, 0.5, -0.4);
  scale_block(&truth, 1.01);
  std::vector<vertex3d> t, n;
  targets_under(f, truth, &t, &n);
  for (vertex3d &p : t)
    p += noise(0.01);
  set_targets(t, n);
  bool met = false;
  for (int iteration = 0; iteration < 10 && !met; ++iteration) {
    std::vector<double> src, dst;
    std::vector<long> which;
    // The pairs must be read before DoICP runs, so that the peer solves for the matches the step
    // starts from and not for those it leaves behind.
    pairs(&src, &dst, &which);
    f.DoICP();
    write_doubles(temp("src.bin"), src);
    write_doubles(temp("dst.bin"), dst);
    std::istringstream in = peer("umeyama " + temp("src.bin") + " " + temp("dst.bin"));
    // The peer's answer is read in this order: scale, rotation row by row, translation.
    double s, R[9], tr[3];
    in >> s;
    for (double &x : R)
      in >> x;
    for (double &x : tr)
      in >> x;
    ASSERT_TRUE(in);
    // One iteration in which all twelve entries agree within 1e-6 is enough and ends the loop; a
    // failed entry only sends it round again, up to ten times.
    met = true;
    for (int r = 0; r < 3; ++r) {
      // The registration is stored by columns and R by rows: for r = 0, c = 1 this compares
      // registration[4] with s * R[1]. Entries 12 to 14 are the translation.
      for (int c = 0; c < 3; ++c)
        met = met && std::fabs(f.registration[4 * c + r] - s * R[3 * r + c]) < 1e-6;
      met = met && std::fabs(f.registration[12 + r] - tr[r]) < 1e-6;
    }
  }
  EXPECT_TRUE(met);
  EXPECT_FALSE(f.mirrored);
  // Wider than the tolerance against the peer, because the noise on the targets shifts even the
  // best fit away from the truth.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(f.registration[i], truth[i], 1e-3) << i;
  EXPECT_TRUE(f.rigid_only);
}

TEST_F(icp_test, the_mode_fit_finds_the_weights_least_squares_gives) {
  fit_model &f = ellipsoid_model();
  const size_t N = points.size(), k = 5;
  std::istringstream in = peer("modes 4 " + std::to_string(N) + " " + std::to_string(k));
  f.n_modes = int(k);
  f.ssm_mean.clear();
  for (const vertex3d &p : points)
    f.ssm_mean.insert(f.ssm_mean.end(), {float(p.x), float(p.y), float(p.z)});
  f.ssm_basis.assign(3 * N, std::vector<float>(k));
  for (auto &row : f.ssm_basis)
    for (float &x : row) {
      double d;
      in >> d;
      // The targets and equations below use these rounded floats, so both sides of the comparison
      // share the same basis.
      x = float(d);
    }
  std::vector<double> b(k), shake(3 * N);
  for (double &x : b)
    in >> x;
  for (double &x : shake)
    in >> x;
  ASSERT_TRUE(in);
  f.registration.forward(2, -1, 3, 20, 10, -5);
  scale_block(&f.registration, 1.1);
  std::vector<vertex3d> t;
  for (size_t v = 0; v < N; ++v) {
    double s[3];
    for (int a = 0; a < 3; ++a) {
      s[a] = f.ssm_mean[3 * v + size_t(a)];
      for (size_t i = 0; i < k; ++i)
        s[a] += double(f.ssm_basis[3 * v + size_t(a)][i]) * b[i];
    }
    // The shape is posed first and shaken afterwards, so the disturbance is in the target's frame
    // and is not scaled or turned.
    t.push_back(f.registration * vertex3d(s[0], s[1], s[2]) +
                vertex3d(shake[3 * v], shake[3 * v + 1], shake[3 * v + 2]));
  }
  set_targets(t, std::vector<vertex3d>(N));
  f.n_fit_modes = int(k);
  const matrix16d T = f.registration;
  std::vector<double> A, y;
  for (int iteration = 0; iteration < 10; ++iteration) {
    // Emptied on each pass, so that after the loop A and y hold only the pairs the last DoICP
    // started from.
    A.clear();
    y.clear();
    const double r = f.search_range_mm();
    const fit_model &c = f;
    for (size_t v = 0; v < N; ++v) {
      if (!(r * r > c.model_object.closest_dist_sq[v])) continue;
      const vertex3d q = c.target_object.rigid_points[size_t(c.model_object.closest_index[v])];
      const vertex3d m0 = T * vertex3d(c.ssm_mean[3 * v], c.ssm_mean[3 * v + 1], c.ssm_mean[3 * v + 2]);
      const double rest[3] = {q.x - m0.x, q.y - m0.y, q.z - m0.z};
      for (int a = 0; a < 3; ++a) {
        for (size_t i = 0; i < k; ++i) {
          double sum = 0;
          // Mode i's displacement turned and scaled by the pose, where T[4 * d + a] is row a,
          // column d. The translation is left out because m0 already contains it.
          for (int d = 0; d < 3; ++d)
            sum += T[4 * d + a] * double(c.ssm_basis[3 * v + size_t(d)][i]);
          A.push_back(sum);
        }
        y.push_back(rest[a]);
      }
    }
    f.DoICP();
  }
  // The weights of the fitted shape, and of least squares on the last pairs.
  std::vector<double> P, w;
  // The fitted weights are recovered from the warped shape less the mean, in the model's own frame
  // without the pose. Row 7, for example, is the y coordinate of vertex 2.
  for (size_t row = 0; row < 3 * N; ++row) {
    for (size_t i = 0; i < k; ++i)
      P.push_back(f.ssm_basis[row][i]);
    const vertex3d &p = f.model_object.warped_points[row / 3];
    w.push_back((row % 3 == 0 ? p.x : row % 3 == 1 ? p.y : p.z) - double(f.ssm_mean[row]));
  }
  write_doubles(temp("A.bin"), A);
  write_doubles(temp("y.bin"), y);
  write_doubles(temp("P.bin"), P);
  write_doubles(temp("w.bin"), w);
  // The files hold flat numbers, so the last argument has to agree with k.
  std::istringstream expect = peer("lstsq " + temp("A.bin") + " " + temp("y.bin") + " 5");
  std::istringstream fitted = peer("lstsq " + temp("P.bin") + " " + temp("w.bin") + " 5");
  for (size_t i = 0; i < k; ++i) {
    double e = 0, got = 0;
    ASSERT_TRUE(expect >> e);
    ASSERT_TRUE(fitted >> got);
    EXPECT_NEAR(got, e, 1e-6) << i;
    // Looser than the line above: the shake and the nearest-point matching keep even the exact
    // least-squares answer off the weights that built the targets.
    EXPECT_NEAR(got, b[i], 0.05) << i;
  }
  EXPECT_TRUE(f.rigid_only);
}

TEST_F(icp_test, the_local_fit_lowers_the_distance_and_keeps_ordered_neighbourhoods) {
  fit_model &f = ellipsoid_model();
  std::vector<vertex3d> t, n;
  for (size_t i = 0; i < points.size(); ++i) {
    const vertex3d p = points[i];
    // A stretch along x plus a bend in z, which no similarity can reproduce: a point at x = 12
    // goes to 12.48 and rises by 0.12.
    t.push_back(vertex3d(p.x * 1.04, p.y, p.z + 0.01 * p.x * p.x / 12));
    n.push_back(f.model_object.warped_normals[i]);
  }
  set_targets(t, n);
  const double before = rms();
  page.type = 1;
  f.lad_radius = 4;
  f.n_fit_modes = 2;
  const matrix16d registration = f.registration;
  f.DoICP();
  EXPECT_LT(rms(), before * 0.8);
  EXPECT_FALSE(f.rigid_only);
  ASSERT_EQ(f.lad_neighbours.size(), points.size());
  for (size_t v = 0; v < points.size(); ++v) {
    const std::vector<int> &near = f.lad_neighbours[v];
    // The order is checked first because the binary search for the vertex itself relies on it.
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    EXPECT_TRUE(std::binary_search(near.begin(), near.end(), int(v))) << v;
  }
  // Compared exactly: the local fit may move vertices but must leave the pose untouched.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(f.registration[i], registration[i]);
  // A further start keeps the warp; with flexibility 0 it goes back.
  const std::vector<vertex3d> warped = f.model_object.warped_points;
  f.reset_nonrigid();
  EXPECT_EQ(f.model_object.warped_points, warped);
  f.n_fit_modes = 0;
  f.reset_nonrigid();
  EXPECT_EQ(f.model_object.warped_points, points);
  EXPECT_TRUE(f.rigid_only);
}

} // namespace
