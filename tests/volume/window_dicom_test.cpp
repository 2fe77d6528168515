/*
 * Checks how 16-bit pixels become 8-bit levels, both by direct calls on a record (output array,
 * its size and a stamp) and through the frame buffer. The stamp is compared with the write count
 * of RES_DICOM_REDRAW: writing that resource makes a record old, and windowing brings its stamp up
 * to date. The first fixture sets a 4 x 2 frame and a window. The second derives from it and adds
 * a stack of three frames, where updating one frame can window its neighbours too. The settings
 * are shared state, held in the resources and in dicom_utility::dicom.
 */
#include "support/scripted_port.h"
#include "volume_fixture.h"

#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "volume/filter_3d.h"
#include "volume/windowing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// With slope 1 and intercept -1000, a stored 1040 has the value 40, exactly the window centre, and
// shows as 127. The tests use it as their neutral pixel.
class window_dicom : public volume_fixture {
protected:
  void SetUp() override {
    volume_fixture::SetUp();
    res->RES_BUF_WIDTH->write(4);
    res->RES_BUF_HEIGHT->write(2);
    res->RES_DICOM_HUM->write(1);
    res->RES_DICOM_HUB->write(-1000);
    res->RES_DICOM_WIN_CENTRE->write(40);
    res->RES_DICOM_WIN_WIDTH->write(400);
    dicom_utility::dicom.loaded = true;
  }
  // The number of writes serves as a version: a record is current while its stamp equals this
  // count, whatever values were written.
  long redraw() { return res->RES_DICOM_REDRAW->write_count; }
  void raise_redraw() { res->RES_DICOM_REDRAW->write(-1, -2, -2, -2); }
};

// A level is 127 + 256 / width * (value - centre), rounded and held to 1..255. Stored 1039 gives
// 127 - 0.64 = 126.36, so 126; 840 gives -1, held to 1. The call allocates the array and the
// caller frees it with delete[].
TEST_F(window_dicom, levels_padding_and_a_new_array) {
  unsigned short px[8] = {1040, 1039, 1041, 840, 1240, 0, 1040, 1040};
  unsigned char *out = nullptr;
  long size = 0, stamp = redraw(); // a current stamp does not matter without an array
  // No pixel here equals 1, so the stored 0 counts as data and shows as 1, the lowest data level.
  dicom_utility::dicom.padding = 1;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(stamp, redraw());
  const int expected[8] = {127, 126, 128, 1, 255, 1, 127, 127};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[i], expected[i]) << i;

  // with padding 0 every stored 0 is padding and shows as 0
  dicom_utility::dicom.padding = 0;
  // The array exists by now, so without a new redraw count the second call would leave the old
  // levels in place.
  raise_redraw();
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(out[0], 127);
  delete[] out;
}

// Windowing 1040 gives 127, so a 9 found afterwards proves that the call wrote nothing.
TEST_F(window_dicom, a_current_stamp_leaves_the_record_alone) {
  unsigned short px[8] = {1040, 1040, 1040, 1040, 1040, 1040, 1040, 1040};
  unsigned char out_buf[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  unsigned char *out = new unsigned char[8];
  std::copy(out_buf, out_buf + 8, out);
  long size = 8, stamp = redraw();
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(stamp, redraw());
  raise_redraw();
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(stamp, redraw());
  delete[] out;
}

// The source also has only 8 values, so windowing 64 of them would read past its end and write
// past the record's array.
TEST_F(window_dicom, a_record_made_for_another_frame_size_is_left_alone) {
  unsigned short px[8] = {1040, 1040, 1040, 1040, 1040, 1040, 1040, 1040};
  unsigned char *out = nullptr;
  long size = 0, stamp = -1;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  ASSERT_EQ(size, 8);
  // Data of 8 x 8 frames loaded since: the record's 8 values are not a frame.
  res->RES_BUF_WIDTH->write(8);
  res->RES_BUF_HEIGHT->write(8);
  raise_redraw();
  const long old_stamp = stamp;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(size, 8);
  // The stamp stays old along with the image, so the skipped record does not pass for a current
  // one.
  EXPECT_EQ(stamp, old_stamp);
  EXPECT_EQ(out[0], 127);
  delete[] out;
}

// The pixel values are ignored, yet the array is still allocated and filled. The second row starts
// with 255, so the squares alternate downwards too.
TEST_F(window_dicom, a_frame_not_yet_loaded_shows_the_checkerboard) {
  dicom_utility::dicom.loaded = false;
  unsigned short px[8] = {1040, 1040, 1040, 1040, 1040, 1040, 1040, 1040};
  unsigned char *out = nullptr;
  long size = 0, stamp = -1;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  const int expected[8] = {0, 255, 0, 255, 255, 0, 255, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[i], expected[i]) << i;
  delete[] out;
}

TEST_F(window_dicom, stamp_minus_two_uses_the_pending_window) {
  unsigned short px[8] = {1040, 1040, 1040, 1040, 1040, 1040, 1040, 1040};
  unsigned char *out = nullptr;
  long size = 0, stamp = -1;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(out[0], 127);
  res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(140); // not applied yet
  // A stamp of -2 asks for the window that is still pending: centre 140 puts 1040 at 127 - 0.64 *
  // 100 = 63. Afterwards the stamp holds the current count, not -2.
  stamp = -2;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(out[0], 127 - 64);
  EXPECT_EQ(stamp, redraw());
  // Drops the unapplied centre so that it does not stay pending after this test.
  base_res_t::cancel_all_pending_changes();
  delete[] out;
}

TEST_F(window_dicom, a_width_of_zero_counts_as_one) {
  res->RES_DICOM_WIN_WIDTH->write(0);
  unsigned short px[8] = {1040, 1041, 1039, 1040, 1040, 1040, 1040, 1040};
  unsigned char *out = nullptr;
  long size = 0, stamp = -1;
  dicom_utility::window_dicom(px, &out, &size, &stamp);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 1);
  delete[] out;
}

