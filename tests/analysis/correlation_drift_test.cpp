// The drift fit that pulls the image-based positions back towards the
// recorded ones, against scipy's Levenberg-Marquardt on the same residuals,
// and on a numpy sweep whose chained steps drift.

#include "correlation_fixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

class correlation_drift : public correlation_fixture {
protected:
  // A correction over n records with recorded transforms R and image-based A.
  std::unique_ptr<image_correlation> with_records(const std::vector<matrix16d> &R, const std::vector<matrix16d> &A,
                                                  int w = 64, int h = 48, double px = 0.02) {
    add_frames(w, h, px, px, {{0, 0, 0, 0, 0, 0}}, [](int, int, int) { return 1; });
    auto c = std::make_unique<image_correlation>(false, false);
    c->records.resize(R.size());
    for (size_t i = 0; i < R.size(); ++i) {
      c->records[i].frame_index = (long)i;
      c->records[i].recorded_mtx = R[i];
      c->records[i].corrected_mtx = A[i];
    }
    return c;
  }
  static std::vector<matrix16d> sweep(int n) {
    std::vector<matrix16d> R((size_t)n);
    for (int i = 0; i < n; ++i)
      R[(size_t)i].forward(0.12 * i, 0.01 * std::sin(i), 0.02 * i, 2 * std::sin(0.3 * i), 1.0, 0.5 * i);
    return R;
  }
  static double difference(const matrix16d &a, const matrix16d &b) {
    double d = 0;
    for (int k = 0; k < 16; ++k)
      d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
  }
};

TEST_F(correlation_drift, image_transforms_equal_to_the_recorded_ones_move_nothing) {
  const auto R = sweep(6);
  auto c = with_records(R, R);
  log_capture log;
  double position = -1, pressure = -1;
  bool ok = false;
  c->adjust_positions(&position, &pressure, &ok);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(position, 0.0, 1e-12);
  EXPECT_NEAR(pressure, 0.0, 1e-12);
  EXPECT_EQ(c->fit_degree, 3);
  EXPECT_TRUE(log.has(wxLOG_Debug, "Used 3 degree polynomial")) << log.dump();
}

TEST_F(correlation_drift, a_rigid_offset_is_absorbed_by_the_start_pose) {
  const auto R = sweep(8);
  matrix16d offset;
  offset.forward(0.05, -0.03, 0.02, 1.5, -0.5, 0.8);
  std::vector<matrix16d> A;
  for (const matrix16d &r : R)
    A.push_back(offset * r);
  auto c = with_records(R, A);
  double position, pressure;
  bool ok;
  c->adjust_positions(&position, &pressure, &ok);
  EXPECT_LT(position, 1e-4);
  EXPECT_LT(pressure, 1e-4);
  for (size_t i = 0; i < R.size(); ++i)
    EXPECT_LT(difference(c->records[i].corrected_mtx, R[i]), 1e-4) << i;
}

TEST_F(correlation_drift, two_frames_keep_the_image_transforms_and_three_fit_only_degree_three) {
  const auto R = sweep(3);
  matrix16d offset;
  offset.forward(0.03, 0.02, 0, 0, 0, 2);
  std::vector<matrix16d> A;
  for (const matrix16d &r : R)
    A.push_back(offset * r);
  {
    auto c = with_records({R[0], R[1]}, {A[0], A[1]});
    double position, pressure;
    bool ok;
    c->adjust_positions(&position, &pressure, &ok);
    EXPECT_EQ(c->fit_degree, 3);
    EXPECT_GT(position, 0.01); // nothing was fitted
    for (size_t i = 0; i < 2; ++i)
      EXPECT_LT(difference(c->records[i].corrected_mtx, A[i]), 1e-12) << i;
  }
  bufp->clear(0, 0);
  {
    auto c = with_records(R, A);
    double position, pressure;
    bool ok;
    c->adjust_positions(&position, &pressure, &ok);
    EXPECT_EQ(c->fit_degree, 3);
    EXPECT_LT(position, 1e-3); // fitted: the offset is gone
  }
}

