#include "volume_fixture.h"

#include "volume/window_frames.h"

#include <gtest/gtest.h>

namespace {

// The frame buffer windows its 16-bit frames through the windowing that
// start-up installs.
class frame_windowing : public volume_fixture {
protected:
  void SetUp() override {
    volume_fixture::SetUp();
    res->RES_BUF_WIDTH->write(2);
    res->RES_BUF_HEIGHT->write(2);
    dicom_utility::dicom.loaded = true;
  }
};

TEST_F(frame_windowing, start_up_installs_the_volume_windowing) {
  EXPECT_EQ(get_window_dicom_proc(), &dicom_utility::window_dicom);
}

TEST_F(frame_windowing, a_16_bit_frame_is_rewindowed_once_per_redraw_write) {
  add_frame16({0, 1024, 2048, 1040});
  cip_t frame = bufp->imagecp(0);
  shared_image *rec = frame.ptr;
  EXPECT_EQ(rec->window_stamp, -1);
  frame.update();
  ASSERT_NE(rec->pixels, nullptr);
  EXPECT_EQ(rec->size, 4);
  EXPECT_EQ(rec->window_stamp, res->RES_DICOM_REDRAW->write_count);
  // Width 2048, centre 1024: level 127 at the centre, 256 levels per width;
  // stored 0 is the padding value and shows as 0.
  const int first[4] = {0, 127, 255, 129};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(rec->pixels[i], first[i]) << i;

  // New window settings do nothing until the redraw flag is written.
  res->RES_DICOM_WIN_CENTRE->write(1040);
  res->RES_DICOM_WIN_WIDTH->write(256);
  unsigned char *pixels = rec->pixels;
  frame.update();
  EXPECT_EQ(rec->pixels[3], 129);

  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  bufp->images[0].update();
  EXPECT_EQ(rec->pixels, pixels); // windowed in place
  EXPECT_EQ(rec->window_stamp, res->RES_DICOM_REDRAW->write_count);
  const int second[4] = {0, 111, 255, 127};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(rec->pixels[i], second[i]) << i;

  // Current stamp: a changed value stays as it is until the next redraw write.
  rec->pixels[3] = 7;
  frame.update();
  EXPECT_EQ(rec->pixels[3], 7);
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  frame.update();
  EXPECT_EQ(rec->pixels[3], 127);
}

TEST_F(frame_windowing, eight_bit_frames_are_left_alone) {
  bufp->images.push_back(cip_t(new unsigned char[4]{9, 9, 9, 9}, nullptr, 4));
  bufp->images[0].update();
  EXPECT_EQ(bufp->images[0].ptr->window_stamp, -1);
  EXPECT_EQ(bufp->images[0].ptr->pixels[0], 9);
}

// All frames at once: each frame gets the image its own update() gives, with
// smoothing within images and across frames as well.
TEST_F(frame_windowing, all_frames_at_once_match_one_by_one) {
  res->RES_BUF_WIDTH->write(16);
  res->RES_BUF_HEIGHT->write(8);
  res->RES_DICOM_WIN_CENTRE->write(1100);
  res->RES_DICOM_WIN_WIDTH->write(300);
  res->RES_ZSCALE->write(0.1);
  res->RES_POS_REC->write(true);
  const long frames = 40, pixels = 16 * 8;
  for (long f = 0; f < frames; ++f) {
    std::vector<unsigned short> px(pixels);
    for (long i = 0; i < pixels; ++i)
      px[i] = (unsigned short)(900 + (i * 37 + f * 11) % 400);
    const float pose[6] = {0, 0, 0.1f * f, 0, 0, 0};
    add_frame16(px, pose);
  }
  bufp->images.push_back(cip_t(new unsigned char[pixels](), nullptr, pixels)); // 8-bit: left alone
  res->RES_BUF_FRAMES->write(frames);

  struct settings {
    long within, across;
  };
  for (const settings s : {settings{0, 0}, settings{2, 0}, settings{0, 1}, settings{1, 2}}) {
    res->RES_DICOM_FILTER->write(s.within);
    res->RES_DICOM_FILTER_Z->write(s.across);
    res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
    window_frames(bufp->images.data(), frames - 1); // the last 16-bit frame is not asked for
    std::vector<std::vector<unsigned char>> at_once;
    for (long f = 0; f < frames - 1; ++f) {
      const shared_image *rec = bufp->images[f].ptr;
      ASSERT_NE(rec->pixels, nullptr) << f;
      EXPECT_EQ(rec->window_stamp, res->RES_DICOM_REDRAW->write_count) << f;
      at_once.emplace_back(rec->pixels, rec->pixels + pixels);
    }
    if (s.across == 0) {
      EXPECT_NE(bufp->images[frames - 1].ptr->window_stamp, res->RES_DICOM_REDRAW->write_count);
    }
    EXPECT_EQ(bufp->images[frames].ptr->pixels[0], 0);

    for (cip_t &image : bufp->images)
      if (image.ptr->pixels16) {
        delete[] image.ptr->pixels;
        image.ptr->pixels = nullptr;
        image.ptr->size = 0;
        image.ptr->window_stamp = -1;
      }
    for (long f = 0; f < frames - 1; ++f) {
      bufp->images[f].update();
      EXPECT_EQ(std::vector<unsigned char>(bufp->images[f].ptr->pixels, bufp->images[f].ptr->pixels + pixels),
                at_once[f])
          << s.within << " " << s.across << " frame " << f;
    }
  }
}

} // namespace
