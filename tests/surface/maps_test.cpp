// Chamfer distance maps against scipy's Euclidean distance transform, the
// distance lookup outside maps and on cover slices, and ridge peaks.

#include "surface/distance_maps.h"
#include "surface/surface_interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<double>> read_grid(const std::string &name) {
  std::ifstream in(std::string(KEL_TEST_DATA) + "/surface/" + name);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<double> row;
    size_t pos = 0;
    while (pos < line.size()) {
      size_t used = 0;
      row.push_back(std::stod(line.substr(pos), &used));
      pos += used;
      while (pos < line.size() && line[pos] == ' ')
        ++pos;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(chamfer_map, follows_the_euclidean_distance_of_a_filled_square) {
  const auto mask = read_grid("square_mask.txt"), edt = read_grid("square_edt.txt");
  ASSERT_EQ(mask.size(), 32u);
  int r0 = 99, r1 = -1, c0 = 99, c1 = -1;
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c)
      if (mask[r][c] > 0) r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
  contour square;
  square.closed = true;
  square.vertices = {{double(c0), double(r0)}, {c1 + 1.0, double(r0)}, {c1 + 1.0, r1 + 1.0}, {double(c0), r1 + 1.0}};
  contour_set set;
  set.contours = {square};
  auto region = set.region(3, false);
  ASSERT_TRUE(region);
  const int w = set.width, h = set.height;
  auto map = chamfer_map(region.get(), w, h);
  auto at = [&](int r, int c) { return int(map[size_t(r) * w + c]); };
  int compared = 0;
  for (int r = 1; r < h - 1; ++r)
    for (int c = 1; c < w - 1; ++c) {
      const int fr = r + set.top, fc = c + set.left;
      const int v = at(r, c);
      if (fr < 0 || fr >= 32 || fc < 0 || fc >= 32 || std::abs(v) <= 12) continue;
      const double truth = 12 * edt[fr][fc];
      EXPECT_NEAR(v, truth, 0.09 * std::fabs(truth) + 12) << "row " << fr << " column " << fc;
      EXPECT_EQ(v > 0, mask[fr][fc] > 0);
      ++compared;
    }
  EXPECT_GT(compared, 300);
  // Axial steps of 12 into the square along its middle row, diagonal steps of
  // 17 outward from a corner.
  const int mid = (r0 + r1) / 2 - set.top, left = c0 - set.left, top = r0 - set.top;
  for (int k = 2; k < 6; ++k)
    EXPECT_EQ(at(mid, left + k + 1) - at(mid, left + k), 12);
  for (int k = 1; top - 1 - k >= 1; ++k)
    EXPECT_EQ(at(top - 1 - k, left - 1 - k) - at(top - k, left - k), -17);
  // Outside, values fall by 12 toward the border and the border ends 12 below its neighbours.
  EXPECT_EQ(at(mid, 1) - at(mid, 0), 12);
  EXPECT_EQ(at(0, w / 2), at(1, w / 2) - 12);
}

// A 10 x 10 map at frame pixel (10, 20) whose column 1 holds -60, but -24 in row 5.
struct border_map {
  contour_set set;
  image_slice_t slice;
  border_map(int row5) {
    set.left = 10, set.top = 20, set.width = 10, set.height = 10;
    slice.contours = &set;
    slice.map = std::make_unique<int16_t[]>(100);
    for (int i = 0; i < 100; ++i)
      slice.map[i] = -60;
    slice.map[5 * 10 + 1] = static_cast<int16_t>(row5);
  }
};

struct lookup_case {
  const char *what;
  int row5;
  double x, y;
  int expected;
};

class outside_lookup : public ::testing::TestWithParam<lookup_case> {};

