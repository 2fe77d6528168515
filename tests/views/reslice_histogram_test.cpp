// The Volume page's histogram editor below the reslice view's window: which
// values are sampled and how they are binned and scaled, where the plot, the
// labels, the rows and the handles lie, and what a press and a drag do to the
// display window and the transfer-function rows.

#include "reslice_view_fixture.h"

#include "core/dynabuf.h"
#include "support/command_output.h"
#include "views/logic/reslice_histogram.h"
#include "volume/dicom_utility.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <wx/filename.h>

namespace {

// 600 frames of 512 x 512 sharing two images: even frames `even`, odd frames
// `odd`, so that a frame's parity says whether it was sampled.
void share_frames(long frames, long side, const cip_t &even, const cip_t &odd) {
  // Frames left from an earlier call would otherwise stay in front of the new ones.
  bufp->images.clear();
  for (long f = 0; f < frames; ++f)
    bufp->images.push_back(f % 2 ? odd : even);
  // build_volume_histogram is handed the buffer alone, so the frame count and the side are set in
  // the resources to match the images.
  res->RES_BUF_FRAMES->write(frames);
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
}

// Pixel (x, y) holds `sampled` at even columns and rows, `other` elsewhere.
template <class T> T *checkered(long side, T sampled, T other) {
  // The pixels lie row by row. The callers hand the array straight to a cip_t, as its first
  // argument for 8-bit data and its second for 16-bit data.
  T *p = new T[side * side];
  for (long y = 0; y < side; ++y)
    for (long x = 0; x < side; ++x)
      p[y * side + x] = x % 2 == 0 && y % 2 == 0 ? sampled : other;
  return p;
}

// One count for each 16-bit value, indexed by the value itself; whatever is not listed stays 0.
std::vector<uint64_t> counts_at(std::initializer_list<std::pair<long, uint64_t>> at) {
  std::vector<uint64_t> c(65536, 0);
  for (const auto &[v, n] : at)
    c[(size_t)v] = n;
  return c;
}

// Turns bins into a 16-bit histogram without any image buffer, so that the plot and gesture tests
// can choose the range of stored values directly.
volume_histogram stored_histogram(const histogram_counts &c) {
  volume_histogram h;
  h.sixteen_bit = true;
  h.histogram = log_scaled(c.bins);
  h.histogram_bins = (long)h.histogram.size();
  h.histogram_low = float(c.low);
  h.histogram_high = float(c.high);
  return h;
}

class histogram_test : public reslice_view_fixture {
protected:
  // The images and the DICOM header are global. A padding value or frames left behind would change
  // the histogram of the next test.
  void TearDown() override {
    bufp->images.clear();
    dicom_utility::dicom = dicom_t();
    reslice_view_fixture::TearDown();
  }
};

// The rows sit on both sides of the rounding: 449/300 is 1.497 and gives 1, 450/300 is 1.5 and
// gives 2, and 749/300 is 2.497 and gives 2. Small sizes round to 0, which would never advance a
// loop, and are raised to 1.
TEST(histogram_sampling, steps_are_the_size_over_300_rounded_and_at_least_1) {
  struct row {
    long frames, width, height;
    histogram_steps want;
  } rows[] = {
      {600, 512, 512, {2, 2, 2}},
      {449, 450, 150, {1, 2, 1}},
      {2, 10, 10, {1, 1, 1}},
      {1000, 2000, 749, {3, 7, 2}},
  };
  for (const row &r : rows) {
    const histogram_steps s = histogram_sampling(r.frames, r.width, r.height);
    EXPECT_EQ(s.frame, r.want.frame) << r.frames;
    EXPECT_EQ(s.column, r.want.column) << r.width;
    EXPECT_EQ(s.row, r.want.row) << r.height;
  }
}

TEST_F(histogram_test, six_hundred_frames_of_512_sample_every_second_frame_column_and_row) {
  // Every second column and row of 512 leaves 256 x 256 samples in a frame, and 300 of the 600
  // frames are sampled.
  constexpr long side = 512, frames = 600, per_frame = 256 * 256;
  {
    // The images are local to this block; the frames in the buffer keep them in use after it ends.
    const cip_t even(nullptr, checkered<unsigned short>(side, 1000, 1001), 0);
    const cip_t odd(nullptr, checkered<unsigned short>(side, 3000, 3000), 0);
    share_frames(frames, side, even, odd);
  }
  const std::vector<uint64_t> c16 = count_samples16(*bufp, frames, side, side);
  EXPECT_EQ(c16[1000], 300u * per_frame);
  // A count at 1001 would mean an odd column or row was read, a count at 3000 an odd frame.
  EXPECT_EQ(c16[1001], 0u);
  EXPECT_EQ(c16[3000], 0u);
  {
    // The same check for 8-bit data, with 7 on the sampled pixels, 8 between them and 9 in the odd
    // frames.
    const cip_t even(checkered<unsigned char>(side, 7, 8), nullptr, side * side);
    const cip_t odd(checkered<unsigned char>(side, 9, 9), nullptr, side * side);
    share_frames(frames, side, even, odd);
  }
  const std::vector<uint64_t> c8 = count_samples8(*bufp, frames, side, side);
  EXPECT_EQ(c8[7], 300u * per_frame);
  EXPECT_EQ(c8[8] + c8[9], 0u);
}

// With 20 frames of 40 x 40 the steps are all 1, so each pixel counts: 16000 zeros, 12000 of value
// 200 and 4000 of value 50.
TEST_F(histogram_test, eight_bit_data_has_256_bins_without_bin_0_labels_1_and_255_and_no_window_handles) {
  {
    const cip_t even(checkered<unsigned char>(40, 0, 200), nullptr, 1600);
    const cip_t odd(checkered<unsigned char>(40, 50, 0), nullptr, 1600);
    share_frames(20, 40, even, odd);
  }
  res->RES_BUF_DICOM->write(false);
  const volume_histogram h = build_volume_histogram(*bufp);
  ASSERT_EQ(h.histogram_bins, 256);
  EXPECT_FALSE(h.sixteen_bit);
  // Zeros are half of the samples, yet their bin stays empty.
  EXPECT_EQ(h.histogram[0], 0.0f);
  EXPECT_GT(h.histogram[200], 0.9f);
  // The zeros must be dropped before the maximum is taken. Against 12000 the 4000 samples scale to
  // 1 + log10(1/3) / 5 = 0.905; against 16000 they would reach 0.88 and fail.
  EXPECT_GT(h.histogram[50], 0.9f);
  EXPECT_EQ(h.histogram_low, 1.0f);
  EXPECT_EQ(h.histogram_high, 255.0f);

  volume_object rows[3];
  rows[0].enabled = true;
  rows[0].level = 128;
  rows[0].opacity = 51;
  rows[1].level = 10; // disabled
  // The plot keeps 62 pixels free on the left, 26 below and 10 on the other two sides: 400 - 72 =
  // 328 and 300 - 36 = 264.
  const histogram_plot p = histogram_plot_of(h, current_window(), 16, 400, 300);
  EXPECT_EQ(p.x0, 62);
  EXPECT_EQ(p.y0, 26);
  EXPECT_EQ(p.width, 328);
  EXPECT_EQ(p.height, 264);
  // Handles 0 and 1 are the window's low and high edge, handle 2 + i belongs to row i. A scale of
  // 0 marks a handle as absent: both window edges here, and the disabled row 1.
  const histogram_handles hd = handles_of(p, current_window(), rows, 3);
  EXPECT_EQ(hd.handle_scales[0].first, 0);
  EXPECT_EQ(hd.handle_scales[1].first, 0);
  EXPECT_EQ(hd.handle_scales[3].first, 0);
  EXPECT_DOUBLE_EQ(hd.handles[2].x, p.x0 + p.width * 128.0 / 255);
  EXPECT_DOUBLE_EQ(hd.handles[2].y, p.y0 + p.height * 51.0 / 255);
  // The scales are value units per pixel, here 255/328 across, so a drag in pixels multiplied by
  // them gives the change in level and opacity.
  EXPECT_DOUBLE_EQ(hd.handle_scales[2].first, 255.0 / p.width);
  EXPECT_DOUBLE_EQ(hd.handle_scales[2].second, 255.0 / p.height);

  const histogram_marks m = histogram_marks_of(h, p, hd, rows, 3, "HU", false);
  ASSERT_EQ(m.labels.size(), 4u);
  EXPECT_EQ(m.labels[0].text, "HU");
  EXPECT_EQ(m.labels[1].text, "Frequency");
  EXPECT_EQ(m.labels[2].text, "1");
  EXPECT_EQ(m.labels[3].text, "255");
  // The label is right-aligned by an estimated width, font size times characters over 2.7: 48 /
  // 2.7 cut to 17 pixels, then 10 pixels of margin.
  EXPECT_DOUBLE_EQ(m.labels[3].at.x, p.x0 + p.width - (int)(16 * 3 / 2.7) - 10);
  ASSERT_EQ(m.rows.size(), 1u);
  EXPECT_DOUBLE_EQ(m.rows[0].a.x, p.x0 + p.width * 128.0 / 255);
  // Points are drawn for present handles, and the one enabled row has the one handle here.
  EXPECT_EQ(m.points.size(), 1u);
  // The window is the whole plot; the bars run from the left end to the right.
  EXPECT_DOUBLE_EQ(m.window_from.x, p.x0);
  EXPECT_DOUBLE_EQ(m.window_to.x, p.x0 + p.width);
  ASSERT_EQ(m.bars.size(), 256u);
  EXPECT_DOUBLE_EQ(m.bars[255].x, p.x0 + p.width);
  EXPECT_EQ(m.text, (rgba_f{1, 1, 1, 1}));
  // The last flag turns the text from white to black; the rest of the call is the same.
  EXPECT_EQ(histogram_marks_of(h, p, hd, rows, 3, "HU", true).text, (rgba_f{0, 0, 0, 1}));
}

// The bin width is the smallest that needs no more than 1000 bins. For 1000 to 3000 there are 2001
// values: two a bin would need 1001 bins, so three are taken, which makes 667. Values at or below
// the padding do not set the range, and when nothing lies above it the whole range 0 to 65535 is
// used.
TEST(histogram_bins, ranges_and_bin_counts_of_stored_values) {
  struct row {
    const char *what;
    std::vector<uint64_t> counts;
    unsigned short padding;
    long low, high, per_bin, bins;
  } rows[] = {
      {"counts at 1000..3000", counts_at({{1000, 5}, {2000, 1}, {3000, 2}}), 0, 1000, 3000, 3, 667},
      {"65535 present", counts_at({{500, 9}, {65535, 1}}), 0, 500, 65535, 66, 986},
      {"padding 65535", counts_at({{1000, 4}, {2000, 1}}), 65535, 0, 65535, 66, 993},
      {"nothing above the padding", counts_at({{100, 4}}), 100, 0, 65535, 66, 993},
      {"no counts at all", counts_at({}), 0, 0, 65535, 66, 993},
      {"values at the padding left out", counts_at({{0, 99}, {1, 2}, {2001, 3}}), 1, 2001, 2001, 1, 1},
  };
  for (const row &r : rows) {
    const histogram_counts c = bins_of_stored(r.counts, r.padding);
    EXPECT_EQ(c.low, r.low) << r.what;
    EXPECT_EQ(c.high, r.high) << r.what;
    EXPECT_EQ(c.values_per_bin, r.per_bin) << r.what;
    EXPECT_EQ((long)c.bins.size(), r.bins) << r.what;
  }
  // Bins gather g values each; the last of the whole range holds 64.
  const histogram_counts a = bins_of_stored(counts_at({{1000, 5}, {1002, 7}, {1003, 1}, {3000, 2}}), 0);
  // Bin 0 covers 1000 to 1002 and adds 5 and 7; 1003 opens bin 1; 3000 falls in bin 2000 / 3 =
  // 666.
  EXPECT_EQ(a.bins[0], 12);
  EXPECT_EQ(a.bins[1], 1);
  EXPECT_EQ(a.bins[666], 2);
  const histogram_counts w = bins_of_stored(counts_at({{65471, 1}, {65472, 2}, {65535, 3}}), 65535);
  // Bin 992 starts at 992 * 66 = 65472, so 65471 is the last value of bin 991, and the 2 and 3
  // counts share the last bin. It would be easy to lose this short bin by rounding the number of
  // bins down.
  EXPECT_EQ(w.bins[991], 1);
  EXPECT_EQ(w.bins[992], 5);
}

// A count b becomes 1 + log10(b / max + 1e-5) / 5. An empty bin gives exactly 0, a count of 1 in
// 100000 about 0.06, and the highest bin slightly more than 1, so callers must not assume 1 as a
// strict limit.
TEST(histogram_bins, log_scaling_spans_five_decades_and_leaves_empty_histograms_flat) {
  const std::vector<float> s = log_scaled({0, 1, 10, 100000});
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_NEAR(s[1], 1 + std::log10(1e-5 + 1e-5) / 5, 1e-6);
  EXPECT_NEAR(s[3], 1 + std::log10(1 + 1e-5) / 5, 1e-7);
  EXPECT_GT(s[3], 1.0f);
  // With no counts the maximum is 0 and the division would give NaN; the result must be zeros
  // instead.
  for (float b : log_scaled({0, 0, 0}))
    EXPECT_EQ(b, 0.0f);
}

// A CT-like phantom: air (stored 24) outside a body of soft tissue with a bone
// ring and noise, 1024 added to the units.
std::vector<unsigned short> phantom(long frames, long rows, long cols) {
  std::vector<unsigned short> v((size_t)(frames * rows * cols));
  // A fixed seed makes the noise the same in each run. The unsigned arithmetic wraps, which is
  // well defined.
  unsigned seed = 7;
  for (long f = 0; f < frames; ++f)
    for (long y = 0; y < rows; ++y)
      for (long x = 0; x < cols; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // The distance from the middle, scaled by each half side, so that the body is an ellipse
        // filling the frame whatever its shape.
        const double r = std::hypot((x - cols / 2.0) / (cols / 2.0), (y - rows / 2.0) / (rows / 2.0));
        // Air is -1000, the ring 600 to 635 over the eight frames used below, and the tissue 0 to
        // 80. Stored with 1024 added these become 24, 1624 to 1659 and 1024 to 1104.
        const double hu = r > 0.9 ? -1000 : r > 0.7 ? 600 + 5 * f : 40 + (double)((seed >> 16) % 81) - 40;
        v[(size_t)((f * rows + y) * cols + x)] = (unsigned short)(hu + 1024);
      }
  return v;
}

// An independent reference: the same voxels go to the buffer and, as raw 16-bit values, to a
// Python script, and both histograms must agree. Of the three sizes it is the 750 columns that are
// subsampled, so a wrong column step shows.
TEST_F(histogram_test, the_bins_equal_numpys_on_the_same_samples_after_log_scaling) {
  constexpr long frames = 8, rows = 40, cols = 750; // every third column
  const std::vector<unsigned short> v = phantom(frames, rows, cols);
  const std::string raw = (wxFileName::CreateTempFileName("kel_hist")).ToStdString();
  std::ofstream(raw, std::ios::binary).write((const char *)v.data(), (std::streamsize)(v.size() * 2));
  bufp->images.clear();
  for (long f = 0; f < frames; ++f) {
    auto *p = new unsigned short[rows * cols];
    std::copy(v.begin() + f * rows * cols, v.begin() + (f + 1) * rows * cols, p);
    // Each frame gets its own copy of its slice of the phantom; the vector stays the single source
    // for both sides.
    bufp->images.push_back(cip_t(nullptr, p, 0));
  }
  res->RES_BUF_FRAMES->write(frames);
  res->RES_BUF_WIDTH->write(cols);
  res->RES_BUF_HEIGHT->write(rows);
  res->RES_BUF_DICOM->write(true);
  // Air equals the padding, so it is left out and the range starts in the tissue. The last
  // argument of the command must be this same value.
  dicom_utility::dicom.padding = 24; // the air
  const volume_histogram h = build_volume_histogram(*bufp);

  const std::string command = "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/views/histogram_reference.py " + raw + " " +
                              std::to_string(frames) + " " + std::to_string(rows) + " " + std::to_string(cols) + " 24";
  int status = 0;
  const std::string text = command_output(command, &status);
  // The script's output is the failure message, and the test stops here since the numbers below
  // could not be read.
  ASSERT_EQ(status, 0) << text;
  std::remove(raw.c_str());
  std::istringstream in(text);
  long lo = 0, hi = 0, n = 0;
  // The script prints the lowest value, the highest value and the number of bins, then one scaled
  // height for each bin.
  ASSERT_TRUE(in >> lo >> hi >> n);
  EXPECT_EQ(h.histogram_low, lo);
  EXPECT_EQ(h.histogram_high, hi);
  // An assertion rather than an expectation, because the loop indexes the histogram up to the
  // script's count.
  ASSERT_EQ(h.histogram_bins, n);
  ASSERT_GT(n, 100);
  for (long i = 0; i < n; ++i) {
    double want = 0;
    ASSERT_TRUE(in >> want);
    EXPECT_NEAR(h.histogram[(size_t)i], want, 1e-6) << i;
  }
}

// An empty function stands for no text measure, in which case widths come from the formula.
TEST(histogram_plot, a_wide_font_widens_the_left_margin_and_places_the_high_end_by_its_width) {
  const volume_histogram h = stored_histogram(bins_of_stored(counts_at({{1, 1}, {4095, 1}}), 0));
  // Centre, width, slope and intercept: stored 1 to 4095 is shown as -1023 to 3071.
  const window_values w{40, 400, 1, -1024};
  // "Frequency" is 9 characters, the high end "3071" 4.
  const auto twelve_each = [](const wxString &t) { return 12 * int(t.length()); };
  const auto four_each = [](const wxString &t) { return 4 * int(t.length()); };
  const struct {
    const char *what;
    std::function<int(const wxString &)> text_width;
    int x0;
    int high_w;
  } cases[] = {{"no measure: the formula", {}, 62, (int)(16 * 4 / 2.7)},
               {"narrow font: the formula's margin", four_each, 62, 16},
               {"wide font", twelve_each, 128, 48}};
  // The margin is the larger of the formula's 62 and the measured word plus 10 pixels on each
  // side. At 12 pixels a character that is 108 + 20 = 128; at 4 it is 56, so 62 stays.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const histogram_plot p = histogram_plot_of(h, w, 16, 400, 300, c.text_width);
    EXPECT_EQ(p.x0, c.x0);
    EXPECT_EQ(p.width, 400 - c.x0 - 10);
    const histogram_marks m =
        histogram_marks_of(h, p, handles_of(p, w, nullptr, 0), nullptr, 0, "HU", false, c.text_width);
    ASSERT_EQ(m.labels[3].text, "3071");
    EXPECT_DOUBLE_EQ(m.labels[3].at.x, p.x0 + p.width - c.high_w - 10);
    // The label starts at 10 and must end at least 10 pixels before the plot.
    if (c.text_width) EXPECT_LE(10 + c.text_width("Frequency"), p.x0 - 10);
  }
}

