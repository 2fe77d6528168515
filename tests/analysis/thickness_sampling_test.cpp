// Measuring at a point of loaded frames: the bicubic samples, parallel lines in
// the frame and discs of lines through the frames on a slab of known thickness,
// lines through sheared frames, the cases that measure nothing, and repeating a
// measurement.

#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/sheared_ramp.h"
#include "support/slab_frames.h"
#include "support/store_fixture.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr long W = slab_width, H = slab_height, frames = slab_frames;
constexpr double pixel = slab_pixel;

class sampling_test : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    load_slab_frames();
  }
  void TearDown() override {
    unload_slab_dicom();
    catalogue_fixture::TearDown();
  }
  // Measures at the slab's outer face, the normal pointing out of it.
  void measure(double y = 32, vertex3d normal = {-1, 0, 0}, long frame = 4) {
    t.fit_at_point(frame, {20, y, 0}, normal, false, 0.3, {}, 1e10);
  }
  thickness t;
};

TEST_F(sampling_test, bicubic_values_of_constant_and_linear_frames_both_depths) {
  thickness_settings s;
  s.buf_width = 8, s.buf_height = 6, s.hum = 2, s.hub = -10, s.invalid = -1e6;
  t.settings = s;
  std::vector<unsigned short> c16(48, 300), l16(48);
  std::vector<unsigned char> c8(48, 30), l8(48);
  for (long i = 0; i < 48; ++i)
    l16[(size_t)i] = (unsigned short)(100 + 7 * (i % 8) + 3 * (i / 8)), l8[(size_t)i] = (unsigned char)(l16[i] - 90);
  for (double dx : {0.0, 0.3, 0.75})
    for (long col : {0L, 3L, 6L}) {
      EXPECT_NEAR(t.interp(c16.data(), col, 2, dx, 0.4), 590, 1e-9);
      EXPECT_NEAR(t.interp(c8.data(), col, 4, dx, 0.4), 50, 1e-9);
      if (col >= 1 && col <= 4) { // all four neighbours inside: linear is exact
        const double want = 100 + 7 * (col + dx) + 3 * (2 + 0.4);
        EXPECT_NEAR(t.interp(l16.data(), col, 2, dx, 0.4), 2 * want - 10, 1e-9);
        EXPECT_NEAR(t.interp(l8.data(), col, 2, dx, 0.4), 2 * (want - 90) - 10, 1e-9);
      }
    }
  // Column and row width-2 are read (the edge repeats), width-1 and beyond are not.
  EXPECT_NEAR(t.interp(c16.data(), 6, 4, 0.5, 0.5), 590, 1e-9);
  for (auto [col, row] : {std::pair{7L, 2L}, {2L, 5L}, {-1L, 2L}, {2L, -1L}}) {
    EXPECT_EQ(t.interp(c16.data(), col, row, 0, 0), -1e6);
    EXPECT_EQ(t.interp(c8.data(), col, row, 0, 0), -1e6);
  }
}

TEST_F(sampling_test, a_3_mm_slab_measures_3_mm_in_the_frame_and_through_the_frames) {
  struct row {
    bool in_frame;
    long width;
  };
  for (row k : {row{true, 0}, row{true, 1}, row{true, 2}, row{false, 1}, row{false, 2}}) {
    res->RES_THICKNESS_IN_FRAME->write(k.in_frame);
    res->RES_THICKNESS_WIDTH->write(k.width);
    measure();
    ASSERT_TRUE(t.fitted) << k.in_frame << " " << k.width;
    EXPECT_EQ(t.num_lines, k.in_frame ? 2 * k.width + 1 : (2 * k.width + 1) * (2 * k.width + 1));
    EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.05) << k.in_frame << " " << k.width;
    EXPECT_GE(t.num_samples, 50);
  }
}

TEST_F(sampling_test, nothing_is_measured_without_data_or_technique_or_frame_or_in_frame_direction) {
  struct row {
    const char *what;
    void (*set)();
    long frame;
    vertex3d normal;
  };
  const row rows[] = {
      {"offset technique", [] { res->RES_THICKNESS_TYPE->write(8); }, 4, {-1, 0, 0}},
      {"no volume data", [] { res->RES_BUF_DICOM->write(false); }, 4, {-1, 0, 0}},
      {"frame below", [] {}, -1, {-1, 0, 0}},
      {"frame beyond", [] {}, frames, {-1, 0, 0}},
      {"steep in frame", [] { res->RES_THICKNESS_IN_FRAME->write(true); }, 4, vertex3d(-0.07, 0.07, 1).norm()},
  };
  for (const row &k : rows) {
    res->RES_THICKNESS_TYPE->write(0);
    res->RES_BUF_DICOM->write(true);
    res->RES_THICKNESS_IN_FRAME->write(false);
    measure(32, {-1, 0, 0});
    ASSERT_TRUE(t.sampled) << k.what;
    k.set();
    measure(32, k.normal, k.frame);
    EXPECT_FALSE(t.sampled) << k.what;
    EXPECT_FALSE(t.fitted) << k.what;
  }
}

