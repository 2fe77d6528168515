// The in-plane shift of each frame against its predecessor: the peak of a
// score profile, the scores themselves against numpy, the fallbacks, and a
// speckle sweep of known sub-pixel steps against skimage.

#include "correlation_fixture.h"

#include <cmath>
#include <filesystem>

namespace {

class correlation_shift : public correlation_fixture {};

TEST_F(correlation_shift, peak_of_a_profile) {
  const struct {
    std::vector<std::pair<int, float>> set; // index, score; the rest -100
    float peak;
  } cases[] = {
      {{{24, -5}, {25, -1}, {26, -7}}, 24.0f + (1.0f + 4.0f / 6.0f) / 2.0f},
      {{{24, -7}, {25, -1}, {26, -5}}, 26.0f - (1.0f + 4.0f / 6.0f) / 2.0f},
      {{{24, -3}, {25, -1}, {26, -3}}, 25.0f},                                // equal neighbours: the index exactly
      {{{0, -1}}, 0.0f},                                                      // maximum at the first shift
      {{{50, -1}}, 0.0f},                                                     // maximum at the last shift
      {{{24, -5}, {25, -1}, {26, -7}, {40, 0}}, 0.0f},                        // a score without pairs
      {{{10, -2}, {30, -2}, {11, -9}}, 11.0f - (1.0f + 7.0f / 98.0f) / 2.0f}, // the first of equal maxima
  };
  for (const auto &c : cases) {
    float v[51];
    std::fill(v, v + 51, -100.0f);
    for (const auto &[i, s] : c.set)
      v[i] = s;
    EXPECT_NEAR(image_correlation::find_peak_value(v, 51), c.peak, 1e-5) << c.set[0].first;
  }
}

// A pattern whose score profiles are symmetric about shift 0 in both
// directions: triangle waves of period 8 across and along, over windows of
// whole periods.
int shift_symmetric(int, int x, int y) { return 60 + 10 * std::abs(x % 8 - 4) + 5 * std::abs(y % 8 - 4); }

TEST_F(correlation_shift, identical_frames_keep_the_recorded_transform) {
  same_pose_frames(2, 51 + 64, 51 + 72, shift_symmetric, {1.0f, 2.0f, 0.5f, 20, 5, -3});
  image_correlation corr(false, false);
  ASSERT_TRUE(corr.add(0));
  ASSERT_TRUE(corr.add(1));
  const matrix16d &a = corr.records[1].corrected_mtx, &b = corr.records[1].recorded_mtx;
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(a[i], b[i], 1e-12) << i;
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(corr.records[1].corrected_pose[i], bufp->positions[1][i], 1e-4) << i;
}

// Smooth content, a sum of waves across plus waves along the rows, so that a
// shift is measured to a fraction of a pixel and a shift in one direction
// leaves the other direction's best match in place.
int texture(int x, int y) {
  const double v = 128 + 40 * std::sin(0.37 * x) + 30 * std::sin(0.53 * x + 1) + 35 * std::sin(0.29 * y) +
                   20 * std::sin(0.61 * y + 2);
  return std::clamp((int)v, 1, 255);
}

TEST_F(correlation_shift, content_moved_three_columns_moves_the_frame_back) {
  same_pose_frames(2, 128, 100, [](int f, int x, int y) { return texture(x - 3 * f, y); });
  image_correlation corr(false, false);
  ASSERT_TRUE(corr.add(0));
  ASSERT_TRUE(corr.add(1));
  const vertex3d s = step_of(corr, 1);
  EXPECT_NEAR(s.x, -3.0, 0.1);
  EXPECT_NEAR(s.y, 0.0, 0.1);
  EXPECT_NEAR(s.z, 0.0, 1e-9);
}

TEST_F(correlation_shift, one_band_with_a_peak_keeps_the_recorded_lateral_relation) {
  // Masked data: only rows 20 to 24 (band 4) hold anything, shifted 3 columns.
  res->RES_MASKED_DATA->write(1);
  same_pose_frames(2, 128, 100, [](int f, int x, int y) { return y >= 20 && y < 25 ? texture(x - 3 * f, y) : 0; });
  log_capture log;
  image_correlation corr(false, false);
  ASSERT_TRUE(corr.add(0));
  ASSERT_TRUE(corr.add(1));
  EXPECT_TRUE(log.has(wxLOG_Debug, "Bad x- and roll-correlation for frame 0 to 1.")) << log.dump();
  EXPECT_NEAR(step_of(corr, 1).x, 0.0, 1e-9);
}

TEST_F(correlation_shift, frames_without_pairs_keep_their_recorded_relation) {
  res->RES_MASKED_DATA->write(1);
  same_pose_frames(2, 128, 100, [](int f, int x, int y) { return f ? 0 : texture(x, y); });
  log_capture log;
  image_correlation corr(false, false);
  corr.add(0);
  corr.add(1);
  EXPECT_TRUE(log.has(wxLOG_Debug, "Bad x- and roll-correlation for frame 0 to 1.")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "Bad y-correlation for frame 0 to 1.")) << log.dump();
  const vertex3d s = step_of(corr, 1);
  EXPECT_NEAR(s.x, 0.0, 1e-9);
  EXPECT_NEAR(s.y, 0.0, 1e-9);
}