// One bin has no spacing to its neighbour, and its low and high value are equal, so a plain
// division by either would not be finite. The bin is drawn as two points of the same height, one
// at each end.
TEST(histogram_plot, a_single_bin_draws_flat_across_the_plot) {
  volume_histogram h = stored_histogram(bins_of_stored(counts_at({{2001, 3}}), 0));
  ASSERT_EQ(h.histogram_bins, 1);
  const window_values w{40, 400, 1, -1024};
  const histogram_plot p = histogram_plot_of(h, w, 16, 400, 300);
  const histogram_marks m = histogram_marks_of(h, p, handles_of(p, w, nullptr, 0), nullptr, 0, "HU", false);
  ASSERT_EQ(m.bars.size(), 2u);
  EXPECT_DOUBLE_EQ(m.bars[0].x, p.x0);
  EXPECT_DOUBLE_EQ(m.bars[1].x, p.x0 + p.width);
  EXPECT_DOUBLE_EQ(m.bars[0].y, m.bars[1].y);
  EXPECT_TRUE(std::isfinite(m.window_from.x) && std::isfinite(m.window_to.x));
}

// x_of takes a position within the window, 0 for its low edge and 1 for its high edge, and gives
// the pixel on the value axis: 62 + 328 * 863 / 4094 is about 131 for the low edge, and about 163
// for the high one.
TEST(histogram_plot, sixteen_bit_axis_places_the_window_and_its_handles_by_value) {
  // Stored 1..4095 shown as -1023..3071 through a window 40 +/- 200.
  const volume_histogram h = stored_histogram(bins_of_stored(counts_at({{1, 1}, {4095, 1}}), 0));
  const window_values w{40, 400, 1, -1024};
  const histogram_plot p = histogram_plot_of(h, w, 16, 400, 300);
  EXPECT_DOUBLE_EQ(p.v_lo, -1023);
  EXPECT_DOUBLE_EQ(p.v_hi, 3071);
  // The window's edges at -160 and 240 along the value axis.
  EXPECT_NEAR(p.x_of(0), p.x0 + p.width * (-160 + 1023) / 4094.0, 1e-9);
  EXPECT_NEAR(p.x_of(1), p.x0 + p.width * (240 + 1023) / 4094.0, 1e-9);
  const histogram_handles hd = handles_of(p, w, nullptr, 0);
  EXPECT_NEAR(hd.handle_scales[0].first, 4094.0 / p.width, 1e-9); // units per pixel
  // A window edge has no vertical value, so its vertical scale is 0 although the handle is
  // present; it is the pair of zeros that means absent.
  EXPECT_EQ(hd.handle_scales[0].second, 0);
  EXPECT_DOUBLE_EQ(hd.handles[1].y, p.y0 + p.height / 2.0);
  const histogram_marks m = histogram_marks_of(h, p, hd, nullptr, 0, "HU", false);
  EXPECT_EQ(m.labels[2].text, "-1023");
  EXPECT_EQ(m.labels[3].text, "3071");
  EXPECT_EQ(m.points.size(), 2u);
  // Bins left of the window take map entry 0, right of it 255.
  EXPECT_EQ(histogram_colour_entry(m.bars.front().t), 0);
  EXPECT_EQ(histogram_colour_entry(m.bars.back().t), 255);
  // 0.5 * 255 is 127.5, cut to 127 and not rounded up. Positions outside 0 to 1 are held at the
  // ends of the map.
  EXPECT_EQ(histogram_colour_entry(0.5), 127);
}

