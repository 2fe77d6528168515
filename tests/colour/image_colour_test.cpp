// The threshold tests, the pixel shades and the unscaled converters.

#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "volume/colour_tables.h"

#include <vector>

namespace {

using image_colour = catalogue_fixture;

void threshold_display(long lo, long hi, long anti) {
  res->RES_CMAP_BINARY->write_no_changeprocs(true);
  res->RES_CMAP_GREY_LO->write_no_changeprocs(lo);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(hi);
  res->RES_CMAP_GREY_ANTI->write_no_changeprocs(anti);
  base_res_t::make_pending_writes_happen();
}

// A w x h image whose columns follow `column`, the same in every row.
std::vector<unsigned char> columns_image(int w, int h, int (*column)(int)) {
  std::vector<unsigned char> v((size_t)w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v[(size_t)y * w + x] = (unsigned char)column(x);
  return v;
}

TEST_F(image_colour, byte_threshold_test_refines_the_band_by_the_edge) {
  threshold_display(50, 100, 0); // edge threshold 2500: the edge measure of a ramp of s is 4 s^2
  ASSERT_EQ(colourmap->edge_threshold, 2500);
  struct edge_case {
    const char *name;
    int (*column)(int);
    int x, y;
    bool selected;
  };
  const edge_case cases[] = {
      {"ramp of 25 kept", [](int x) { return 25 * x; }, 3, 2, true},
      {"ramp of 26 dropped", [](int x) { return 26 * x; }, 3, 2, false},
      {"step flat on one side kept", [](int x) { return x < 3 ? 75 : 250; }, 2, 2, true},
      {"spike tip kept", [](int x) { return x == 3 ? 75 : 250; }, 3, 2, true},
      {"border column kept whatever the slope", [](int x) { return 60 * x; }, 0, 2, false},
      {"border column on a steep ramp", [](int x) { return 75 + 90 * x; }, 0, 2, true},
      {"border row", [](int x) { return 26 * x; }, 3, 0, true},
      {"outside the band", [](int x) { return 20 * x; }, 6, 2, false},
  };
  for (const edge_case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto img = columns_image(7, 5, c.column);
    EXPECT_EQ(colourmap->thresholded(img.data(), c.x, c.y, 7, 5), c.selected);
  }

  // A negative edge threshold adds unselected pixels on steep edges, never on the border.
  threshold_display(100, 50, 0);                                            // selects 0-49 and 101-255, edge -2500
  const auto ramp = columns_image(7, 5, [](int x) { return 40 + 26 * x; }); // 66 at x = 1, 92 at x = 2
  EXPECT_TRUE(colourmap->thresholded(ramp.data(), 2, 2, 7, 5));
  EXPECT_FALSE(colourmap->thresholded(ramp.data(), 2, 0, 7, 5));
  const auto gentle = columns_image(7, 5, [](int x) { return 40 + 25 * x; });
  EXPECT_FALSE(colourmap->thresholded(gentle.data(), 2, 2, 7, 5));

  // Without an edge threshold the test is the flag of the value everywhere.
  threshold_display(0, 100, 0);
  ASSERT_EQ(colourmap->edge_threshold, 0);
  const auto steep = columns_image(7, 5, [](int x) { return 36 * x; });
  for (int x = 0; x < 7; ++x)
    EXPECT_EQ(colourmap->thresholded(steep.data(), x, 2, 7, 5), 36 * x <= 100) << x;
}

TEST_F(image_colour, index_threshold_test_looks_as_far_as_the_zoom) {
  threshold_display(50, 100, 0);
  // Flat next door, a steep slope two columns away.
  const int row[9] = {0, 0, 0, 75, 75, 75, 150, 150, 150};
  std::vector<int> values;
  for (int y = 0; y < 5; ++y)
    values.insert(values.end(), row, row + 9);
  EXPECT_TRUE(colourmap->thresholded(values.data(), 4, 2, 9, 5, 1, 1, 1.0f, 1.0f));
  EXPECT_FALSE(colourmap->thresholded(values.data(), 4, 2, 9, 5, 2, 2, 2.0f, 2.0f));
  // Scaled down by the zoom the same slope is gentle enough.
  EXPECT_TRUE(colourmap->thresholded(values.data(), 4, 2, 9, 5, 2, 2, 0.5f, 0.5f));
  // The border is as wide as the neighbour distance; no data counts as selected.
  EXPECT_TRUE(colourmap->thresholded(values.data(), 3, 1, 9, 5, 2, 2, 2.0f, 2.0f));
  values[0] = -1;
  EXPECT_TRUE(colourmap->thresholded(values.data(), 0, 0, 9, 5, 1, 1, 1.0f, 1.0f));
}

TEST_F(image_colour, shades_of_selected_and_anti_pixels) {
  threshold_display(50, 100, 150);
  const unsigned char img[4] = {20, 75, 200, 0};
  unsigned char out[4 * 4];
  colourmap->image_to_rgba(img, 4, 1, out, 4, 1, 0, 0, 0, 1, false, false);
  const unsigned char expected[16] = {20,  20, 20,  255,  // table colour
                                      147, 29, 147, 255,  // 0.6 v + 102, green a fifth of that
                                      177, 0,  222, 255,  // beyond the anti threshold: red * 0.8, no green
                                      0,   0,  0,   255}; // value 0 is data here
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(image_colour, image_to_rgba_fills_flips_and_clears) {
  const unsigned char img[6] = {0, 10, 20, 30, 40, 50}; // 3 x 2
  std::vector<unsigned char> out(4 * 4 * 3, 7);
  // Too narrow a target: nothing written.
  colourmap->image_to_rgba(img, 3, 2, out.data(), 2, 3, 1, 0, 0, 1, false, false);
  EXPECT_EQ(out, std::vector<unsigned char>(48, 7));

  colourmap->image_to_rgba(img, 3, 2, out.data(), 4, 3, 1.0f, 0.5f, 0.0f, 0.8f, true, true);
  const auto px = [&](int x, int y) {
    return std::vector<unsigned char>(&out[(y * 4 + x) * 4], &out[(y * 4 + x) * 4 + 4]);
  };
  EXPECT_EQ(px(0, 0), (std::vector<unsigned char>{30, 30, 30, 204})); // flipped: the last row first
  EXPECT_EQ(px(0, 1), (std::vector<unsigned char>{0, 0, 0, 0}));      // value 0 cleared
  EXPECT_EQ(px(2, 1), (std::vector<unsigned char>{20, 20, 20, 204}));
  EXPECT_EQ(px(3, 0), (std::vector<unsigned char>{255, 127, 0, 0})); // fill, cleared
  EXPECT_EQ(px(1, 2), (std::vector<unsigned char>{255, 127, 0, 0}));

  colourmap->image_to_rgba(img, 3, 2, out.data(), 4, 3, 0, 0, 1, 0.5f, false, false);
  EXPECT_EQ(px(0, 0), (std::vector<unsigned char>{0, 0, 0, 127}));
  EXPECT_EQ(px(3, 2), (std::vector<unsigned char>{0, 0, 255, 127}));
  // Fractions outside 0 to 1 are held to the range, not wrapped.
  colourmap->image_to_rgba(img, 3, 2, out.data(), 4, 3, 2.0f, -1.0f, 0.5f, 7.0f, false, false);
  EXPECT_EQ(px(3, 2), (std::vector<unsigned char>{255, 0, 127, 255}));
}

TEST_F(image_colour, map_to_rgb_takes_every_step_th_pixel) {
  std::vector<unsigned char> img(25);
  for (int i = 0; i < 25; ++i)
    img[(size_t)i] = (unsigned char)(10 * i);
  std::vector<unsigned char> out(3 * 16, 1);
  colourmap->map_to_rgb(img.data(), 5, 5, out.data(), 4, 4, 2);
  EXPECT_EQ(out, std::vector<unsigned char>(48, 1));
  colourmap->map_to_rgb(img.data(), 5, 5, out.data(), 3, 3, 0);
  EXPECT_EQ(out, std::vector<unsigned char>(48, 1));
  colourmap->map_to_rgb(img.data(), 5, 5, out.data(), 3, 3, 2);
  const int taken[9] = {0, 2, 4, 10, 12, 14, 20, 22, 24};
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(out[(size_t)k * 3], 10 * taken[k]) << k;
    EXPECT_EQ(out[(size_t)k * 3 + 2], 10 * taken[k]) << k;
  }
  EXPECT_EQ(out[27], 1); // nothing past the 3 x 3 output
}

} // namespace