TEST_F(sampling_test, at_least_50_samples_and_capped_settings) {
  res->RES_THICKNESS_IN_FRAME->write(true);
  res->RES_THICKNESS_OUTPUT_DATA->write(10);
  measure();
  EXPECT_EQ(t.num_samples, 50);
  // The widest bundle the Thickness page offers; a wider one is refused by
  // name (see cortex_validity).
  res->RES_THICKNESS_OUTPUT_DATA->write(1000000000);
  res->RES_THICKNESS_WIDTH->write(50);
  res->RES_THICKNESS_LINE->write(0.3);
  measure();
  EXPECT_EQ(t.num_samples, 100000);
  EXPECT_EQ(t.line_width, 50);
  EXPECT_EQ(t.num_lines, 101);
}

TEST_F(sampling_test, a_disc_of_w_1_needs_all_five_lines) {
  res->RES_THICKNESS_WIDTH->write(1);
  measure();
  ASSERT_EQ(t.num_lines, 9);
  long outside = 0;
  for (long k = 0; k < 9; ++k)
    outside += t.line_start_z[(size_t)k] == -1 && t.line_end_z[(size_t)k] == -1;
  EXPECT_EQ(outside, 4);
  // One line of the disc on the last row reads nothing: no sample has all five.
  measure(H - 1.5);
  ASSERT_TRUE(t.sampled);
  const double invalid = -1024;
  for (double v : t.profile)
    EXPECT_EQ(v, invalid);
  EXPECT_FALSE(t.fitted);
}

TEST_F(sampling_test, grid_lines_read_only_frames_with_a_pose) {
  res->RES_THICKNESS_WIDTH->write(1); // the disc reaches one frame either side of frame 4
  struct row {
    long without_pose;
    bool fitted;
  };
  for (row k : {row{-1, true}, row{2, true}, row{8, true}, row{3, false}, row{5, false}}) {
    counted_array_ptr<float> kept;
    if (k.without_pose >= 0) std::swap(kept, bufp->positions[(size_t)k.without_pose]);
    measure();
    if (k.without_pose >= 0) std::swap(kept, bufp->positions[(size_t)k.without_pose]);
    ASSERT_TRUE(t.sampled) << k.without_pose;
    EXPECT_FALSE(t.in_frame) << k.without_pose;
    EXPECT_EQ(t.fitted, k.fitted) << k.without_pose;
    if (k.fitted) {
      EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.05) << k.without_pose;
    } else {
      // Lines through the frame without a pose read nothing, and no sample has all five.
      for (double v : t.profile)
        EXPECT_EQ(v, -1024) << k.without_pose;
    }
  }
}

TEST_F(sampling_test, the_binarised_estimate_over_five_lines_finds_cortex_and_endocortical_edge) {
  // Five rows whose cortex ends 0.4 pixels further in each: one by one the
  // lines fall to the inner density, a ramp in their average.
  const double s = 0.1 / 2.3548 / pixel;
  auto phi = [&](double u) { return 0.5 * std::erfc(-u / (s * std::sqrt(2.0))); };
  const double first_end = 30, last_end = first_end + 4 * 0.4;
  unsigned short *p16 = bufp->images[4].ptr->pixels16;
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x) {
      const double end = first_end + 0.4 * std::clamp(y - 30L, 0L, 4L);
      p16[y * W + x] = (unsigned short)std::lround(1024 + 50 + 1150 * phi(x + 0.5 - 20) - 950 * phi(x + 0.5 - end));
    }
  resource_t &r = *res;
  r.RES_THICKNESS_IN_FRAME->write(true);
  r.RES_THICKNESS_WIDTH->write(2);
  r.RES_THICKNESS_THRESHOLD->write(true);
  r.RES_THICKNESS_ENDO_MODEL->write(true);
  measure(32.5); // the lines run along rows 30 to 34
  ASSERT_TRUE(t.fitted);
  ASSERT_EQ(t.num_lines, 5);
  // Positions from the line start, 16 pixels outside the point.
  auto cm = [](double col) { return (col - 4) * pixel; };
  // The outer edge lies between samples, the inner edge where the first line
  // has fallen, the endocortical edge half a sample past the last line's fall
  // (samples are half a pixel apart).
  EXPECT_NEAR(t.outer_edge, cm(20), 0.3 * pixel);
  EXPECT_NEAR(t.inner_edge, cm(first_end), 0.6 * pixel);
  EXPECT_GT(t.endo_edge, cm(last_end));
  EXPECT_LT(t.endo_edge, cm(last_end + 1));
  EXPECT_EQ(t.endo_error, 1e-4);
  EXPECT_NEAR(t.density_a, 50, 5);
  EXPECT_NEAR(t.density_b, 1200, 5);
  // A single line has no fraction of lines to read: the plain threshold estimate runs.
  r.RES_THICKNESS_WIDTH->write(0);
  measure(32.5);
  ASSERT_TRUE(t.fitted);
  EXPECT_EQ(t.endo_edge, 0);
}

