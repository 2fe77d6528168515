// Resampling 8-bit images into colour at any zoom.

#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "volume/colour_tables.h"
#include "volume/sampling_kernel.h"

#include <cmath>
#include <limits>
#include <vector>
#include <wx/image.h>

namespace {

using interp_rgba = catalogue_fixture;

// The bytes start at 7, so a conversion that writes nothing can be told from one that writes
// black. Rows are packed without padding, and at() does not check its range.
struct rgba_image {
  int w, h;
  std::vector<unsigned char> px;
  rgba_image(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_ * 4, 7) {}
  const unsigned char *at(int x, int y) const { return &px[((size_t)y * w + x) * 4]; }
};

// x0 and y0 place the centre of the first output pixel in source pixels, 0.5 being the centre of
// the first source pixel; each further output pixel moves on by 1 / zoom. A whole image enlarged z
// times therefore starts at 0.5 / z.
rgba_image convert(const std::vector<unsigned char> &src, int w, int h, int out_w, int out_h, float x0, float y0,
                   float zx, float zy, bool masked = false, double alpha = 1.0) {
  rgba_image out(out_w, out_h);
  colourmap->interp_to_rgba(src.data(), w, h, out.px.data(), out_w, out_h, x0, y0, zx, zy, masked, alpha);
  return out;
}

// Values run from 1 to 250, never 0, so no pixel counts as no data. Neighbours differ by at least
// 37, so a read from the wrong pixel shows.
std::vector<unsigned char> pattern(int w, int h) {
  std::vector<unsigned char> v((size_t)w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v[(size_t)y * w + x] = (unsigned char)(1 + (x * 37 + y * 91) % 250);
  return v;
}

TEST(sampling_kernel, weights_follow_the_zoom) {
  struct weight_case {
    const char *name;
    float zoom;
    bool masked;
    float f;
    int w[4];
  };
  // Weights of the four samples around the point, in 256ths, with f measured from the second. The
  // B-spline on a sample is 1/6, 4/6, 1/6, which rounds to 43, 171, 43 and adds up to 257; the
  // middle gives up one, hence 170.
  const weight_case cases[] = {
      {"Catmull-Rom on a sample", 2, false, 0, {0, 256, 0, 0}},
      {"Catmull-Rom halfway", 2, false, 0.5f, {-16, 144, 144, -16}},
      {"B-spline on a sample, normalised", 2, true, 0, {43, 170, 43, 0}},
      {"B-spline halfway", 2, true, 0.5f, {5, 123, 123, 5}},
      {"Mitchell-Netravali at 4", 4, false, 0, {14, 228, 14, 0}},
      {"Mitchell-Netravali beyond 4", 9, false, 0, {14, 228, 14, 0}},
  };
  for (const weight_case &c : cases) {
    SCOPED_TRACE(c.name);
    const sampling_kernel k = choose_kernel(c.zoom, false, c.masked, false, false, false);
    ASSERT_EQ(k.kind, sampling_kind::cubic);
    int w[4];
    cubic_weights(k, c.f, w);
    EXPECT_EQ(std::vector<int>(w, w + 4), std::vector<int>(c.w, c.w + 4));
  }
  // Every fraction gives weights summing to 256, at every cubic zoom.
  for (float zoom : {2.0f, 2.34f, 3.1f, 5.0f})
    for (float f = 0; f < 1; f += 0.037f) {
      int w[4];
      cubic_weights(choose_kernel(zoom, false, false, false, false, false), f, w);
      EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 256) << zoom << " " << f;
    }

  struct kind_case {
    float zoom;
    bool doppler, display_pixels, labels;
    sampling_kind kind;
  };
  // Zoom 1.99 is just short of 2, where the cubic kernels begin. Labels must not be mixed, since a
  // mean of labels 1 and 3 would show as label 2.
  const kind_case kinds[] = {{1.99f, false, false, false, sampling_kind::linear},
                             {3, true, false, false, sampling_kind::linear},
                             {3, false, true, false, sampling_kind::nearest},
                             {1, false, true, false, sampling_kind::nearest},
                             {3, false, false, true, sampling_kind::nearest}};
  for (const kind_case &c : kinds)
    EXPECT_EQ(choose_kernel(c.zoom, c.doppler, false, false, c.display_pixels, c.labels).kind, c.kind) << c.zoom;
  // The weight of the first of two samples, in 256ths: (1 - 0.25) x 256 = 192. For nearest it is
  // all or nothing, and the tie at 0.5 goes to the first.
  EXPECT_EQ(pair_weight(sampling_kind::linear, 0.25f), 192);
  EXPECT_EQ(pair_weight(sampling_kind::nearest, 0.5f), 256);
  EXPECT_EQ(pair_weight(sampling_kind::nearest, 0.51f), 0);
}

TEST_F(interp_rgba, zoom_one_on_pixel_centres_reproduces_the_source) {
  const auto src = pattern(8, 6);
  // Each output centre falls on a source centre, so nothing is blended, and the grey identity
  // table makes red equal to the index. Alpha 0.6 becomes 0.6 x 255 = 153.
  const rgba_image out = convert(src, 8, 6, 8, 6, 0.5f, 0.5f, 1, 1, false, 0.6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(out.at(x, y)[0], src[(size_t)y * 8 + x]) << x << "," << y;
      ASSERT_EQ(out.at(x, y)[3], 153);
    }
  // A negative vertical zoom turns the rows over.
  const rgba_image flipped = convert(src, 8, 6, 8, 6, 0.5f, 0.5f, 1, -1);
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(flipped.at(3, 5 - y)[0], src[(size_t)y * 8 + 3]) << y;
  // An offset start shows the rest of the image.
  const rgba_image shifted = convert(src, 8, 6, 4, 3, 3.5f, 2.5f, 1, 1);
  EXPECT_EQ(shifted.at(1, 1)[0], src[3 * 8 + 4]);
}

TEST_F(interp_rgba, sharp_pixels_make_blocks_and_halfway_goes_left_and_up) {
  res->RES_DISPLAY_PIXELS->write(true);
  const auto src = pattern(5, 4);
  const rgba_image out = convert(src, 5, 4, 15, 12, 1.0f / 6, 1.0f / 6, 3, 3);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 15; ++x)
      ASSERT_EQ(out.at(x, y)[1], src[(size_t)(y / 3) * 5 + x / 3]) << x << "," << y;
  // At zoom 2 from 0.5, odd output pixels lie halfway between two source pixels.
  const rgba_image half = convert(src, 5, 4, 8, 6, 0.5f, 0.5f, 2, 2);
  // Pixel 1 lies at 0.5 + 1 / 2 = 1, midway between the centres 0.5 and 1.5, and takes the left
  // one. Pixel (3, 3) lies at 2 both ways and takes column 1 of row 1.
  EXPECT_EQ(half.at(1, 0)[0], src[0]);
  EXPECT_EQ(half.at(3, 3)[0], src[1 * 5 + 1]);
}