// Handle 1 is farther from the first point than handles 2 and 3, 1.41 pixels against 1, and still
// wins: the order decides, not the distance. Handle 0 lies on the same spot as 1 but has no scale,
// so it is passed over.
TEST(histogram_handles, the_lower_index_wins_and_absent_handles_are_never_hit) {
  histogram_handles h;
  h.handles[1] = vertex2d(100, 100);
  h.handles[2] = vertex2d(101, 100);
  h.handles[3] = vertex2d(101, 100);
  h.handles[0] = vertex2d(100, 100); // absent
  for (int i : {1, 2, 3})
    h.handle_scales[(size_t)i] = {1, 1};
  EXPECT_EQ(hit_handle(h, vertex2d(101, 101), 5), 1);
  // Clearing the scale removes handle 1, and the next index takes its place.
  h.handle_scales[1] = {};
  EXPECT_EQ(hit_handle(h, vertex2d(101, 101), 5), 2);
  EXPECT_EQ(hit_handle(h, vertex2d(110, 100), 5), 2);  // 9 pixels: within twice the sensitivity
  EXPECT_EQ(hit_handle(h, vertex2d(112, 100), 5), -1); // 11 pixels: beyond
}

// Clipping cuts both edges to the data. For centre -1000 and width 100 the edges -1050 and -950
// become -1023 and -950, which gives centre -986.5 and width 73. Data with a single value still
// gets a width of 1.
TEST(histogram_window, clipping_and_edge_drags_keep_a_window_of_at_least_1) {
  struct clip {
    double centre, width, lo, hi;
    bool changed;
    double want_centre, want_width;
  } clips[] = {
      {40, 400, -1023, 3071, false, 0, 0},
      {40, 10000, -1023, 3071, true, 1024, 4094},
      {-1000, 100, -1023, 3071, true, -986.5, 73},
      {9000, 100, -1023, 3071, true, 1024, 4094}, // beside the data: its whole range
      {5, 100, 7, 7, true, 7, 1},
  };
  for (const clip &c : clips) {
    const window_clip w = clipped_window(c.centre, c.width, c.lo, c.hi);
    EXPECT_EQ(w.changed, c.changed) << c.centre << " " << c.width;
    // When nothing changed, the table gives no centre and width to compare.
    if (!c.changed) continue;
    EXPECT_DOUBLE_EQ(w.centre, c.want_centre) << c.centre << " " << c.width;
    EXPECT_DOUBLE_EQ(w.width, c.want_width) << c.centre << " " << c.width;
  }
  struct drag {
    int handle;
    double dx, centre, width, want_centre, want_width;
  } drags[] = {
      {0, 10, 40, 400, 45, 390},    {0, -10, 40, 400, 35, 410},     {1, 10, 40, 400, 45, 410},
      {0, 1000, 40, 400, 239.5, 1}, {1, -1000, 40, 400, -159.5, 1},
  };
  for (const drag &d : drags) {
    // One edge moves and the other stays: -160 dragged by 10 gives -150 to 240, centre 45 and
    // width 390. Dragged by 1000 the low edge stops 1 short of the high one, at 239, giving centre
    // 239.5.
    const window_clip w = dragged_window(d.handle, d.dx, d.centre, d.width);
    EXPECT_DOUBLE_EQ(w.centre, d.want_centre) << d.handle << " " << d.dx;
    EXPECT_DOUBLE_EQ(w.width, d.want_width) << d.handle << " " << d.dx;
  }
}