class jittered_frames : public correlation_fixture {
protected:
  void SetUp() override {
    correlation_fixture::SetUp();
    out = (dir / "sweep").string();
    ASSERT_TRUE(run_script("make_jittered_frames.py", out));
    std::ifstream in(out + "/frames.raw", std::ios::binary);
    pixels.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(pixels.size(), 40u * 160u * 128u);
    same_pose_frames(40, 128, 160,
                     [&](int f, int x, int y) { return (unsigned char)pixels[((size_t)f * 160 + y) * 128 + x]; });
  }
  std::string out;
  std::string pixels;
};

TEST_F(jittered_frames, scores_are_numpys_and_stop_one_step_after_the_first_fall) {
  image_correlation corr(false, false);
  const auto rows = read_rows(out + "/scores.txt");
  ASSERT_EQ(rows.size(), 2u);
  float axial[51], lateral[51];
  const unsigned char *a = bufp->images[0].ptr->pixels, *b = bufp->images[1].ptr->pixels;
  corr.axial_profile(a, b, axial);
  corr.lateral_profile(a, b, 3, lateral);
  int evaluated = 0;
  for (int k = 0; k < 51; ++k) {
    for (const auto &[ours, theirs] : {std::pair{axial[k], rows[0][k]}, std::pair{lateral[k], rows[1][k]}}) {
      if (theirs < -1e30) {
        EXPECT_EQ(ours, -1e31f) << k;
      } else {
        ++evaluated;
        EXPECT_NEAR(ours, theirs, 1e-5 * std::fabs(theirs)) << k;
        EXPECT_LE(ours, -1.0f);
      }
    }
  }
  EXPECT_LT(evaluated, 30); // neither search went far beyond its peak
}

TEST_F(jittered_frames, measured_steps_follow_the_true_sub_pixel_steps) {
  image_correlation corr(false, false);
  for (long i = 0; i < 40; ++i)
    ASSERT_TRUE(corr.add(i));
  const auto truth = read_rows(out + "/truth.txt"), pcc = read_rows(out + "/pcc.txt");
  ASSERT_EQ(truth.size(), 39u);
  double worst = 0, worst_pcc = 0;
  std::printf("pair   true dx   true dy   ours dx   ours dy    pcc dx    pcc dy\n");
  for (size_t k = 1; k < 40; ++k) {
    const vertex3d s = step_of(corr, k);
    const auto &t = truth[k - 1], &p = pcc[k - 1];
    std::printf("%4zu %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", k, t[0], t[1], s.x, s.y, p[0], p[1]);
    EXPECT_NEAR(s.x, t[0], 0.3) << k;
    EXPECT_NEAR(s.y, t[1], 0.3) << k;
    worst = std::max({worst, std::fabs(s.x - t[0]), std::fabs(s.y - t[1])});
    worst_pcc = std::max({worst_pcc, std::fabs(p[0] - t[0]), std::fabs(p[1] - t[1])});
  }
  std::printf("largest step error: ours %.3f px, phase_cross_correlation %.3f px\n", worst, worst_pcc);
}

} // namespace