TEST_F(interp_rgba, no_data_and_the_image_border) {
  // Left half no data, right half data.
  std::vector<unsigned char> src(16 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x)
      src[(size_t)y * 16 + x] = (unsigned char)(100 + 5 * y);
  for (float zoom : {0.5f, 1.0f, 2.0f, 3.0f, 5.0f}) {
    SCOPED_TRACE(zoom);
    const int out_w = (int)(16 * zoom), out_h = (int)(8 * zoom);
    const rgba_image out = convert(src, 16, 8, out_w, out_h, 0.5f / zoom, 0.5f / zoom, zoom, zoom, true);
    for (int y = 0; y < out_h; ++y) {
      const unsigned char *hole = out.at((int)(4 * zoom), y);
      EXPECT_EQ(std::vector<unsigned char>(hole, hole + 4), (std::vector<unsigned char>{128, 128, 128, 0}));
      EXPECT_EQ(out.at((int)(12 * zoom), y)[3], 255);
    }
  }
  // At the rim of the data the side that weighs more decides: no data, or the
  // data's own value held without blur.
  std::vector<unsigned char> corner(8 * 8);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x)
      corner[(size_t)y * 8 + x] = 100;
  // Output column 7 is centred at 0.25 + 7 / 2 = 3.75, nearer to the empty column 3, and column 8
  // at 4.25, nearer to the first data column. The latter shows 100 itself, not a mix with 0.
  const rgba_image rim = convert(corner, 8, 8, 16, 16, 0.25f, 0.25f, 2, 2, true);
  EXPECT_EQ(rim.at(7, 12)[3], 0);
  EXPECT_EQ(rim.at(12, 7)[3], 0);
  EXPECT_EQ(std::vector<unsigned char>(rim.at(8, 12), rim.at(8, 12) + 4),
            (std::vector<unsigned char>{100, 100, 100, 255}));
  EXPECT_EQ(rim.at(12, 8)[0], 100);

  // A background the toolkit cannot read shows the default grey; another shows as set.
  res->RES_BACKGROUND->write("#102030");
  EXPECT_EQ(convert(src, 16, 8, 16, 8, 0.5f, 0.5f, 1, 1, true).at(2, 2)[2], 0x30);
  res->RES_BACKGROUND->write("no colour");
  EXPECT_EQ(convert(src, 16, 8, 16, 8, 0.5f, 0.5f, 1, 1, true).at(2, 2)[0], 128);

  // Unmasked: columns left of the source take index 0, rows below it are no data.
  const auto grey = pattern(6, 6);
  // The start of -2.5 puts output column 1 at -1.5, left of the source, and column 4 at 1.5, on
  // source column 1. Row 8 lies at 8.5, below the six rows, and shows the default grey because the
  // unreadable background is still set.
  const rgba_image edge = convert(grey, 6, 6, 10, 10, -2.5f, 0.5f, 1, 1);
  EXPECT_EQ(std::vector<unsigned char>(edge.at(1, 2), edge.at(1, 2) + 4), (std::vector<unsigned char>{0, 0, 0, 255}));
  EXPECT_EQ(edge.at(4, 2)[0], grey[2 * 6 + 1]);
  EXPECT_EQ(edge.at(4, 8)[3], 0);
  EXPECT_EQ(edge.at(4, 8)[0], 128);
}

