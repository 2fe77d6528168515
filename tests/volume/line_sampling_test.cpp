// Values between pixel centres and along a line through the stack: the bicubic
// kernel against hand-worked weights and an independent numpy reference, the
// line sampler on a stack whose frame k holds 10 k, and on stacks scanned with
// a tilted gantry.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/command_output.h"
#include "support/document_fixture.h"
#include "support/sheared_ramp.h"
#include "volume/dicom_utility.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

class frame_interp : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    set_frame(8, 6, 1, 0, 7);
  }
  static void set_frame(long w, long h, double hum, double hub, unsigned short padding) {
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    res->RES_DICOM_HUM->write_no_changeprocs(hum);
    res->RES_DICOM_HUB->write_no_changeprocs(hub);
    base_res_t::make_pending_writes_happen();
    dicom_utility::dicom.padding = padding;
  }
};

TEST_F(frame_interp, a_bright_pixel_spreads_by_the_kernel_weights) {
  std::vector<unsigned short> frame(8 * 6, 0);
  frame[3 * 8 + 3] = 324;
  struct row {
    long x, y;
    double value;
  } rows[] = {{3, 3, 256}, {2, 3, 16}, {4, 3, 16}, {3, 2, 16}, {3, 4, 16}, {2, 2, 1}, {4, 4, 1}, {1, 3, 0}};
  for (const row &r : rows)
    EXPECT_NEAR(dicom_utility::interp(frame.data(), r.x, r.y, 0, 0), r.value, 1e-9) << r.x << "," << r.y;
}

TEST_F(frame_interp, uniform_frames_and_positions_outside) {
  std::vector<unsigned short> f16(8 * 6, 500);
  std::vector<unsigned char> f8(8 * 6, 200);
  EXPECT_NEAR(dicom_utility::interp(f16.data(), 0, 0, 0.3, 0.7), 500, 1e-9);
  EXPECT_NEAR(dicom_utility::interp(f8.data(), 6, 4, 0.99, 0.5), 200, 1e-9);
  set_frame(8, 6, 2, -10, 7); // padding 7 reads 2 * 7 - 10 = 4
  EXPECT_NEAR(dicom_utility::interp(f16.data(), 2, 2, 0, 0), 990, 1e-9);
  struct row {
    long x, y;
  } outside[] = {{7, 2}, {2, 5}, {-1, 2}, {2, -1}, {100, 100}};
  for (const row &r : outside) {
    EXPECT_EQ(dicom_utility::interp(f16.data(), r.x, r.y, 0.5, 0.5), 4) << r.x << "," << r.y;
    EXPECT_EQ(dicom_utility::interp(f8.data(), r.x, r.y, 0.5, 0.5), 4) << r.x << "," << r.y;
  }
}

// Random frames and positions against numpy, 16-bit and 8-bit alike.
TEST_F(frame_interp, random_positions_match_a_numpy_reference) {
  const long w = 12, h = 9;
  set_frame(w, h, 1.5, -1024, 3);
  std::mt19937 random(35);
  for (int bits : {16, 8}) {
    SCOPED_TRACE(bits);
    std::vector<unsigned short> f16((size_t)(w * h));
    std::vector<unsigned char> f8((size_t)(w * h));
    for (size_t i = 0; i < f16.size(); ++i) {
      f16[i] = (unsigned short)(bits == 16 ? random() % 65536 : random() % 256);
      f8[i] = (unsigned char)f16[i];
    }
    const std::string input = (dir / "interp.txt").string();
    std::ofstream out(input);
    out << w << " " << h << " 1.5 -1024 3\n";
    for (unsigned short v : f16)
      out << v << " ";
    out << "\n";
    struct position {
      long x, y;
      double fx, fy;
    };
    std::vector<position> positions;
    for (int i = 0; i < 200; ++i) {
      position p{(long)(random() % (w + 2)) - 1, (long)(random() % (h + 2)) - 1, (random() % 1000000) / 1e6,
                 (random() % 1000000) / 1e6};
      positions.push_back(p);
      char line[100];
      std::snprintf(line, sizeof line, "%ld %ld %.17g %.17g\n", p.x, p.y, p.fx, p.fy);
      out << line;
    }
    out.close();
    const std::string command = "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/volume/interp_reference.py " + input;
    int status = 0;
    const std::string text = command_output(command, &status);
    ASSERT_EQ(status, 0) << text;
    std::istringstream values(text);
    for (const position &p : positions) {
      double expected = 0;
      ASSERT_TRUE(values >> expected);
      const double got = bits == 16 ? dicom_utility::interp(f16.data(), p.x, p.y, p.fx, p.fy)
                                    : dicom_utility::interp(f8.data(), p.x, p.y, p.fx, p.fy);
      EXPECT_NEAR(got, expected, 1e-9) << p.x << "," << p.y << " " << p.fx << "," << p.fy;
    }
  }
}