// Where the line leaves the frames, or its samples' interpolation reaches
// pixels the data mark as padding, the profile holds no data, and a fit whose
// cortex or blurred edges reach there, or whose levels run to values the data
// cannot hold, is no measurement; data at the lowest value of a store that
// marks no padding are not outside the frames.
TEST_F(sampling_test, a_fit_counts_only_where_the_data_hold_it) {
  struct row {
    const char *what;
    bool in_frame;
    long frame;
    vertex3d normal;
    double line;                 // cm
    long padded_from, padded_to; // columns stored as the padding value
    bool outside_start, outside_end;
    bool fitted;
    unsigned short padding = 0; // the padded columns' stored value, marked as padding unless 0
  };
  const row rows[] = {
      {"inside the frames", false, 4, {-1, 0, 0}, 1.2, 0, -1, false, false, true},
      {"off the frame far from the cortex", true, 4, {-1, 0, 0}, 1.6, 0, -1, true, false, true},
      {"beyond the stack at the cortex", false, 0, vertex3d(-0.8, 0, -0.6), 1.2, 0, -1, true, true, false},
      // Unmarked, the lowest values blend into the tissue samples beside them,
      // which the model does not explain; they lie beyond the layer the
      // cortex's fit depends on and do not move its thickness: a measurement.
      {"lowest values outside the cortex", false, 4, {-1, 0, 0}, 1.2, 0, 9, false, false, true},
      {"lowest values all along the inside", false, 4, {-1, 0, 0}, 1.2, 34, W - 1, false, false, false},
      {"padding outside the cortex", false, 4, {-1, 0, 0}, 1.2, 0, 9, true, false, true, 24},
      {"padding at the cortex's blurred edge", false, 4, {-1, 0, 0}, 1.2, 0, 15, true, false, false, 24},
  };
  for (const row &k : rows) {
    SCOPED_TRACE(k.what);
    for (long f = 0; f < frames; ++f)
      for (long i = 0; i < W * H; ++i)
        bufp->images[(size_t)f].ptr->pixels16[i] =
            i % W >= k.padded_from && i % W <= k.padded_to ? k.padding : slab_value(i % W);
    dicom_utility::dicom.padding = k.padding;
    const double invalid_value = k.padding - 1024.0;
    res->RES_THICKNESS_IN_FRAME->write(k.in_frame);
    res->RES_THICKNESS_LINE->write(k.line);
    measure(32, k.normal, k.frame);
    ASSERT_TRUE(t.sampled);
    ASSERT_EQ((long)t.outside.size(), t.num_samples);
    long outside = 0, invalid = 0;
    for (long i = 0; i < t.num_samples; ++i) {
      outside += t.outside[(size_t)i];
      invalid += t.profile[(size_t)i] <= invalid_value;
      if (t.outside[(size_t)i]) {
        EXPECT_EQ(t.profile[(size_t)i], invalid_value) << i;
      }
    }
    EXPECT_EQ(t.outside.front() != 0, k.outside_start);
    EXPECT_EQ(t.outside.back() != 0, k.outside_end);
    // The lowest value of a store that marks no padding makes samples invalid
    // without putting them outside; marked padding puts every sample whose
    // interpolation reaches it outside, the blends beside it included.
    if (k.padded_from <= k.padded_to) {
      EXPECT_GT(invalid, 0);
      long reaching = 0; // samples whose 4 x 4 pixels take in a padded column
      for (long i = 0; i < t.num_samples && k.padding != 0; ++i) {
        const double x = t.line_start[0].x + (t.line_end[0].x - t.line_start[0].x) * i / (t.num_samples - 1) - 0.5;
        reaching += std::floor(x) - 1 <= k.padded_to;
      }
      EXPECT_EQ(outside, reaching);
    }
    EXPECT_EQ(t.fitted, k.fitted);
    if (k.fitted) {
      EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.05);
    }
  }
}