TEST(histogram_rows, a_row_dragged_beyond_the_plot_stays_within_0_and_255) {
  volume_object row;
  row.level = 100;
  row.opacity = 100;
  drag_row(row, 10.4, -20.6);
  EXPECT_EQ(row.level, 110);
  EXPECT_EQ(row.opacity, 79);
  drag_row(row, 1e6, 1e6);
  EXPECT_EQ(row.level, 255);
  EXPECT_EQ(row.opacity, 255);
  drag_row(row, -1e6, -1e6);
  EXPECT_EQ(row.level, 0);
  EXPECT_EQ(row.opacity, 0);
}

// The gesture through the view's mouse handler, on the Volume page with the
// Drag tool.
class histogram_gesture_test : public histogram_test {
protected:
  reslice_host host;
  std::unique_ptr<reslice_model> view;
  std::unique_ptr<reslice_interaction> mouse;
  histogram_editor editor;
  histogram_plot plot;

  // Sets the state in which a press reaches the histogram, then builds view, interaction and
  // editor in that order, as each is made from or connected to the one before it.
  void SetUp() override {
    histogram_test::SetUp();
    res->RES_CURRENT_VISUAL_PAGE->write(3);
    res->RES_TOOL->write(tool_selection_t(0));
    res->RES_DICOM_HUM->write(1);
    res->RES_DICOM_HUB->write(-1024);
    res->RES_DICOM_WIN_CENTRE->write(40);
    res->RES_DICOM_WIN_WIDTH->write(400);
    res->RES_MOUSE_SENSITIVITY->write(5);
    view = std::make_unique<reslice_model>(port, reslice_view_role::centre);
    view->do_size(400, 300);
    mouse = std::make_unique<reslice_interaction>(*view, host);
    editor.connect(*mouse);
    editor.data = stored_histogram(bins_of_stored(counts_at({{1, 1}, {4095, 1}}), 0));
    // read returns a pointer into the resource's own rows, so writing through it changes the
    // document directly, and the tests later see a drag and its undo through the same pointer.
    volume_object *rows = res->RES_VOLUME->read(nullptr);
    for (int i = 0; i < res_volume_rows; ++i)
      rows[i] = volume_object();
    // Two enabled rows with equal level and opacity put handles 2 and 3 on the same pixel, for the
    // test of overlapping handles.
    rows[0].enabled = rows[1].enabled = true;
    rows[0].level = rows[1].level = 100;
    rows[0].opacity = rows[1].opacity = 128;
    draw();
  }
  // What a paint stores: the handles where they are drawn.
  void draw() {
    // The window is taken from the editor, which returns the dragged window during a drag and
    // otherwise the document's. After a change to the window the tests call draw again, since a
    // press is matched against the stored handles.
    const window_values w = editor.shown_window();
    plot = histogram_plot_of(editor.data, w, 16, view->window_width, view->window_height);
    editor.drawn = handles_of(plot, w, res->RES_VOLUME->read(nullptr), res_volume_rows);
  }
  // The plot counts y from the bottom and mouse events from the top, so y is turned over here. A
  // motion carries no button of its own but has the left one held; a release names the left button
  // but no longer holds it.
  mouse_input at(mouse_kind k, double x, double y_up) const {
    mouse_input e;
    e.kind = k;
    e.button = k == mouse_kind::motion ? no_button : left_button;
    e.left = k != mouse_kind::release;
    e.x = (int)std::lround(x);
    e.y = (int)std::lround(view->window_height - y_up);
    return e;
  }
  vertex2d handle(int i) const { return editor.drawn.handles[(size_t)i]; }
};

