/*
 * Checks how a 16-bit frame becomes 8-bit pixels through the installed windowing procedure and
 * when that work is repeated. A frame's record keeps a stamp that update() compares with the write
 * count of RES_DICOM_REDRAW, so changed window settings take effect only after a redraw write. The
 * tests also cover who owns the procedure slot as the catalogue comes and goes, the direct call
 * with stamp -2, and frames that have no 16-bit samples.
 */
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "resources/window_linear.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace {

using frame_windowing = catalogue_fixture;

// A 2 x 2 16-bit frame appended to the buffer as a reader does.
cip_t append_16_bit_frame(std::initializer_list<unsigned short> values) {
  // The array always has four elements, matching the size given to cip_t, so callers must pass
  // exactly four values: fewer leave samples unset, more run past the end.
  auto *p16 = new unsigned short[4];
  std::copy(values.begin(), values.end(), p16);
  bufp->images.push_back(cip_t(nullptr, p16, 4));
  return bufp->imagecp((long)bufp->images.size() - 1);
}

TEST_F(frame_windowing, catalogue_installs_the_linear_windowing_until_another_is_installed) {
  EXPECT_EQ(get_window_dicom_proc(), window_dicom_linear);
  destroy_catalogue();
  EXPECT_EQ(get_window_dicom_proc(), nullptr);
  // Without captures the lambda converts to a plain function pointer; the + below forces that
  // conversion for the comparison.
  auto other = [](unsigned short *, unsigned char **, long *, long *) {};
  set_window_dicom_proc(other);
  make_catalogue();
  EXPECT_EQ(get_window_dicom_proc(), +other); // an installed windowing is kept
  destroy_catalogue();
  EXPECT_EQ(get_window_dicom_proc(), +other);
}

TEST_F(frame_windowing, a_16_bit_frame_is_rewindowed_once_per_redraw_write) {
  // Width and height are held back and then applied together as one batch.
  base_res_t::set_postpone_writes(true);
  res->RES_BUF_WIDTH->write(2);
  res->RES_BUF_HEIGHT->write(2);
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();

  cip_t frame = append_16_bit_frame({0, 1024, 2048, 1040});
  shared_image *rec = frame.ptr;
  EXPECT_EQ(rec->window_stamp, -1);
  frame.update();
  ASSERT_NE(rec->pixels, nullptr);
  EXPECT_EQ(rec->size, 4);
  EXPECT_EQ(rec->window_stamp, 0);
  // Width 2048, centre 1024: level 127 at the centre, 256 levels per width.
  EXPECT_EQ(rec->pixels[0], 1);
  // Each level covers 2048 / 256 = 8 values. So 1040, 16 above the centre, gives 127 + 2 = 129,
  // and 2048 gives 127 + 128 = 255. The value 0 works out at -1 and comes out as 1, the lowest
  // level.
  EXPECT_EQ(rec->pixels[1], 127);
  EXPECT_EQ(rec->pixels[2], 255);
  EXPECT_EQ(rec->pixels[3], 129);

  // New window settings do nothing until the redraw flag is written.
  res->RES_DICOM_WIN_CENTRE->write(1040);
  res->RES_DICOM_WIN_WIDTH->write(256);
  unsigned char *pixels = rec->pixels;
  frame.update();
  EXPECT_EQ(rec->pixels[3], 129);

  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  // Updating through the buffer's own entry reaches the same record as the frame handle, so rec
  // sees the result.
  bufp->images[0].update();
  EXPECT_EQ(rec->pixels, pixels); // windowed in place
  EXPECT_EQ(rec->window_stamp, 1);
  // At width 256 one level covers one value: 1040 is now the centre at 127, and 1024 lies 16
  // levels lower at 111.
  EXPECT_EQ(rec->pixels[3], 127);
  EXPECT_EQ(rec->pixels[1], 111);
  EXPECT_EQ(rec->pixels[0], 1);
  EXPECT_EQ(rec->pixels[2], 255);

  // Current stamp: a changed value stays as it is until the next redraw write.
  rec->pixels[3] = 7;
  frame.update();
  bufp->images[0].update();
  EXPECT_EQ(rec->pixels[3], 7);
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  frame.update();
  EXPECT_EQ(rec->pixels[3], 127);
  EXPECT_EQ(rec->window_stamp, 2);
}

TEST_F(frame_windowing, stamp_minus_2_uses_the_pending_window) {
  unsigned short p16[4] = {1040, 1040, 1040, 1040};
  unsigned char *pixels = new unsigned char[4]{};
  long size = 4, stamp = -2;
  // The centre is written but not applied. An applied centre of 1024 would give 129 for the value
  // 1040; 127 shows that the pending one was used.
  res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(1040);
  window_dicom_linear(p16, &pixels, &size, &stamp);
  EXPECT_EQ(pixels[0], 127);
  EXPECT_EQ(stamp, res->RES_DICOM_REDRAW->write_count);
  base_res_t::cancel_all_pending_changes();
  delete[] pixels;
}

TEST_F(frame_windowing, eight_bit_frames_are_left_alone) {
  // Without 16-bit samples there is nothing to window, so the stamp keeps its starting -1.
  bufp->images.push_back(cip_t(new unsigned char[4]{9, 9, 9, 9}, nullptr, 4));
  bufp->images[0].update();
  EXPECT_EQ(bufp->images[0].ptr->window_stamp, -1);
  EXPECT_EQ(bufp->images[0].ptr->pixels[0], 9);
}

} // namespace