// 20 frames of 16 x 16 pixels of 0.5 mm, 1 mm apart, frame k holding 10 k;
// frame 0 holds 0, the background level.
class line_sampling : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    for (long k = 0; k < frames; ++k) {
      bufp->images.push_back(cip_t(nullptr, new unsigned short[16 * 16], 16 * 16));
      std::fill_n(bufp->images.back().ptr->pixels16, 16 * 16, (unsigned short)(10 * k));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0.1f * k, 0, 0, 0}));
    }
    res->RES_BUF_WIDTH->write_no_changeprocs(16);
    res->RES_BUF_HEIGHT->write_no_changeprocs(16);
    res->RES_BUF_FRAMES->write_no_changeprocs(frames);
    res->RES_XSCALE->write_no_changeprocs(0.05);
    res->RES_YSCALE->write_no_changeprocs(0.05);
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    base_res_t::make_pending_writes_happen();
    dicom_utility::dicom.loaded = true;
    dicom_utility::dicom.padding = 0;
  }
  static constexpr long frames = 20;
};

TEST_F(line_sampling, radius_0_is_linear_in_depth_and_the_background_beyond_the_stack) {
  // z from -0.25 cm to 2.25 cm in steps of 1 mm; frames lie at 0 to 1.9 cm.
  for (bool keep_low : {false, true}) {
    SCOPED_TRACE(keep_low);
    double values[26];
    ASSERT_TRUE(dicom_utility::sample_on_line({0.4, 0.4, -0.25}, {0.4, 0.4, 2.25}, 26, values, 0, keep_low));
    for (int s = 0; s < 26; ++s) {
      const double z = -0.25 + 0.1 * s;
      double expected = 100 * z;
      if (z < 0 || z > 1.9 || (z < 0.1 && !keep_low)) expected = 0;
      EXPECT_NEAR(values[s], expected, 1e-3) << "z " << z;
    }
  }
}

// Frames stacked towards -z: depth still grows with the frame number, from
// whichever end the segment starts.
TEST_F(line_sampling, a_stack_laid_the_other_way_reads_the_same_values) {
  for (long k = 0; k < frames; ++k)
    bufp->positions[(size_t)k].get()[2] = -0.1f * (float)k;
  const struct { double from, to; } segments[] = {{0.25, -2.25}, {-2.25, 0.25}};
  for (const auto &seg : segments) {
    SCOPED_TRACE(seg.from);
    double values[26];
    ASSERT_TRUE(dicom_utility::sample_on_line({0.4, 0.4, seg.from}, {0.4, 0.4, seg.to}, 26, values, 0, true));
    for (int s = 0; s < 26; ++s) {
      const double z = seg.from + (seg.to - seg.from) * s / 25.0;
      const double expected = (z > 0 || z < -1.9) ? 0 : -100 * z;
      EXPECT_NEAR(values[s], expected, 1e-3) << "z " << z;
    }
  }
}

TEST_F(line_sampling, a_segment_in_a_frame_plane_reads_that_frame_alone) {
  double values[10];
  ASSERT_TRUE(dicom_utility::sample_on_line({0.3, 0.5, 0.5}, {0.6, 0.5, 0.5}, 10, values, 0, false));
  for (double v : values)
    EXPECT_NEAR(v, 50, 1e-9);
}

