// The Volume page's histogram in the reslice view's window: drawn over 16-bit
// frames with two transfer-function rows, and a row handle dragged with the
// mouse as the toolkit reports it.

#include "reslice_window_fixture.h"

#include "view3d/qz_fonts.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class histogram_view_test : public reslice_window_fixture {
protected:
  void TearDown() override {
    bufp->images.clear();
    dicom_utility::dicom = dicom_t();
    reslice_window_fixture::TearDown();
  }

  // Eight CT-like frames of 64 x 64: air, soft tissue and a bone ring.
  void load_frames() {
    constexpr long side = 64;
    for (long f = 0; f < 8; ++f) {
      auto *p = new unsigned short[side * side];
      for (long y = 0; y < side; ++y)
        for (long x = 0; x < side; ++x) {
          const double r = std::hypot(x - 31.5, y - 31.5) / 32;
          const double hu = r > 0.9 ? -1000 : r > 0.7 ? 700 + 10 * f : 40 + (x * 7 + y * 3 + f) % 60 - 30;
          p[y * side + x] = (unsigned short)(hu + 1024);
        }
      bufp->images.push_back(cip_t(nullptr, p, 0));
    }
    dicom_utility::dicom.loaded = true;
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_BUF_WIDTH->write_no_changeprocs(side);
    res->RES_BUF_HEIGHT->write_no_changeprocs(side);
    res->RES_DICOM_HUM->write_no_changeprocs(1);
    res->RES_DICOM_HUB->write_no_changeprocs(-1024);
    res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(40);
    res->RES_DICOM_WIN_WIDTH->write_no_changeprocs(400);
    res->RES_DICOM_UNITS->write_no_changeprocs("HU");
    res->RES_BUF_FRAMES->write_no_changeprocs(8);
    base_res_t::make_pending_writes_happen();
  }

  // The pixel nearest window point p (y up) of a read-back.
  static wxColour pixel(const std::vector<unsigned char> &rgb, int width, vertex2d p) {
    return at(rgb, width, int(std::lround(p.x)), int(std::lround(p.y)));
  }
};

TEST_F(histogram_view_test, a_row_handle_dragged_with_the_mouse_moves_the_row_in_one_undo_step) {
  volume_object *rows = res->RES_VOLUME->read(nullptr);
  for (int i = 0; i < res_volume_rows; ++i)
    rows[i] = volume_object();
  rows[0].enabled = rows[1].enabled = true;
  rows[0].colour = colour_t(255, 0, 0);
  rows[1].colour = colour_t(0, 255, 0);
  rows[0].opacity = 150;
  rows[1].opacity = 230;
  rows[0].level = 120;
  rows[1].level = 200;
  res->RES_BACKGROUND->write_no_changeprocs("#1E1E3C");
  res->RES_CURRENT_VISUAL_PAGE->write_no_changeprocs(3);
  res->RES_TOOL->write_no_changeprocs(tool_selection_t(0));
  base_res_t::make_pending_writes_happen();
  show(480, 320);
  load_frames();
  std::vector<unsigned char> rgb = canvas->window_pixels();
  ASSERT_GT(canvas->histogram.data.histogram_bins, 100);
  const int ww = canvas->view.window_width, wh = canvas->view.window_height;

  // Each row's colour dot sits at its handle; the window handles are drawn too.
  const auto &h = canvas->histogram.drawn;
  const wxColour red = pixel(rgb, ww, h.handles[2]), green = pixel(rgb, ww, h.handles[3]);
  EXPECT_GT(red.Red(), 200);
  EXPECT_LT(red.Green(), 60);
  EXPECT_GT(green.Green(), 200);
  EXPECT_LT(green.Red(), 60);
  EXPECT_NE(h.handle_scales[0].first, 0);
  EXPECT_NE(h.handle_scales[1].first, 0);
  // Above the tallest bin and outside the window: the background.
  const histogram_plot p =
      histogram_plot_of(canvas->histogram.data, current_window(), canvas->fonts->size(), ww, wh, canvas->text_width());
  const wxColour empty = pixel(rgb, ww, vertex2d(p.x0 + p.width - 3, p.y0 + p.height + 5));
  EXPECT_EQ(empty, wxColour(30, 30, 60));

  // "Frequency" ends clear of the plot's left axis.
  for (int y = p.y0; y < p.y0 + p.height; ++y)
    for (int x = p.x0 - 8; x < p.x0 - 2; ++x)
      ASSERT_EQ(at(rgb, ww, x, y), wxColour(30, 30, 60)) << x << "," << y;
  save_read_back(rgb, ww, wh, "kel_reslice_histogram");

  base_res_t::enable_undo();
  const size_t steps = base_res_t::undo_list.size();
  const double scale = h.handle_scales[2].first;
  const int x = (int)std::lround(h.handles[2].x), y = wh - (int)std::lround(h.handles[2].y);
  mouse(wxEVT_LEFT_DOWN, x, y, true);
  ASSERT_TRUE(canvas->mouse.handle_dragging);
  // 25 pixels in five steps: within the level's range however wide the plot is.
  for (int k = 1; k <= 5; ++k)
    mouse(wxEVT_MOTION, x + 5 * k, y, true);
  EXPECT_EQ(base_res_t::undo_list.size(), steps);
  mouse(wxEVT_LEFT_UP, x + 25, y, false);
  settle();
  EXPECT_FALSE(canvas->mouse.handle_dragging);
  ASSERT_LT(120 + 25 * scale, 255);
  EXPECT_NEAR(rows[0].level, 120 + 25 * scale, 5 * 0.5 + 1e-9);
  EXPECT_GT(rows[0].level, 140);
  EXPECT_EQ(rows[0].opacity, 150);
  EXPECT_EQ(rows[1].level, 200);
  EXPECT_EQ(base_res_t::undo_list.size(), steps + 1);
  // The row's dot follows it.
  rgb = canvas->window_pixels();
  EXPECT_GT(pixel(rgb, ww, canvas->histogram.drawn.handles[2]).Red(), 200);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(rows[0].level, 120);
}

} // namespace
