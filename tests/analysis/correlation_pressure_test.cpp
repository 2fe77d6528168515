// Probe pressure: the row offsets carried along the sweep, the row-match
// table, and the de-squashed frames.

#include "correlation_fixture.h"

#include <cmath>

namespace {

class correlation_pressure : public correlation_fixture {
protected:
  // A pressure correction over n frames of 32 x h, frame f's pixel value(f, x, y).
  std::unique_ptr<image_correlation> correction(int n, int h, const std::function<int(int, int, int)> &value) {
    same_pose_frames(n, 32, h, value);
    return std::make_unique<image_correlation>(false, true);
  }
};

int rows(int, int, int y) { return 1 + y * 2; }

TEST_F(correlation_pressure, carrying_offsets_restarts_at_the_first_row_after_a_negative_start) {
  auto c = correction(2, 40, rows);
  c->records.resize(2);
  for (corr_t &r : c->records) {
    r.row_offset.reset(new float[40]);
    for (int i = 0; i < 40; ++i)
      r.row_offset[i] = 0;
  }
  for (int i = 0; i < 40; ++i)
    c->records[0].row_offset[i] = (float)(10 * i);
  c->interpolate_pressure(0, 1, -3, 1, 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(c->records[1].row_offset[i], (float)(10 * i)) << i;
  // Past the last row the last offset stands; halfway steps blend.
  c->interpolate_pressure(0, 1, 37.5f, 0.5f, 0);
  EXPECT_FLOAT_EQ(c->records[1].row_offset[0], 375.0f);
  EXPECT_FLOAT_EQ(c->records[1].row_offset[5], 390.0f);
  // Subtracting takes the carried offsets away from what is there.
  c->interpolate_pressure(0, 1, 0, 1, 1);
  EXPECT_FLOAT_EQ(c->records[1].row_offset[0], 375.0f);
  EXPECT_FLOAT_EQ(c->records[1].row_offset[2], 385.0f - 20.0f);
}

// Random speckle without structure along the rows.
int speckle(int, int x, int y) { return 1 + (int)((unsigned)(x * 7919 + y * 104729) * 2654435761u % 251u); }

// Triangle waves of period 8 across and along: score profiles symmetric about
// shift 0 over windows of whole periods, so identical frames measure exactly 0.
int symmetric(int, int x, int y) { return 60 + 10 * std::abs(x % 8 - 4) + 5 * std::abs(y % 8 - 4); }

TEST_F(correlation_pressure, identical_frames_give_a_zero_table_before_the_axial_shift) {
  const struct {
    int w, h;
    int (*value)(int, int, int);
    double tolerance; // rows
  } cases[] = {{51 + 64, 51 + 72, symmetric, 0}, {32, 40, speckle, 0}, {32, 120, speckle, 0.05}};
  for (const auto &k : cases) {
    bufp->clear(0, 0);
    same_pose_frames(2, k.w, k.h, k.value);
    image_correlation c(false, true);
    ASSERT_TRUE(c.add(0));
    ASSERT_TRUE(c.add(1));
    const float shift = c.records[1].axial_shift;
    EXPECT_NEAR(shift, 0.0f, k.tolerance ? 0.05 : 1e-6) << k.h;
    // The new offsets are the first frame's zeros carried along plus the table.
    for (int i = 0; i < k.h; ++i) {
      EXPECT_NEAR(c.row_shift[i] + shift, 0.0f, k.tolerance + 1e-6) << k.h << " row " << i;
      EXPECT_NEAR(c.records[1].row_offset[i], c.row_shift[i], 1e-5) << k.h << " row " << i;
    }
    EXPECT_NEAR(c.records[1].start_row, 0.0f, 0.05);
    EXPECT_NEAR(c.records[1].row_scale, 1.0f, 1e-5);
  }
}

// Frame 1 is frame 0 squeezed towards the probe below row 8.
int squeezed(int f, int x, int y) { return speckle(0, x, f == 1 && y > 8 ? 8 + (y - 8) * 5 / 4 : y); }

TEST_F(correlation_pressure, forty_rows_find_no_steady_segment_and_measure_no_compression) {
  const struct {
    int h;
    bool measured;
  } cases[] = {{40, false}, {120, true}};
  for (const auto &k : cases) {
    bufp->clear(0, 0);
    same_pose_frames(2, 64, k.h, squeezed);
    image_correlation c(false, true);
    ASSERT_TRUE(c.add(0));
    // What an earlier pair left in the table must not pass to this one.
    for (int i = 0; i < k.h; ++i)
      c.row_shift[i] = 7;
    ASSERT_TRUE(c.add(1));
    const float shift = c.records[1].axial_shift;
    float largest = 0;
    for (int i = 0; i < k.h; ++i)
      largest = std::max(largest, std::fabs(c.row_shift[i] + shift));
    if (k.measured)
      EXPECT_GT(largest, 0.5f) << k.h;
    else
      EXPECT_EQ(largest, 0.0f) << k.h;
  }
}

TEST_F(correlation_pressure, the_resampled_previous_frame_sits_on_the_new_grid) {
  // The new frame lies 2 pixels further along x: its column j shows the
  // previous frame's column j + 2, and the last two columns lie outside it.
  auto grid = [](int, int x, int y) { return 1 + 3 * x + 2 * y; };
  add_frames(32, 40, 0.01, 0.01, {{0, 0, 0, 0, 0, 0}, {0.02f, 0, 0, 0, 0, 0}}, grid);
  image_correlation c(false, true);
  c.records.resize(2);
  c.records[0].frame_image = bufp->imagecp(0);
  c.records[0].corrected_mtx.forward(bufp->positions[0].get());
  c.records[1].corrected_mtx.forward(bufp->positions[1].get());
  c.previous_index = 0;
  c.new_index = 1;
  const std::unique_ptr<unsigned char[]> r = c.interpolate();
  ASSERT_TRUE(r);
  for (int y : {0, 10, 38})
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(r[y * 32 + x], x <= 29 ? grid(0, x + 2, y) : 0) << x << "," << y;
  // The last row starts on the previous frame's last row: nothing to blend with.
  for (int x = 0; x < 32; ++x)
    EXPECT_EQ(r[39 * 32 + x], 0) << x;
}

TEST_F(correlation_pressure, corrected_frames_keep_row_ten_and_blank_rows_mapped_outside) {
  auto c = correction(1, 40, rows);
  ASSERT_TRUE(c->add(0));
  c->results = c->records;
  float *off = c->results[0].row_offset.get();
  for (int j = 0; j < 40; ++j)
    off[j] = j < 3 ? -5.0f : j > 36 ? 3.0f : j >= 20 ? 0.5f : 0.0f;
  off[10] = 1.0f; // row 10 is the reference whatever its own offset
  std::vector<unsigned char> out(32 * 40, 77);
  c->corrected_frame(0, out.data());
  const unsigned char *src = bufp->images[0].ptr->pixels;
  for (int x = 0; x < 32; ++x) {
    EXPECT_EQ(out[10 * 32 + x], src[10 * 32 + x]);
    EXPECT_EQ(out[0 * 32 + x], 0);  // 0 - 5 - 1 < 0
    EXPECT_EQ(out[38 * 32 + x], 0); // 38 + 3 - 1 = 40 beyond row 38
    // Row 5 reads row 4; row 25 reads half-way between 24 and 25.
    EXPECT_EQ(out[5 * 32 + x], src[4 * 32 + x]);
    EXPECT_EQ(out[25 * 32 + x], (src[24 * 32 + x] * 128 + src[25 * 32 + x] * 128) >> 8);
  }
}

TEST_F(correlation_pressure, doppler_classes_are_never_blended) {
  res->RES_BUF_DOPPLER->write(true);
  const struct {
    int upper, lower, expected;
  } cases[] = {{120, 130, 120},
               {130, 190, (130 * 192 + 190 * 64) >> 8},
               {200, 250, (200 * 192 + 250 * 64) >> 8},
               {127, 128, 127}};
  for (const auto &k : cases) {
    bufp->clear(0, 0);
    auto c = correction(1, 40, [&](int, int, int y) { return y == 20 ? k.upper : k.lower; });
    ASSERT_TRUE(c->add(0));
    c->results = c->records;
    float *off = c->results[0].row_offset.get();
    off[20] = 0.25f; // row 20 reads a quarter of the way from row 20 to 21
    std::vector<unsigned char> out(32 * 40);
    c->corrected_frame(0, out.data());
    EXPECT_EQ(out[20 * 32 + 5], k.expected) << k.upper << "/" << k.lower;
  }
}

} // namespace