// Along x the disc spans a row either side in the frame and half a frame
// either side across: in frame 1's plane one of its five samples lies between
// frame 0, at the background level, and frame 1.
TEST_F(line_sampling, a_disc_averages_only_where_more_than_half_the_square_lies_above_the_background) {
  double values[5];
  ASSERT_TRUE(dicom_utility::sample_on_line({0.2, 0.4, 0.2}, {0.5, 0.4, 0.2}, 5, values, 1, false));
  for (double v : values)
    EXPECT_NEAR(v, 20, 1e-4); // (15 + 3 x 20 + 25) / 5
  ASSERT_TRUE(dicom_utility::sample_on_line({0.2, 0.4, 0.1}, {0.5, 0.4, 0.1}, 5, values, 1, false));
  for (double v : values)
    EXPECT_EQ(v, 0); // four above the background are not more than 9 / 2
  ASSERT_TRUE(dicom_utility::sample_on_line({0.2, 0.4, 0.1}, {0.5, 0.4, 0.1}, 5, values, 1, true));
  for (double v : values)
    EXPECT_NEAR(v, 10, 1e-4); // (5 + 3 x 10 + 15) / 5
}

TEST_F(line_sampling, refusals_leave_the_values_untouched) {
  double values[3] = {-7, -7, -7};
  const auto untouched = [&] { return values[0] == -7 && values[1] == -7 && values[2] == -7; };
  EXPECT_FALSE(dicom_utility::sample_on_line({0, 0, 0}, {1, 1, 1}, 1, values, 0, false));
  EXPECT_FALSE(dicom_utility::sample_on_line({0, 0, 0}, {1, 1, 1}, 3, values, -1, false));
  EXPECT_TRUE(untouched());
  bufp->positions[7] = counted_array_ptr<float>();
  EXPECT_FALSE(dicom_utility::sample_on_line({0, 0, 0}, {1, 1, 1}, 3, values, 0, false));
  EXPECT_TRUE(untouched());
  dicom_utility::dicom.loaded = false;
  EXPECT_FALSE(dicom_utility::sample_on_line({0, 0, 0}, {1, 1, 1}, 3, values, 0, false));
  dicom_utility::dicom.loaded = true;
  res->RES_BUF_DICOM->write(false);
  EXPECT_FALSE(dicom_utility::sample_on_line({0, 0, 0}, {1, 1, 1}, 3, values, 0, false));
  EXPECT_TRUE(untouched());
}

// On a stack scanned with a tilted gantry (sheared, and also laid the other
// way) each frame is read where the segment lies across it: a ramp that is
// linear in the world reads exactly along the segment and over a disc.
class sheared_line_sampling : public document_fixture {};

TEST_F(sheared_line_sampling, a_world_ramp_reads_exactly_along_a_segment_and_over_a_disc) {
  struct row {
    double tilt, step;
    int radius;
  } rows[] = {{0, 0.1, 0}, {8, 0.1, 0}, {20, 0.1, 0}, {20, 0.1, 1}, {20, -0.1, 0}, {20, -0.1, 1}};
  for (const row &k : rows) {
    SCOPED_TRACE(testing::Message() << "tilt " << k.tilt << ", step " << k.step << ", radius " << k.radius);
    bufp->images.clear();
    bufp->positions.clear();
    sheared_ramp ramp;
    ramp.tilt = k.tilt;
    ramp.step = k.step;
    ramp.load();
    // From frame 5.3 to frame 11.7, inside every frame.
    const double z = k.step > 0 ? 1 : -1, slope = std::tan(geometry::to_radians(k.tilt));
    const vertex3d start(0.2, 0.2, 0.53 * z + 0.2 * slope), end(0.55, 0.5, 1.17 * z + 0.5 * slope);
    double values[15];
    ASSERT_TRUE(dicom_utility::sample_on_line(start, end, 15, values, k.radius, false));
    for (int s = 0; s < 15; ++s) {
      const vertex3d at = start + (end - start) * (s / 14.0);
      EXPECT_NEAR(values[s], ramp.value(at), 1e-4) << "sample " << s;
    }
  }
}

} // namespace