TEST_F(histogram_gesture_test, a_press_pulls_a_window_wider_than_the_data_back_to_its_range) {
  // Between the handles, far from every one: no drag, the window inside the data.
  const vertex2d free_spot(plot.x0 + plot.width - 2, plot.y0 + 2);
  // The window -160 to 240 lies inside -1023 to 3071, so the press has nothing to clip.
  mouse->on_mouse(at(mouse_kind::press, free_spot.x, free_spot.y));
  EXPECT_FALSE(mouse->handle_dragging);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 40);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 400);
  mouse->on_mouse(at(mouse_kind::release, free_spot.x, free_spot.y));
  // 40 +/- 5000 reaches past the data on both sides and is cut to -1023 to 3071, that is centre
  // 1024 and width 4094.
  res->RES_DICOM_WIN_WIDTH->write(10000);
  draw();
  mouse->on_mouse(at(mouse_kind::press, free_spot.x, free_spot.y));
  EXPECT_FALSE(mouse->handle_dragging);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 1024);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 4094);
  // Label data keeps its window.
  res->RES_CMAP_LABELS->write(true);
  // The same width as before, so the label setting alone accounts for the different outcome.
  res->RES_DICOM_WIN_WIDTH->write(10000);
  mouse->on_mouse(at(mouse_kind::press, free_spot.x, free_spot.y));
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 10000);
}