TEST_F(window_dicom, the_image_filter_applies_before_windowing) {
  res->RES_DICOM_FILTER->write(1);
  res->RES_DICOM_WIN_WIDTH->write(256); // one level per stored step
  res->RES_DICOM_WIN_CENTRE->write(40);
  unsigned short flat[8] = {1040, 1040, 1040, 1040, 1040, 1040, 1040, 1040};
  unsigned char *out = nullptr;
  long size = 0, stamp = -1;
  dicom_utility::window_dicom(flat, &out, &size, &stamp);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[i], 127) << i; // uniform stays uniform
  // Without smoothing the spike would show as 127 + 100 = 227. Index 5 is the second column of the
  // second row, and index 4 is its left neighbour.
  unsigned short spike[8] = {1040, 1040, 1040, 1040, 1040, 1140, 1040, 1040};
  raise_redraw();
  dicom_utility::window_dicom(spike, &out, &size, &stamp);
  EXPECT_GT(out[5], 127);
  EXPECT_LT(out[5], 127 + 100);
  EXPECT_GT(out[4], 127); // smoothed into its neighbour
  delete[] out;
}

TEST_F(window_dicom, frame_buffer_update_reaches_the_real_windowing) {
  add_frame16({1040, 1039, 1041, 840, 1240, 1040, 1040, 1040});
  bufp->images[0].update();
  shared_image *s = bufp->images[0].ptr;
  ASSERT_NE(s->pixels, nullptr);
  EXPECT_EQ(s->pixels[1], 126);
  EXPECT_EQ(s->window_stamp, redraw());
}

// The pass across frames: 3 frames of 4x2, frame spacing set, positions on.
class filter_3d : public window_dicom {
protected:
  // Width 256 makes one stored step one level, so an unsmoothed 1140 shows as 227. Only the middle
  // frame differs, so smoothing across frames changes all three.
  void SetUp() override {
    window_dicom::SetUp();
    res->RES_DICOM_WIN_WIDTH->write(256);
    res->RES_ZSCALE->write(0.1);
    res->RES_DICOM_FILTER_Z->write(1);
    for (unsigned short v : {1040, 1140, 1040})
      add_frame16(std::vector<unsigned short>(8, v));
    res->RES_BUF_FRAMES->write(3);
  }
};

TEST_F(filter_3d, first_use_windows_every_frame_smoothed_across_frames) {
  // Updating the last frame alone is enough to window the whole stack. With e about 0.315, v0 is
  // 1064 (level 151) and v1 is 1101 (level 188). The end frames have one neighbour, so their sum
  // is divided by 1 + e only.
  bufp->images[2].update();
  const double e = std::exp(-1.075 * 1.075);
  // frame 0: (1040 + e 1140) / (1 + e); frame 1: (e 1040 + 1140 + e 1040) / (1 + 2e)
  const int v0 = (int)((1040 + e * 1140) / (1 + e) + 0.5), v1 = (int)((2 * e * 1040 + 1140) / (1 + 2 * e) + 0.5);
  for (int f = 0; f < 3; ++f) {
    shared_image *s = bufp->images[f].ptr;
    ASSERT_NE(s->pixels, nullptr) << f;
    EXPECT_EQ(s->window_stamp, redraw()) << f;
    EXPECT_EQ(s->pixels[3], window_level(window_coefficients(1, -1000, 40, 256), f == 1 ? v1 : v0)) << f;
  }
  EXPECT_FALSE(dicom_utility::filtering_in_3d);
}

