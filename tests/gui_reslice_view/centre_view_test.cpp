// The reslice view drawn in a window: a plane whose engine is stood in for by
// an analytic image, read back from the window.

#include "reslice_window_fixture.h"
#include "support/write_passes.h"

namespace {

class centre_view_test : public reslice_window_fixture {};

TEST_F(centre_view_test, shows_the_planes_image_through_the_colour_tables_with_its_frame_line) {
  res->RES_SEE_OUTLINES->write(1);
  show(200, 160);
  give_plane(2, 64, 48);
  ASSERT_TRUE(canvas->view.have_image);
  const std::vector<unsigned char> rgb = canvas->window_pixels();
  const int ww = canvas->view.window_width;
  const image_to_window map = canvas->window_mapping();
  const int vw = canvas->view.visible_width, vh = canvas->view.visible_height;
  ASSERT_EQ(canvas->rgba.size(), size_t(vw) * vh * 4);
  // Image pixels away from the frame line and the outline: the converter's colours.
  long compared = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 2; x < 60; x += 3) {
      const vertex2d q = map(vertex2d(x + 0.5, y + 0.5));
      const int wx = int(q.x), wy = int(q.y);
      const unsigned char *got = &rgb[3 * (size_t(wy) * ww + wx)];
      const unsigned char *want = &canvas->rgba[4 * (size_t(wy - canvas->view.shown_part_bottom()) * vw + wx)];
      ASSERT_EQ(got[0], want[0]) << x << "," << y;
      ASSERT_EQ(got[1], want[1]) << x << "," << y;
      ASSERT_EQ(got[2], want[2]) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 0);
  // The frame line in red across the image.
  const vertex2d l = map(vertex2d(30, 10));
  const unsigned char *red = &rgb[3 * (size_t(l.y) * ww + size_t(l.x))];
  EXPECT_EQ(red[0], 255);
  EXPECT_EQ(red[1], 0);
  EXPECT_EQ(red[2], 0);
  const wxString shot = wxFileName::GetTempDir() + "/kel_reslice_view.png";
  EXPECT_TRUE(dump_picture(canvas, shot, wxBITMAP_TYPE_PNG));
}

} // namespace
