// Objects from label values: the frames visited, replacing or adding to an
// object's contours, naming, and 16-bit label data.

#include "analysis/grassfire.h"
#include "core/dynabuf.h"
#include "segment_support.h"
#include "support/contour_shapes.h"
#include "support/store_fixture.h"
#include "volume/dicom_utility.h"

#include <cstring>
#include <limits>

namespace {

constexpr int W = 16, H = 12;

class label_segment : public catalogue_fixture {
protected:
  void TearDown() override {
    // The tests set fields of this global, so it goes back to its defaults before the next test
    // reads it.
    dicom_utility::dicom = dicom_t();
    catalogue_fixture::TearDown();
  }

  // n frames of 8-bit labels, each painted by paint(frame, image).
  template <class Paint> void load_frames(long n, Paint paint) {
    // Each frame is copied out of img into its own array, which is then handed to the cip_t and
    // not freed here.
    for (long f = 0; f < n; ++f) {
      frame_image img(W, H);
      paint(f, img);
      auto *px = new unsigned char[W * H];
      std::memcpy(px, img.px.data(), W * H);
      bufp->images.push_back(cip_t(px, nullptr, W * H));
    }
    res->RES_BUF_WIDTH->write_no_changeprocs(W);
    res->RES_BUF_HEIGHT->write_no_changeprocs(H);
    res->RES_BUF_FRAMES->write_no_changeprocs(n);
    // The size and frame count are written as pending, so they are flushed here before a test
    // calls segment_label.
    base_res_t::make_pending_writes_happen();
  }

  // A reference into the stored value, so tests clear sets or insert contours in place without a
  // pending write.
  contour_object &object(long i) { return res->RES_OBJECT->value[i]; }