TEST_F(histogram_gesture_test, dragging_handle_0_moves_the_low_edge_in_one_undo_step) {
  base_res_t::enable_undo();
  // Earlier writes may already be on the list, so steps are counted from here.
  const size_t steps = base_res_t::undo_list.size();
  const double scale = editor.drawn.handle_scales[0].first;
  const vertex2d h0 = handle(0);
  mouse->on_mouse(at(mouse_kind::press, h0.x, h0.y));
  ASSERT_TRUE(mouse->handle_dragging);
  EXPECT_EQ(editor.drag_handle, 0);
  // The handle lies at a fraction of a pixel but events carry whole ones. Motions are therefore
  // measured from the pixel where the press was recorded.
  const int x0 = mouse->drag_start_x;
  mouse->on_mouse(at(mouse_kind::motion, x0 + 5, h0.y));
  // A window drag counts from its start: the second motion makes it 12 pixels in all, not 5 + 12.
  // The 30 pixels upwards have no effect.
  mouse->on_mouse(at(mouse_kind::motion, x0 + 12, h0.y + 30));
  // While dragging the window is the drag's, not yet the document's.
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 40);
  EXPECT_EQ(base_res_t::undo_list.size(), steps);
  EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value);
  // At 4094/328, about 12.48 units a pixel, 12 pixels are about 149.8 units: the centre goes to
  // about 114.9 and the width to about 250.2.
  const double dx = 12 * scale;
  EXPECT_NEAR(editor.shown_window().centre, 40 + dx / 2, 1e-9);
  mouse->on_mouse(at(mouse_kind::release, x0 + 12, h0.y + 30));
  EXPECT_FALSE(mouse->handle_dragging);
  EXPECT_NEAR(res->RES_DICOM_WIN_CENTRE->value, 40 + dx / 2, 1e-9);
  EXPECT_NEAR(res->RES_DICOM_WIN_WIDTH->value, 400 - dx, 1e-9);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
  // Centre and width are two resources, but the release must write them as a single step, so that
  // one undo brings back both.
  EXPECT_EQ(base_res_t::undo_list.size(), steps + 1);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 40);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 400);
}