TEST_P(outside_lookup, estimates_from_the_border) {
  border_map m(GetParam().row5);
  double x = GetParam().x, y = GetParam().y;
  EXPECT_EQ(slice_distance(m.slice, x, y, 0, 0, true), GetParam().expected) << GetParam().what;
  EXPECT_EQ(x, GetParam().x);
  EXPECT_EQ(y, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(cases, outside_lookup,
                         ::testing::Values(lookup_case{"left of the map, level with -24", -24, 9.5, 25.0, -672},
                                           lookup_case{"an estimate inside counts as one pixel in", 100, 9.5, 25.0,
                                                       192},
                                           lookup_case{"inside the map", -24, 11.0, 25.0, -24 * 16}));

TEST(distance_lookup, a_cover_slice_is_outside_by_a_quarter_of_its_bounds) {
  image_slice_t cover;
  cover.x_min = 0, cover.x_max = 40, cover.y_min = 0, cover.y_max = 60;
  EXPECT_EQ(slice_distance(cover, 5.0, 5.0), -1920);
  cover.x_max = 4000, cover.y_max = 4000;
  EXPECT_EQ(slice_distance(cover, 5.0, 5.0), -32700);
}

// A map with one inside ridge along its middle row: a strip of depth 126.
std::vector<int16_t> strip(int w, int h) {
  std::vector<int16_t> m(size_t(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      m[size_t(r) * w + c] = static_cast<int16_t>(12 * (h / 2 - std::abs(r - h / 2)) + 6);
  return m;
}

TEST(peaks, thin_the_ridge_from_its_first_pixel) {
  const auto m = strip(30, 21);
  const auto found = find_peaks(m.data(), 30, 21);
  ASSERT_EQ(found.size(), 6u);
  // Equal depths: the earliest is picked first and suppresses its ridge
  // within (126 - 63) / 12 = 5 pixels, exclusive.
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].y, 10);
    EXPECT_EQ(found[i].x, 2 + 5 * int(i));
    EXPECT_EQ(found[i].d, 126);
    EXPECT_EQ(found[i].flag, 0);
  }
}

TEST(peaks, need_five_rows) {
  const auto m = strip(30, 4);
  EXPECT_TRUE(find_peaks(m.data(), 30, 4).empty());
}

class peak_matching : public ::testing::Test {
protected:
  surface_interp s{1, 0, 0, false, 0, nullptr, from_mesh, -1};
  image_slice_t a, b;
  void SetUp() override {
    s.xscale = s.yscale = 0.02;
    b.frame_matrix.forward(0, 0, 0.1);
    for (image_slice_t *sl : {&a, &b}) {
      sl->x_min = sl->x_max = sl->y_min = sl->y_max = 0; // cover lookups give 0
      sl->peak_count = 1;
      sl->peaks = std::make_unique<peak_t[]>(1);
      sl->peak_vectors = std::make_unique<vertex2d[]>(1);
      sl->peaks[0] = {10, 10, 0, 0};
    }
  }
};

TEST_F(peak_matching, inside_and_outside_peaks_never_match) {
  a.peaks[0].d = 100;
  b.peaks[0].d = -100;
  s.peak_overlap(&a, &b);
  EXPECT_EQ(a.peaks[0].flag, 0);
  EXPECT_EQ(b.peaks[0].flag, 0);
}

TEST_F(peak_matching, peaks_on_one_side_match_and_share_a_vector) {
  a.peaks[0].d = 100;
  b.peaks[0] = {13, 10, 90, 0};
  s.peak_overlap(&a, &b);
  EXPECT_EQ(a.peaks[0].flag, 1);
  EXPECT_EQ(b.peaks[0].flag, 1);
  EXPECT_NEAR(a.peak_vectors[0].x, 3.0, 1e-9);
  EXPECT_NEAR(b.peak_vectors[0].x, 3.0, 1e-9);
  a.peaks[0].d = b.peaks[0].d = -100;
  s.peak_overlap(&a, &b);
  EXPECT_EQ(a.peaks[0].flag, -1);
}

TEST_F(peak_matching, a_distance_equal_to_the_depth_does_not_match) {
  // At one place: HA = -36, HB = 0, so H = 0 equals the second depth.
  a.peaks[0].d = 36;
  b.peaks[0] = {10, 10, 0, 0};
  b.peaks[0].d = 0;
  s.peak_overlap(&a, &b);
  EXPECT_EQ(a.peaks[0].flag, 0);
}

} // namespace