  // Frames come in the order the sets are stored, so comparing with a list also checks the order
  // and shows up a frame that has two sets.
  std::vector<int> frames_of(long i) {
    std::vector<int> out;
    for (const contour_set &s : object(i).sets)
      out.push_back(s.frame);
    return out;
  }
};

TEST_F(label_segment, the_step_picks_the_frames_in_line_with_the_start) {
  load_frames(14, [](long, frame_image &img) { img.rect(4, 4, 6, 6, 5); });
  struct step_case {
    long step;
    std::vector<int> frames;
  };
  // All cases start at frame 7 of 14. Step 3 goes down to 4 and 1 and up to 10 and 13; step 0
  // visits the start alone. With the largest long, 7 + step would overflow, and the start must
  // still be the one frame found.
  const step_case cases[] = {{0, {7}},
                             {3, {1, 4, 7, 10, 13}},
                             {5, {2, 7, 12}},
                             {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                             {std::numeric_limits<long>::max(), {7}}};
  for (const step_case &c : cases) {
    SCOPED_TRACE(c.step);
    // The calls do not replace, so frames left by the previous case would otherwise remain in the
    // list.
    object(3).sets.clear();
    EXPECT_TRUE(grassfire::segment_label(5, 3, 7, c.step, false));
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(frames_of(3), c.frames);
  }
  EXPECT_FALSE(grassfire::segment_label(5, 3, 14, 0, false)) << "a frame beyond the data";
  EXPECT_FALSE(grassfire::segment_label(5, 3, -1, 0, false));
}

TEST_F(label_segment, replacing_renames_and_drops_earlier_contours) {
  load_frames(4, [](long f, frame_image &img) {
    if (f != 1) return;
    img.rect(2, 2, 3, 3, 9);
    img.rect(7, 2, 9, 4, 9);
    img.rect(3, 7, 5, 9, 9);
    img.at(12, 8) = 4; // another label
  });
  // One earlier contour lies on the frame to be segmented and one on frame 3, which step 0 does
  // not visit. Replacing must drop both.
  object(2).insert_at_frame(1, square(10, 1, 3));
  object(2).insert_at_frame(3, square(1, 1, 3));

  EXPECT_TRUE(grassfire::segment_label(9, 2, 1, 0, true));
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(object(2).name, "From label 9");
  ASSERT_EQ(frames_of(2), std::vector<int>{1});
  // One outline for each of the three separate rectangles of 9; the earlier square on this frame
  // is gone.
  EXPECT_EQ(object(2).sets[0].contours.size(), 3u);

  // Without replacing, the new outline joins the frame's set.
  EXPECT_TRUE(grassfire::segment_label(4, 2, 1, 0, false));
  base_res_t::make_pending_writes_happen();
  // Adding label 4 to an object that already has a name keeps that name.
  EXPECT_EQ(object(2).name, "From label 9");
  EXPECT_EQ(object(2).sets[0].contours.size(), 4u);
}

TEST_F(label_segment, an_absent_label_leaves_the_contours) {
  load_frames(3, [](long, frame_image &img) { img.rect(2, 2, 4, 4, 1); });
  object(0).insert_at_frame(2, square(6, 6, 3));
  // Replacing is asked for, yet with no pixel of 7 in any frame the call returns false and the old
  // contour stays. The object is named all the same.
  EXPECT_FALSE(grassfire::segment_label(7, 0, 0, 1, true));
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(frames_of(0), std::vector<int>{2});
  EXPECT_EQ(object(0).sets[0].contours.size(), 1u);
  EXPECT_EQ(object(0).name, "From label 7");
}

TEST_F(label_segment, sixteen_bit_labels_are_named_in_data_units) {
  auto *px16 = new unsigned short[W * H]();
  for (int y = 3; y <= 6; ++y)
    for (int x = 3; x <= 6; ++x)
      px16[y * W + x] = 1030;
  // There are no 8-bit pixels, so the label can be found in the 16-bit data alone.
  bufp->images.push_back(cip_t(nullptr, px16, W * H));
  dicom_utility::dicom.eight_bit = false;
  res->RES_BUF_DICOM->write_no_changeprocs(true);
  res->RES_DICOM_HUM->write_no_changeprocs(1.0);
  res->RES_DICOM_HUB->write_no_changeprocs(-1024.0);
  res->RES_BUF_WIDTH->write_no_changeprocs(W);
  res->RES_BUF_HEIGHT->write_no_changeprocs(H);
  res->RES_BUF_FRAMES->write_no_changeprocs(1);
  base_res_t::make_pending_writes_happen();

  EXPECT_TRUE(grassfire::segment_label(1030, 4, 0, 0, true));
  base_res_t::make_pending_writes_happen();
  // The label is passed as the stored value 1030, but the name uses slope and intercept: 1030 *
  // 1.0 - 1024 = 6.
  EXPECT_EQ(object(4).name, "From label 6");
  ASSERT_EQ(frames_of(4), std::vector<int>{0});
  ASSERT_EQ(object(4).sets[0].contours.size(), 1u);
  // The 4 x 4 square covers 16 pixels, and the outline cuts an eighth of a pixel off each corner:
  // 16 - 4 / 8 = 15.5. The area is signed, hence the minus.
  EXPECT_DOUBLE_EQ(object(4).sets[0].contours[0].area(), -15.5);
}

TEST_F(label_segment, only_pixels_of_exactly_the_label_count) {
  // 13 x 12 pixels: the comparison runs in blocks with a remainder at the end.
  constexpr int w = 13, h = 12;
  struct label_case {
    const char *name;
    bool sixteen;
    long label;
    bool found;
  };
  // The labels not found are those a narrowed comparison would match: 261 and -251 both have the
  // low byte 5, 65536 + 1030 has the low 16 bits 1030, and 1030 % 256 = 6 is the low byte of 1030.
  const label_case cases[] = {{"8-bit label", false, 5, true},
                              {"8-bit label beyond the byte range", false, 256 + 5, false},
                              {"negative label", false, -251, false},
                              {"16-bit label", true, 1030, true},
                              {"16-bit label beyond the range", true, 65536 + 1030, false},
                              {"16-bit label of the low byte", true, 1030 % 256, false}};
  for (const label_case &c : cases) {
    SCOPED_TRACE(c.name);
    bufp->images.clear();
    object(1).sets.clear();
    auto *px = new unsigned char[w * h]();
    auto *px16 = c.sixteen ? new unsigned short[w * h]() : nullptr;
    // A 3 x 3 square in the first block and a 2 x 2 one across the remainder's start.
    auto paint = [&](int x0, int y0, int n) {
      for (int y = y0; y < y0 + n; ++y)
        for (int x = x0; x < x0 + n; ++x) {
          px[y * w + x] = 5;
          if (c.sixteen) px16[y * w + x] = 1030;
        }
    };
    paint(2, 2, 3);
    paint(9, 9, 2);
    bufp->images.push_back(cip_t(c.sixteen ? nullptr : px, px16, w * h));
    // In the 16-bit case px was not handed to the cip_t, so it is freed here.
    if (c.sixteen) delete[] px;
    dicom_utility::dicom.eight_bit = !c.sixteen;
    res->RES_BUF_DICOM->write_no_changeprocs(c.sixteen);
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    res->RES_BUF_FRAMES->write_no_changeprocs(1);
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(grassfire::segment_label(c.label, 1, 0, 0, false), c.found);
    base_res_t::make_pending_writes_happen();
    if (!c.found) {
      // A label that is not found must not leave an empty set behind.
      EXPECT_TRUE(object(1).sets.empty());
      continue;
    }
    ASSERT_EQ(frames_of(1), std::vector<int>{0});
    ASSERT_EQ(object(1).sets[0].contours.size(), 2u);
    // By the same corner rule the 3 x 3 square gives 9 - 0.5 and the 2 x 2 one 4 - 0.5; the upper
    // square comes first.
    EXPECT_DOUBLE_EQ(object(1).sets[0].contours[0].area(), -8.5);
    EXPECT_DOUBLE_EQ(object(1).sets[0].contours[1].area(), -3.5);
  }
}

} // namespace