// 300 pixels are about 3744 units, far more than the window's 400, so the low edge runs into the
// limit just below the high edge at 240.
TEST_F(histogram_gesture_test, a_window_edge_dragged_past_the_other_leaves_a_width_of_1) {
  const vertex2d h0 = handle(0);
  mouse->on_mouse(at(mouse_kind::press, h0.x, h0.y));
  mouse->on_mouse(at(mouse_kind::motion, h0.x + 300, h0.y));
  mouse->on_mouse(at(mouse_kind::release, h0.x + 300, h0.y));
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_WIDTH->value, 1);
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_CENTRE->value + 0.5, 240); // the high edge stayed
}

TEST_F(histogram_gesture_test, overlapping_row_handles_drag_the_lower_row_in_one_undo_step) {
  base_res_t::enable_undo();
  const size_t steps = base_res_t::undo_list.size();
  volume_object *rows = res->RES_VOLUME->read(nullptr);
  const vertex2d h = handle(2);
  // The premise of the test: both handles are on the same spot, so the index has to decide.
  ASSERT_EQ(h.x, handle(3).x);
  const handle_scale s = editor.drawn.handle_scales[2];
  mouse->on_mouse(at(mouse_kind::press, h.x, h.y));
  ASSERT_EQ(editor.drag_handle, 2);
  const int x = mouse->drag_start_x, y = mouse->drag_start_y;
  // Ten small motions instead of one long one, to see that they add up and still make one undo
  // step. drag_start_y counts from the top, so it is turned over before the 3 pixels a step are
  // added upwards.
  for (int k = 1; k <= 10; ++k)
    mouse->on_mouse(at(mouse_kind::motion, x + 2 * k, view->window_height - y + 3 * k));
  EXPECT_EQ(base_res_t::undo_list.size(), steps);
  // Unlike the window, a row changes in the document while the drag is going on; the undo step is
  // made at the release.
  EXPECT_GT(rows[0].level, 100);
  EXPECT_GT(rows[0].opacity, 128);
  EXPECT_EQ(rows[1].level, 100); // the higher row stays
  // Changing a row by hand means that the rows no longer match the chosen map, and the host is
  // told so.
  EXPECT_GT(host.map_choice_resets, 0);
  mouse->on_mouse(at(mouse_kind::release, x + 20, view->window_height - y + 30));
  EXPECT_EQ(base_res_t::undo_list.size(), steps + 1);
  // 20 pixels at 255/328 are about 15.5 levels. Each of the ten motions may round by up to 0.5,
  // hence the tolerance of 5.
  EXPECT_NEAR(rows[0].level, 100 + 20 * s.first, 10 * 0.5 + 1e-9);
  ASSERT_TRUE(base_res_t::undo());
  // The undo goes back to the values before the press, not to those before the last motion.
  EXPECT_EQ(rows[0].level, 100);
  EXPECT_EQ(rows[0].opacity, 128);
}

// Both limits are reached within one drag: after the row has stopped at 255 it must still follow
// the pointer back, down to 0.
TEST_F(histogram_gesture_test, a_row_dragged_beyond_the_plot_keeps_level_and_opacity_in_range) {
  volume_object *rows = res->RES_VOLUME->read(nullptr);
  const vertex2d h = handle(2);
  mouse->on_mouse(at(mouse_kind::press, h.x, h.y));
  mouse->on_mouse(at(mouse_kind::motion, h.x + 5000, h.y + 5000));
  EXPECT_EQ(rows[0].level, 255);
  EXPECT_EQ(rows[0].opacity, 255);
  mouse->on_mouse(at(mouse_kind::motion, h.x - 5000, h.y - 5000));
  EXPECT_EQ(rows[0].level, 0);
  EXPECT_EQ(rows[0].opacity, 0);
  mouse->on_mouse(at(mouse_kind::release, h.x - 5000, h.y - 5000));
}

} // namespace
