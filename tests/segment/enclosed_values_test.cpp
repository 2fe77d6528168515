// The values enclosed by a contour set in its frame: only pixels inside the image count,
// 16-bit data give stored values, 8-bit data display levels, open contours nothing.

#include "analysis/value_inside_region.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/contour_shapes.h"
#include "support/document_fixture.h"

#include <algorithm>

namespace {

class enclosed_values : public document_fixture {
protected:
  // Adds a w x h frame; value(x, y) gives each pixel, 16-bit when asked.
  template <class F> void add_frame(int w, int h, bool sixteen, F value) {
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    res->RES_BUF_DICOM->write_no_changeprocs(sixteen);
    base_res_t::make_pending_writes_happen();
    const size_t n = (size_t)w * h;
    auto *p8 = new unsigned char[n];
    unsigned short *p16 = sixteen ? new unsigned short[n] : nullptr;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const long v = value(x, y);
        p8[(size_t)y * w + x] = (unsigned char)(v & 255);
        if (p16) p16[(size_t)y * w + x] = (unsigned short)v;
      }
    bufp->images.push_back(cip_t(p8, p16, (int64_t)n));
  }
  static contour_set set_of(std::initializer_list<contour> contours, int frame = 0) {
    contour_set s;
    s.contours = contours;
    s.frame = frame;
    return s;
  }
  double mean = -1, hi = -1, lo = -1;
};

TEST_F(enclosed_values, a_region_partly_outside_counts_only_pixels_inside_the_image) {
  add_frame(12, 10, false, [](int x, int y) { return 10 + x + 20 * y; });
  contour_set s = set_of({square(-6, -6, 9)}); // reaches pixels 0 to 2 of the image
  ASSERT_TRUE(value_inside_region(&s, &mean, &hi, &lo));
  EXPECT_EQ(lo, 10); // pixel (0, 0)
  EXPECT_LE(hi, 10 + 3 + 20 * 3);
  EXPECT_GT(mean, lo);
  EXPECT_LT(mean, hi);
  EXPECT_GT(s.area, 0); // measured on the way

  contour_set beyond = set_of({square(20, 20, 4)});
  mean = -1;
  EXPECT_FALSE(value_inside_region(&beyond, &mean, &hi, &lo));
  EXPECT_EQ(mean, -1); // untouched
}

TEST_F(enclosed_values, sixteen_bit_data_give_stored_values_and_eight_bit_data_levels) {
  add_frame(16, 16, true, [](int x, int) { return x < 8 ? 1000 : 3000; });
  contour_set s = set_of({square(2, 2, 12)});
  ASSERT_TRUE(value_inside_region(&s, &mean, &hi, &lo));
  EXPECT_EQ(lo, 1000); // before any rescale slope and intercept
  EXPECT_EQ(hi, 3000);

  res->RES_BUF_DICOM->write(false); // the same frame read as display levels
  ASSERT_TRUE(value_inside_region(&s, &mean, &hi, &lo));
  const unsigned char *levels = bufp->images[0].ptr->pixels;
  const double left = levels[5 * 16 + 3], right = levels[5 * 16 + 12];
  EXPECT_EQ(lo, std::min(left, right));
  EXPECT_EQ(hi, std::max(left, right));
}

TEST_F(enclosed_values, open_contours_and_frames_outside_the_buffer_give_nothing) {
  add_frame(10, 10, false, [](int, int) { return 7; });
  contour_set open = set_of({make_contour({{1, 1}, {8, 1}, {8, 8}}, false)});
  EXPECT_FALSE(value_inside_region(&open, &mean, &hi, &lo));
  contour_set elsewhere = set_of({square(1, 1, 6)}, 3);
  EXPECT_FALSE(value_inside_region(&elsewhere, &mean, &hi, &lo));
  contour_set here = set_of({square(1, 1, 6)});
  ASSERT_TRUE(value_inside_region(&here, &mean, &hi, &lo));
  EXPECT_EQ(mean, 7);
}

// The sum of more than 32768 pixels of 65535 does not fit 32 bits.
TEST_F(enclosed_values, the_sum_of_a_large_bright_region_does_not_overflow) {
  add_frame(200, 200, true, [](int, int) { return 65535; });
  contour_set s = set_of({square(-1, -1, 202)});
  ASSERT_TRUE(value_inside_region(&s, &mean, &hi, &lo));
  EXPECT_EQ(mean, 65535);
  EXPECT_EQ(lo, 65535);
  EXPECT_EQ(hi, 65535);
}

} // namespace