TEST_F(correlation_drift, an_offset_within_the_plane_is_absorbed_whether_or_not_the_frames_move) {
  // Seen by the images 0.1 mm aside (and 0.04 mm down) from where they were
  // recorded. Frames whose centres never move all stand at the start of the
  // path; either way the offset is a rigid one for the start pose to take up.
  const struct {
    double step, down; // cm per frame along x; offset along y
  } cases[] = {{0, 0}, {0, 0.004}, {0.12, 0.004}};
  for (const auto &k : cases) {
    bufp->clear(0, 0);
    std::vector<matrix16d> R(4), A(4);
    matrix16d offset;
    offset.forward(0.01, k.down, 0, 0, 0, 0);
    for (size_t i = 0; i < R.size(); ++i) {
      R[i].forward(k.step * (double)i, 0, 0, 0, 0, 0);
      A[i] = offset * R[i];
    }
    auto c = with_records(R, A);
    double position, pressure;
    bool ok;
    c->adjust_positions(&position, &pressure, &ok);
    EXPECT_TRUE(ok);
    EXPECT_LT(position, 1e-4) << k.step << " " << k.down;
    EXPECT_LT(pressure, 1e-4) << k.step << " " << k.down;
    for (size_t i = 0; i < R.size(); ++i)
      EXPECT_LT(difference(c->records[i].corrected_mtx, R[i]), 1e-4) << k.step << " " << k.down << " frame " << i;
  }
}

TEST_F(correlation_drift, movements_match_scipy_least_squares) {
  const auto rows = read_rows(std::string(KEL_TEST_DATA) + "/drift_fit.txt");
  ASSERT_GT(rows.size(), 4u);
  const size_t n = (size_t)rows[0][0];
  std::vector<matrix16d> R(n), A(n);
  std::ifstream in(std::string(KEL_TEST_DATA) + "/drift_fit.txt");
  std::string line, word;
  std::getline(in, line);
  for (size_t i = 0; i < n; ++i)
    for (matrix16d *m : {&R[i], &A[i]}) {
      in >> word;
      for (int k = 0; k < 16; ++k)
        in >> (*m)[k];
    }
  long degree, degree_lmdif;
  double position_scipy, pressure_scipy, position_lmdif;
  in >> word >> degree >> word >> position_scipy >> word >> pressure_scipy;
  in >> word >> degree_lmdif >> word >> position_lmdif;
  ASSERT_TRUE(in) << "fixture";
  auto c = with_records(R, A, (int)rows[0][1], (int)rows[0][2], rows[0][3]);
  double position, pressure;
  bool ok;
  c->adjust_positions(&position, &pressure, &ok);
  std::printf("largest corner movements, cm: ours %.6f %.6f (degree %ld), scipy least_squares %.6f %.6f (degree "
              "%ld)\n",
              position, pressure, c->fit_degree, position_scipy, pressure_scipy, degree);
  EXPECT_NEAR(position, position_scipy, 0.001); // 0.01 mm
  EXPECT_NEAR(pressure, pressure_scipy, 0.001);
  // MINPACK itself with the same settings chooses the degree we do and ends
  // where we end.
  EXPECT_EQ(c->fit_degree, degree_lmdif);
  EXPECT_NEAR(position, position_lmdif, 1e-5);
}

