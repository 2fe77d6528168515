// Cancel pressed on the running program's progress dialog stops a long pass: every
// frame ends either wholly done by the pass or wholly in its plain form.

#include "forwarding_port.h"
#include "modal_presser.h"
#include "shell_fixture.h"

#include "volume/dicom_utility.h"
#include "volume/filter_3d.h"

#include <algorithm>

namespace {

// Passes everything to the installed port; as the first update of a cancellable bar
// arrives, the user presses the bar's Cancel button.
struct cancelling_user final : forwarding_port {
  bool clicked = false;
  int cancelled_at = -1;
  using forwarding_port::forwarding_port;

  bool progress_update(int value, const wxString &m) override {
    if (!clicked && (clicked = click_button(open_progress_dialog(), wxID_CANCEL))) cancelled_at = value;
    return real.progress_update(value, m);
  }
};

TEST_F(shell_fixture, cancel_on_the_progress_dialog_stops_a_windowing_pass) {
  ASSERT_TRUE(start({"dir=" + home}));
  // A stack slow enough (strong smoothing within each image) for the dialog to come
  // up within its first quarter. The description is set in place: the views, which
  // know nothing of these frames, must not redraw from it.
  const long n = 1000, side = 128, pixels = side * side;
  const long old_w = res->RES_BUF_WIDTH->value, old_h = res->RES_BUF_HEIGHT->value;
  const long old_frames = res->RES_BUF_FRAMES->value, old_filter = res->RES_DICOM_FILTER->value;
  const double old_z = res->RES_ZSCALE->value;
  const bool old_pos = res->RES_POS_REC->value;
  res->RES_BUF_WIDTH->value = res->RES_BUF_WIDTH->pending_value = side;
  res->RES_BUF_HEIGHT->value = res->RES_BUF_HEIGHT->pending_value = side;
  res->RES_BUF_FRAMES->value = res->RES_BUF_FRAMES->pending_value = n;
  res->RES_DICOM_FILTER->value = res->RES_DICOM_FILTER->pending_value = 200;
  res->RES_ZSCALE->value = res->RES_ZSCALE->pending_value = 0.1;
  res->RES_POS_REC->value = res->RES_POS_REC->pending_value = true;
  dicom_utility::dicom.loaded = true;
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2); // a window older than the one in force
  const long redraw = res->RES_DICOM_REDRAW->write_count;

  // Frames alternate between two values; their plain windowed forms for reference.
  std::vector<unsigned short> a(pixels, 1040), b(pixels, 1140);
  unsigned char *plain[2] = {nullptr, nullptr};
  long plain_size[2] = {0, 0}, plain_stamp[2] = {-2, -2};
  dicom_utility::window_dicom(a.data(), &plain[0], &plain_size[0], &plain_stamp[0]);
  dicom_utility::window_dicom(b.data(), &plain[1], &plain_size[1], &plain_stamp[1]);
  ASSERT_NE(plain[0], nullptr);
  ASSERT_NE(plain[0][0], plain[1][0]);

  std::vector<unsigned char *> px8(n, nullptr);
  std::vector<long> size(n, 0), stamp(n, -1);
  px8[n - 1] = new unsigned char[pixels]; // shown before with an older window
  std::fill(px8[n - 1], px8[n - 1] + pixels, 5);
  size[n - 1] = pixels;
  stamp[n - 1] = redraw - 1;
  std::vector<window_target> frames;
  for (long i = 0; i < n; ++i)
    frames.push_back({(i % 2 ? b : a).data(), &px8[i], &size[i], &stamp[i]});

  cancelling_user user(ui());
  ui_port *before = set_ui_port(&user);
  EXPECT_TRUE(filter_frames_3d(1, frames));
  set_ui_port(before);
  settle();

  ASSERT_TRUE(user.clicked);
  EXPECT_EQ(open_progress_dialog(), nullptr);
  const long k = user.cancelled_at;
  ASSERT_GE(k, 0);
  ASSERT_LT(k, n / 4);
  EXPECT_NE(px8[0][pixels / 2 + side / 2], plain[0][0]); // before the cancel: smoothed across frames
  for (long i = 0; i < n; ++i) {
    EXPECT_EQ(stamp[i], redraw) << i;
    ASSERT_NE(px8[i], nullptr) << i;
    if (i < k) continue;
    // From the cancel on no frame is smoothed, and none only in part.
    const unsigned char want = i == n - 1 ? 5 : plain[i % 2][0];
    EXPECT_TRUE(std::all_of(px8[i], px8[i] + pixels, [&](unsigned char v) { return v == want; })) << i;
  }
  for (unsigned char *p : px8)
    delete[] p;
  delete[] plain[0];
  delete[] plain[1];

  res->RES_BUF_WIDTH->value = res->RES_BUF_WIDTH->pending_value = old_w;
  res->RES_BUF_HEIGHT->value = res->RES_BUF_HEIGHT->pending_value = old_h;
  res->RES_BUF_FRAMES->value = res->RES_BUF_FRAMES->pending_value = old_frames;
  res->RES_DICOM_FILTER->value = res->RES_DICOM_FILTER->pending_value = old_filter;
  res->RES_ZSCALE->value = res->RES_ZSCALE->pending_value = old_z;
  res->RES_POS_REC->value = res->RES_POS_REC->pending_value = old_pos;
  dicom_utility::clear_dicom();
}

} // namespace