TEST_F(interp_rgba, doppler_groups_are_never_blended_or_ringing) {
  res->RES_BUF_DOPPLER->write(true);
  colourmap->InstallGreyColormap(); // read the indices back as grey
  const std::vector<unsigned char> src = {130, 140, 200, 210, 130, 140, 200, 210, 130, 140, 200, 210,
                                          130, 140, 200, 210, 130, 140, 200, 210, 130, 140, 200, 210};
  const rgba_image out = convert(src, 4, 6, 12, 18, 0.2f, 0.2f, 3, 3);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 12; ++x) {
      const int v = out.at(x, y)[0];
      // 140 and 200 belong to different groups. A blend of them would fall in between, such as
      // 170, and the overshoot of a cubic kernel would pass the outer bounds of 130 and 210.
      ASSERT_TRUE((v >= 130 && v <= 140) || (v >= 200 && v <= 210)) << x << "," << y << ": " << v;
    }
}

TEST_F(interp_rgba, bad_requests_write_nothing) {
  const auto src = pattern(6, 6);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct bad {
    float x0, y0, zx, zy;
  };
  // A negative zoom is refused across but not down, where it turns the image over. The start 6.0
  // is the right edge of the image, and 5.6 is past the last row's centre at 5.5.
  const bad cases[] = {{0.5f, 0.5f, 0, 1},   {0.5f, 0.5f, -1, 1}, {0.5f, 0.5f, nan, 1}, {0.5f, 0.5f, 1, 0},
                       {0.5f, 0.5f, 1, nan}, {6.0f, 0.5f, 1, 1},  {0.5f, 5.6f, 1, 1},   {nan, 0.5f, 1, 1}};
  for (const bad &c : cases) {
    const rgba_image out = convert(src, 6, 6, 4, 4, c.x0, c.y0, c.zx, c.zy);
    EXPECT_EQ(out.px, std::vector<unsigned char>(64, 7)) << c.x0 << " " << c.y0 << " " << c.zx << " " << c.zy;
  }
}