TEST_F(filter_3d, does_not_apply_without_spacing_or_positions) {
  for (int which = 0; which < 2; ++which) {
    if (which == 0) res->RES_ZSCALE->write(0);
    if (which == 1) {
      // Restores the spacing, so that in this round the missing positions alone rule out the pass.
      res->RES_ZSCALE->write(0.1);
      res->RES_POS_REC->write(false);
    }
    raise_redraw();
    EXPECT_FALSE(dicom_utility::filter_in_3d(1));
    bufp->images[1].update();
    EXPECT_EQ(bufp->images[1].ptr->pixels[0], 127 + 100) << which; // by itself
    // A plain update windows its own frame only, so the neighbour still has no array.
    EXPECT_EQ(bufp->images[0].ptr->pixels, nullptr);
  }
}

TEST_F(filter_3d, does_not_apply_over_frames_of_another_size) {
  // Frame 1 holds an image of 4 x 4 data whose size the description does not
  // give yet: the pass would read it as 4 x 2.
  shared_image *s = bufp->images[1].ptr;
  s->pixels = new unsigned char[16]();
  // 16 values stand against the 4 x 2 = 8 described. One frame that does not fit rules out the
  // pass for the stack, so frame 0 gets no array either.
  s->size = 16;
  EXPECT_FALSE(dicom_utility::filter_in_3d(1));
  EXPECT_EQ(bufp->images[0].ptr->pixels, nullptr);
  EXPECT_FALSE(dicom_utility::filtering_in_3d);
}

// Cancels at the first update and counts the dialogs.

TEST_F(filter_3d, a_cancelled_pass_keeps_old_images_and_windows_new_ones_plainly) {
  // A stack slow enough (strong smoothing within each image) for the dialog
  // to appear within its first quarter; the port cancels at once.
  const long n = 1000;
  const long side = 128, pixels = side * side;
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  res->RES_BUF_FRAMES->write(n);
  res->RES_DICOM_FILTER->write(200);
  raise_redraw();
  // Even frames hold 1040 and odd ones 1140, so neighbours differ throughout the stack and
  // smoothing across frames shows.
  std::vector<unsigned short> a(pixels, 1040), b(pixels, 1140);
  std::vector<unsigned char *> px8(n, nullptr);
  std::vector<long> size(n, 0), stamp(n, -1);
  px8[n - 1] = new unsigned char[pixels]; // shown before with an older window
  std::fill(px8[n - 1], px8[n - 1] + pixels, 5);
  size[n - 1] = pixels;
  // One below the current count makes this frame old although it has an image, unlike the others,
  // which have none.
  stamp[n - 1] = redraw() - 1;
  // The targets point into px8, size and stamp, so those vectors must not be resized while the
  // targets are in use.
  std::vector<window_target> frames;
  for (long i = 0; i < n; ++i)
    frames.push_back({(i % 2 ? b : a).data(), &px8[i], &size[i], &stamp[i]});

  scripted_port port;
  port.keep_going = false;
  {
    port_guard guard(&port);
    // The result is true for a cancelled pass as well, because the frames have still been dealt
    // with.
    EXPECT_TRUE(filter_frames_3d(1, frames));
  }
  EXPECT_EQ(port.progress_titles, std::vector<wxString>{"Windowing 16-bit data"});
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_FALSE(dicom_utility::filtering_in_3d);
  // Even the kept old image gets the current stamp, so it counts as up to date until the next
  // redraw.
  for (long i = 0; i < n; ++i)
    EXPECT_EQ(stamp[i], redraw()) << i;
  EXPECT_EQ(px8[n - 1][0], 5);         // kept its old image
  EXPECT_EQ(px8[n - 3][0], 127 + 100); // never shown: windowed by itself, unsmoothed
  EXPECT_EQ(px8[n - 2][0], 127);
  // Windowed by itself, frame 1 would show 227; its neighbours of 1040 pull it down.
  EXPECT_NE(px8[1][pixels / 2 + side / 2], 127 + 100); // before the cancel: smoothed across frames
  for (unsigned char *p : px8)
    delete[] p;
}

} // namespace