// A lateral sweep made by numpy over a smooth texture with no axial motion,
// its recorded poses the true offsets (with and without jitter): the chained
// frame-to-frame steps drift along the sweep, and the fit takes that drift
// back out towards the truth. Drift is measured within each frame's plane
// (lateral and axial), which is all the images can see.
class lateral_sweep : public correlation_fixture {
protected:
  struct drift {
    double largest = 0, rms = 0; // cm, corners' in-plane distance from the truth
  };
  struct sweep {
    drift chained, corrected;
  };
  sweep sweep_drift(int seed, double jitter) {
    bufp->clear(0, 0);
    const std::string out = (dir / ("sweep" + std::to_string(seed))).string();
    if (!run_script("make_lateral_sweep.py", out + " " + std::to_string(seed) + " " + std::to_string(jitter)))
      return {};
    std::ifstream in(out + "/frames.raw", std::ios::binary);
    const std::string pixels((std::istreambuf_iterator<char>(in)), {});
    const auto poses = read_rows(out + "/poses.txt"), truth = read_rows(out + "/truth.txt");
    if (pixels.size() != 60u * 160u * 128u || poses.size() != 60u || truth.size() != 60u) {
      ADD_FAILURE() << "fixture " << out;
      return {};
    }
    std::vector<std::vector<float>> recorded;
    for (const auto &p : poses)
      recorded.push_back({(float)p[0], (float)p[1], (float)p[2], (float)p[3], (float)p[4], (float)p[5]});
    add_frames(128, 160, 0.01, 0.01, recorded,
               [&](int f, int x, int y) { return (unsigned char)pixels[((size_t)f * 160 + y) * 128 + x]; });
    image_correlation c(false, false);
    for (long i = 0; i < 60; ++i)
      EXPECT_TRUE(c.add(i));
    // Where the truth puts each frame's corners, seen in the frame as placed.
    auto measure = [&](const std::vector<corr_t> &records) {
      drift d;
      for (size_t i = 0; i < records.size(); ++i) {
        matrix16d t;
        t.forward(truth[i][0], truth[i][1], truth[i][2], truth[i][3], truth[i][4], truth[i][5]);
        t = records[i].corrected_mtx.invertT() * t * c.calibration;
        for (const vertex3d &p :
             {vertex3d(0, 0, 0), vertex3d(1.28, 0, 0), vertex3d(0, 1.6, 0), vertex3d(1.28, 1.6, 0)}) {
          const vertex3d e = t * p - p;
          d.largest = std::max(d.largest, std::hypot(e.x, e.y));
          d.rms += (e.x * e.x + e.y * e.y) / (4.0 * (double)records.size());
        }
      }
      d.rms = std::sqrt(d.rms);
      return d;
    };
    sweep s;
    s.chained = measure(c.records); // the chain starts at the first frame's recorded place
    double position = 0, pressure = 0;
    EXPECT_TRUE(c.optimise(&position, &pressure));
    EXPECT_EQ(c.results.size(), 60u);
    s.corrected = measure(c.results);
    return s;
  }
};

TEST_F(lateral_sweep, the_drift_of_the_chained_steps_is_taken_out) {
  for (const double jitter : {0.0, 0.03})
    for (const int seed : {1, 2, 3, 4}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " jitter " + std::to_string(jitter));
      const sweep s = sweep_drift(seed, jitter);
      std::printf("seed %d, jitter %.2f cm: drift in mm, largest (rms) %.3f (%.3f) chained, %.3f (%.3f) corrected\n",
                  seed, jitter, 10 * s.chained.largest, 10 * s.chained.rms, 10 * s.corrected.largest,
                  10 * s.corrected.rms);
      // With jittered records no frame can be placed nearer than the jitter:
      // there the frames as a whole are held to it.
      EXPECT_LE(jitter > 0 ? s.corrected.rms : s.corrected.largest, 0.03); // 0.3 mm
    }
}

TEST_F(correlation_drift, no_memory_for_the_fit_makes_the_correction_unusable) {
  add_frames(64, 48, 0.01, 0.01, std::vector<std::vector<float>>(3, {0, 0, 0, 0, 0, 0}),
             [](int, int x, int y) { return 1 + (x * 31 + y * 17) % 200; });
  image_correlation c(false, false);
  for (long i = 0; i < 3; ++i)
    ASSERT_TRUE(c.add(i));
  image_correlation::fail_fit_arrays = true;
  log_capture log;
  double position, pressure;
  EXPECT_FALSE(c.optimise(&position, &pressure));
  EXPECT_FALSE(c.usable);
  EXPECT_TRUE(log.has(wxLOG_Error, "No space to malloc position adjustment error vector.")) << log.dump();
}

} // namespace