TEST_F(interp_rgba, edge_rule_looks_one_output_block_away) {
  // Steep steps of 80 between source pixels, three output pixels per source pixel.
  res->RES_DISPLAY_PIXELS->write(true);
  res->RES_CMAP_BINARY->write_no_changeprocs(true);
  res->RES_CMAP_GREY_LO->write_no_changeprocs(50);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(200); // edge threshold 22500
  base_res_t::make_pending_writes_happen();
  std::vector<unsigned char> src;
  for (int y = 0; y < 4; ++y)
    for (int v : {0, 80, 160, 240, 240})
      src.push_back((unsigned char)v);
  // The blocks on either side of each selected block differ by 160, and 160 x 160 = 25600 exceeds
  // the edge threshold. A highlight would cut the green, so an unchanged 80 or 160 shows that the
  // block was dropped.
  const rgba_image out = convert(src, 5, 4, 15, 12, 1.0f / 6, 1.0f / 6, 3, 3);
  // The selected blocks lie on a slope measured between blocks: dropped; one pixel
  // apart they would look flat and stay highlighted.
  for (int x = 3; x < 9; ++x)
    EXPECT_EQ(out.at(x, 6)[1], x < 6 ? 80 : 160) << x;
}

TEST_F(interp_rgba, rows_shared_over_threads_give_the_serial_image) {
  // The edge rule compares a pixel with neighbours in other rows, so with the threshold on, a row
  // at the limit of one thread's share also depends on rows in another's.
  res->RES_CMAP_BINARY->write_no_changeprocs(true);
  res->RES_CMAP_GREY_LO->write_no_changeprocs(60);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(160);
  base_res_t::make_pending_writes_happen();
  const auto src = pattern(300, 220);
  // load_threads outlives this test, so it is put back at the end. The loop checks with EXPECT,
  // which does not return early and skip that.
  const unsigned saved = load_threads;
  for (bool masked : {false, true}) {
    load_threads = 1;
    const rgba_image serial = convert(src, 300, 220, 700, 500, 3.7f, 2.2f, 2.34f, -2.34f, masked);
    load_threads = 4;
    const rgba_image shared = convert(src, 300, 220, 700, 500, 3.7f, 2.2f, 2.34f, -2.34f, masked);
    EXPECT_TRUE(serial.px == shared.px) << masked;
  }
  load_threads = saved;
}

TEST_F(interp_rgba, catmull_rom_matches_imagemagick) {
  // wxImage reads PNG only once its handler is registered, so this comes before the two files are
  // loaded. wxImage then owns the handler.
  wxImage::AddHandler(new wxPNGHandler);
  wxImage in(KEL_TEST_DATA "/colour/smooth64.png"), ref(KEL_TEST_DATA "/colour/smooth64_catrom_x2.png");
  ASSERT_TRUE(in.IsOk() && ref.IsOk());
  ASSERT_EQ(ref.GetWidth(), 128);
  std::vector<unsigned char> src(64 * 64);
  for (int i = 0; i < 64 * 64; ++i)
    src[(size_t)i] = in.GetData()[3 * i];
  const rgba_image out = convert(src, 64, 64, 128, 128, 0.25f, 0.25f, 2, 2);
  int worst = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      worst = std::max(worst, std::abs(out.at(x, y)[0] - ref.GetRed(x, y)));
  // One level is left for rounding, since the weights here are whole 256ths.
  EXPECT_LE(worst, 1);
}

} // namespace