// A given blur of 0 is a blur the fit can take; along a direction across the
// normal it projects to no number at all, and that fit is no measurement.
TEST_F(sampling_test, a_given_blur_of_no_number_along_the_direction_fails_the_fit) {
  res->RES_THICKNESS_IN_FRAME->write(false);
  res->RES_THICKNESS_POST_BLUR->write(false);
  res->RES_THICKNESS_ENDO_MODEL->write(false);
  res->RES_THICKNESS_GAUSS->write(0.0);
  res->RES_THICKNESS_RECT->write(0.0);
  res->RES_THICKNESS_LINE->write(1.2);
  for (const vertex3d direction : {vertex3d(-1, 0, 0), vertex3d(0, 1, 0)}) {
    const bool along = direction.x != 0;
    SCOPED_TRACE(along ? "along the normal" : "across the normal");
    t.fit_at_point(4, {20, 32, 0}, {-1, 0, 0}, false, 0.3, direction, 1e10);
    ASSERT_TRUE(t.sampled);
    EXPECT_EQ(t.fitted, along);
    if (along) {
      EXPECT_EQ(t.blur, 0);
      EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.3);
    } else {
      EXPECT_EQ(t.thickness_error, 1e10);
    }
  }
}

TEST_F(sampling_test, recalc_does_nothing_unsampled_and_passes_offset_0_after_a_reversal) {
  t.recalc();
  EXPECT_FALSE(t.sampled);
  res->RES_THICKNESS_IN_FRAME->write(true);
  measure();
  ASSERT_TRUE(t.fitted);
  const double thick = t.inner_edge - t.outer_edge;
  EXPECT_EQ(t.offset, 0.3);
  t.recalc();
  EXPECT_EQ(t.offset, 0.3);
  EXPECT_DOUBLE_EQ(t.inner_edge - t.outer_edge, thick);
  res->RES_THICKNESS_REVERSE->write(true);
  t.recalc();
  EXPECT_TRUE(t.sampled);
  EXPECT_EQ(t.offset, 0);
  EXPECT_TRUE(t.reversed);
  EXPECT_EQ(t.normal, vertex3d(1, 0, 0)); // the caller's normal, negated
}

TEST_F(sampling_test, recalc_in_fixed_mode_keeps_the_line_length) {
  res->RES_THICKNESS_IN_FRAME->write(true);
  t.fit_at_point(4, {26, 32, 0}, {-1, 0, 0}, true, 1.0, {}, 1e10);
  ASSERT_TRUE(t.fitted);
  EXPECT_EQ(t.point_fraction, 0.5);
  const double thick = t.inner_edge - t.outer_edge;
  t.recalc();
  ASSERT_TRUE(t.fitted);
  EXPECT_EQ(t.line_length, 1.0);
  EXPECT_DOUBLE_EQ(t.inner_edge - t.outer_edge, thick);
  EXPECT_NEAR(thick * 10, 3, 0.1);
}

// A line through the frames of a stack scanned with a tilted gantry (sheared,
// and also laid the other way) reads each frame where the line lies across it:
// the profile of a ramp that is linear in the world is the ramp along the line.
class sheared_lines : public catalogue_fixture {
protected:
  void TearDown() override {
    dicom_utility::dicom = dicom_t();
    catalogue_fixture::TearDown();
  }
};

TEST_F(sheared_lines, the_profile_of_a_world_ramp_is_the_ramp_along_the_line) {
  for (double tilt : {0.0, 8.0, 20.0})
    for (double step : {0.1, -0.1}) {
      SCOPED_TRACE(testing::Message() << "tilt " << tilt << ", step " << step);
      bufp->images.clear();
      bufp->positions.clear();
      sheared_ramp ramp;
      ramp.tilt = tilt;
      ramp.step = step;
      ramp.load();
      res->RES_THICKNESS_LINE->write(0.5);
      const long N = 10;
      thickness t;
      t.fit_at_point(N, {8, 8, 0.3}, vertex3d(0.6, 0.48, 0.64).norm(), false, 0, {}, 1e10);
      ASSERT_TRUE(t.sampled);
      ASSERT_FALSE(t.in_frame);
      ASSERT_EQ(t.num_lines, 1);
      // Frame N's point (x, y pixels from its corner, h cm over it towards
      // higher frame numbers) in the world.
      const double g = geometry::to_radians(tilt), up = step > 0 ? 1 : -1;
      const vertex2d S = t.line_start[0], E = t.line_end[0];
      const double zs = t.line_start_z[0], ze = t.line_end_z[0];
      const long n = t.num_samples;
      for (long i = 0; i < n; ++i) {
        const double tau = (double)i / (double)(n - 1);
        const double X = (S.x + (E.x - S.x) * tau) * ramp.pixel, Y = (S.y + (E.y - S.y) * tau) * ramp.pixel;
        const double h = up * (zs + (ze - zs) * tau);
        const vertex3d world(X, Y * std::cos(g) - h * std::sin(g), N * step + Y * std::sin(g) + h * std::cos(g));
        EXPECT_NEAR(t.profile[(size_t)i], ramp.value(world), 1e-4) << "sample " << i;
      }
    }
}

} // namespace
